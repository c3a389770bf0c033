#include "lzfdecompress.h"

#include <lzf.h>

#include <cerrno>
#include <climits>

int lzfDecompress(const void* input, quint32 inputLength, void* output, quint32 outputRoom)
{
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
