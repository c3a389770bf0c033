/*
 * Doubles from 4096 bytes until a request fits, so 5000 gets 8192, and keeps the old block when
 * realloc fails.
 */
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
    char* grown = static_cast<char*>(std::realloc(bytes, wanted));
    if (!grown)
        throw std::bad_alloc();
    bytes = grown;
    capacity = wanted;
}
