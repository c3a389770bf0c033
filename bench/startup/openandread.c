/* The floor of `vostrel check` on a tiny file: a bare C program that opens
   the file and reads it to its end, and nothing else. */
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    FILE* file = fopen(argv[1], "rb");
    if (!file)
        return 1;
    char buffer[65536];
    size_t total = 0;
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        total += n;
    fclose(file);
    printf("%zu bytes\n", total);
    return 0;
}
