#include "liblzfdecompress.h"

#include <lzf.h>

#include <cerrno>
#include <climits>

int liblzfDecompress(const void* input, quint32 inputLength, void* output, quint32 outputRoom)
{
    // liblzf reads a first control byte whatever the length.
    if (inputLength == 0)
        return -2;
    // The result must stay representable as a positive int.
    if (outputRoom > quint32(INT_MAX))
        outputRoom = quint32(INT_MAX);
    errno = 0;
    const unsigned int written = lzf_decompress(input, inputLength, output, outputRoom);
    if (written > 0)
        return int(written);
    return errno == E2BIG ? -1 : -2;
}
