#include "textbuffer.h"

#include <cstdlib>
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
    // The first allocation on a page of its own: a buffer refilled for every
    // row from its first byte and read back at once must not have a page
    // boundary among those bytes, where each read would wait for the write to
    // land. Past a page no row avoids one, and growth is realloc's, which
    // may extend the block where it is.
    char* grown = static_cast<char*>(bytes ? std::realloc(bytes, wanted) : std::aligned_alloc(4096, wanted));
    if (!grown)
        throw std::bad_alloc();
    bytes = grown;
    capacity = wanted;
}
