#pragma once

// Copies that go past the caches, for bytes that another core reads next:
// stored through this core's cache, each line would wait there for that core
// to take it, one at a time; streamed, the lines come from memory, prefetched.

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline bool aligned16(const char* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// bytes, a multiple of 16, between 16-byte aligned buffers; fenced, so that
// they are in memory before the caller's next lock hands them on.
inline void streamWhole16(char* to, const char* from, size_t bytes)
{
#if defined(__SSE2__)
    for (size_t at = 0; at < bytes; at += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), _mm_load_si128(reinterpret_cast<const __m128i*>(from + at)));
    _mm_sfence();
#else
    std::memcpy(to, from, bytes);
#endif
}

// Any count of bytes: the whole 16s streamed when both buffers are 16-byte
// aligned, as malloc's are, the rest copied.
inline void streamBytes(char* to, const char* from, size_t bytes)
{
    const size_t whole = aligned16(to) && aligned16(from) ? bytes & ~size_t(15) : 0;
    streamWhole16(to, from, whole);
    std::memcpy(to + whole, from + whole, bytes - whole);
}
