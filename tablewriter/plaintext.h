#pragma once

// Runs of plain ASCII in UTF-16 units (low byte first): told apart from what a
// text form must handle unit by unit, and narrowed to bytes, eight units at a time.

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PlainText
{
// Which units a form handles one by one: what it escapes, and for CSV what makes
// it quote the text. Units of 0x80 and above always are.
enum class Plain
{
    CsvUnquoted, // , " \n \r
    CsvQuoted,   // "
    Tsv,         // \t \n \r backslash
    Json,        // " backslash, below 0x20
};

#if defined(__SSE2__)
// Two mask bits for each of the eight units in v that are not plain.
template<Plain form>
inline unsigned notPlain(__m128i v)
{
    const auto is = [v](char c) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(c)); };
    // Saturating at 0xFFFF, 0x7F80 + u reaches 0x8000 exactly when u >= 0x80.
    __m128i bad = _mm_adds_epu16(v, _mm_set1_epi16(0x7F80));
    switch (form)
    {
    case Plain::CsvUnquoted:
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(is(','), is('"')), _mm_or_si128(is('\n'), is('\r'))));
        break;
    case Plain::CsvQuoted: bad = _mm_or_si128(bad, is('"')); break;
    case Plain::Tsv:
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(is('\t'), is('\\')), _mm_or_si128(is('\n'), is('\r'))));
        break;
    case Plain::Json:
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(is('"'), is('\\')), _mm_cmplt_epi16(v, _mm_set1_epi16(0x20))));
        break;
    }
    // The sign of each 16-bit lane, taken from its high byte.
    return unsigned(_mm_movemask_epi8(bad)) & 0xAAAAu;
}

// The low bytes of the eight units of v, at out.
inline void narrow8(char* out, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
}

inline __m128i load8(const uchar* units)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
}

inline __m128i load4(const uchar* units)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
}
#endif

// The count units narrowed at out when every one is plain ASCII for the form,
// returning the end; else null, with bytes from out up to count written, which
// the caller writes over. Texts of fewer than 4 units are left to the caller.
template<Plain form>
inline char* narrowed(char* out, const uchar* units, size_t count)
{
#if defined(__SSE2__)
    if (count >= 8)
    {
        // Overlapping chunks cover the end.
        size_t i = 0;
        for (; i + 8 < count; i += 8)
        {
            const __m128i v = load8(units + 2 * i);
            if (notPlain<form>(v))
                return nullptr;
            narrow8(out + i, v);
        }
        const __m128i v = load8(units + 2 * (count - 8));
        if (notPlain<form>(v))
            return nullptr;
        narrow8(out + count - 8, v);
        return out + count;
    }
    if (count >= 4)
    {
        const __m128i first = load4(units), last = load4(units + 2 * (count - 4));
        if (notPlain<form>(_mm_unpacklo_epi64(first, last)))
            return nullptr;
        narrow8(out, first);
        narrow8(out + count - 4, last);
        return out + count;
    }
#endif
    (void)out, (void)units, (void)count;
    return nullptr;
}
} // namespace PlainText
