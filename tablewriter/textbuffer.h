#pragma once

#include <cstddef>
#include <cstring>

// A growable byte buffer that formatting code writes into through raw
// pointers: room(n) makes space for n more bytes and returns where they go,
// commit(end) makes everything up to end part of the buffer.
class TextBuffer
{
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* room(size_t n)
    {
        if (capacity - length < n)
            grow(n);
        return bytes + length;
    }
    void commit(char* end) { length = size_t(end - bytes); }
    void append(const char* data, size_t n)
    {
        if (n == 0)
            return;
        std::memcpy(room(n), data, n);
        length += n;
    }
    void append(char c) { *room(1) = c, ++length; }

    const char* data() const { return bytes; }
    size_t size() const { return length; }
    bool empty() const { return length == 0; }
    void clear() { length = 0; }

private:
    void grow(size_t n);

    char* bytes = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};
