#include "textbuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

TextBuffer::~TextBuffer()
{
    std::free(bytes);
}

void TextBuffer::grow(size_t n)
{
    size_t wanted = capacity ? capacity * 2 : 4096;
    while (wanted - length < n)
        wanted *= 2;
    // On whole pages: a buffer refilled for every row from its first byte and
    // read back at once must not have a page boundary among those bytes, where
    // each read would wait for the write to land. The sizes are whole pages.
    char* grown = static_cast<char*>(std::aligned_alloc(4096, wanted));
    if (!grown)
        throw std::bad_alloc();
    if (capacity > 0)
        std::memcpy(grown, bytes, capacity); // all of it, as realloc would: room() may be written past length
    std::free(bytes);
    bytes = grown;
    capacity = wanted;
}
