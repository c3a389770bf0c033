#pragma once

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte-to-unit conversions of the text decoders, 16 bytes at a time where the
// processor allows it: they run for every text cell of every record.
namespace TextWidening
{
#if defined(__SSE2__)
inline void widen8(char* out, const unsigned char* in)
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
}

inline void widen16(char* out, const unsigned char* in)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(bytes, zero));
}
#endif

// Writes one UTF-16 unit (low byte first) per input byte. Never reads or writes
// outside the n bytes and 2n units; the last chunk overlaps the one before it.
inline void widen(char* __restrict out, const unsigned char* __restrict in, size_t n)
{
#if defined(__SSE2__)
    if (n >= 16)
    {
        for (size_t i = 0; i + 16 <= n; i += 16)
            widen16(out + 2 * i, in + i);
        widen16(out + 2 * (n - 16), in + n - 16);
        return;
    }
    if (n >= 8)
    {
        widen8(out, in);
        widen8(out + 2 * (n - 8), in + n - 8);
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i)
    {
        out[2 * i] = char(in[i]);
        out[2 * i + 1] = 0;
    }
}

// Widens the text that ends at the first zero byte of the room bytes at in, the
// last of which is zero, in one pass. Chunks are written whole, so out needs
// 2 * room bytes. Returns the text's length; *nonAscii tells whether a byte of
// the text is 0x80 or above.
inline size_t widenToZero(char* __restrict out, const unsigned char* __restrict in, size_t room, bool* nonAscii)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (room >= 16)
    {
        unsigned high = 0;
        for (size_t i = 0;; i += 16)
        {
            // The last chunk overlaps the one before; those bytes are known non-zero.
            if (i + 16 > room)
                i = room - 16;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(bytes, zero));
            const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
            const unsigned signs = unsigned(_mm_movemask_epi8(bytes));
            if (zeros)
            {
                *nonAscii = (high | (signs & ((zeros & (0u - zeros)) - 1))) != 0;
                return i + size_t(__builtin_ctz(zeros));
            }
            high |= signs;
        }
    }
    if (room >= 8)
    {
        // The first and the last eight bytes, which overlap when room < 16.
        const size_t lastAt = room - 8;
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + lastAt));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(first, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * lastAt), _mm_unpacklo_epi8(last, zero));
        const __m128i both = _mm_unpacklo_epi64(first, last);
        const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(both, zero)));
        const unsigned signs = unsigned(_mm_movemask_epi8(both));
        size_t length;
        unsigned high;
        if (zeros & 0xFFu)
        {
            length = size_t(__builtin_ctz(zeros));
            high = signs & ((1u << length) - 1);
        }
        else
        {
            const unsigned inLast = unsigned(__builtin_ctz(zeros >> 8));
            length = lastAt + inLast;
            high = (signs & 0xFFu) | ((signs >> 8) & ((1u << inLast) - 1));
        }
        *nonAscii = high != 0;
        return length;
    }
#endif
    unsigned char high = 0;
    size_t i = 0;
    for (; in[i] != 0; ++i)
    {
        high |= in[i];
        out[2 * i] = char(in[i]);
        out[2 * i + 1] = 0;
    }
    *nonAscii = high >= 0x80;
    return i;
}

// Widens n bytes as widen() does and tells whether any of them is 0x80 or above,
// in one pass; the caller converts them again when one is.
inline bool widenUnlessNonAscii(char* __restrict out, const unsigned char* __restrict in, size_t n)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (n >= 16)
    {
        unsigned high = 0;
        for (size_t i = 0;; i += 16)
        {
            if (i + 16 > n)
                i = n - 16;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(bytes, zero));
            high |= unsigned(_mm_movemask_epi8(bytes));
            if (i + 16 == n)
                return high != 0;
        }
    }
    if (n >= 8)
    {
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + n - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(first, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * (n - 8)), _mm_unpacklo_epi8(last, zero));
        return _mm_movemask_epi8(_mm_unpacklo_epi64(first, last)) != 0;
    }
#endif
    unsigned char high = 0;
    for (size_t i = 0; i < n; ++i)
    {
        high |= in[i];
        out[2 * i] = char(in[i]);
        out[2 * i + 1] = 0;
    }
    return high >= 0x80;
}

// Whether every byte is below 0x80.
inline bool allAscii(const unsigned char* in, size_t n)
{
    if (n >= 8)
    {
        unsigned long long any = 0, chunk;
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
        {
            std::memcpy(&chunk, in + i, 8);
            any |= chunk;
        }
        std::memcpy(&chunk, in + n - 8, 8);
        return ((any | chunk) & 0x8080808080808080ull) == 0;
    }
    unsigned char any = 0;
    for (size_t i = 0; i < n; ++i)
        any |= in[i];
    return any < 0x80;
}

// The number of UTF-16 units before the first zero unit, at most maxUnits.
inline size_t unitsBeforeZero(const char* units, size_t maxUnits)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= maxUnits; i += 8)
    {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(eight, zero));
        if (mask)
            return i + size_t(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    for (; i < maxUnits; ++i)
        if (units[2 * i] == 0 && units[2 * i + 1] == 0)
            return i;
    return maxUnits;
}
} // namespace TextWidening
