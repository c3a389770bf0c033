#include "celltext.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
inline quint32 unitAt(const uchar* units, size_t i)
{
    return quint32(units[2 * i]) | (quint32(units[2 * i + 1]) << 8);
}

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

// UTF-8 of the units; ASCII that is not plain goes through escape(out, c), which
// returns the new end, or null to give the text up (transcode then returns null).
// Runs of plain ASCII are narrowed eight units at a time. A chunk is stored
// whole even when only its first units are plain: what follows overwrites the
// rest, and no store goes past the room of the units.
template<Plain form, typename Escape>
inline char* transcode(char* out, const uchar* units, size_t count, Escape escape)
{
    size_t i = 0;
#if defined(__SSE2__)
    // A text all plain, the common case: overlapping chunks cover its end.
    if (count >= 8)
    {
        for (;; i += 8)
        {
            if (i + 8 > count)
            {
                const size_t last = count - 8;
                const __m128i v = load8(units + 2 * last);
                if (notPlain<form>(v) == 0)
                {
                    narrow8(out + last, v);
                    return out + count;
                }
                break;
            }
            const __m128i v = load8(units + 2 * i);
            narrow8(out + i, v);
            if (const unsigned bad = notPlain<form>(v))
            {
                i += size_t(__builtin_ctz(bad)) / 2;
                break;
            }
            if (i + 8 == count)
                return out + count;
        }
    }
    else if (count >= 4)
    {
        const __m128i first = load4(units), last = load4(units + 2 * (count - 4));
        if (notPlain<form>(_mm_unpacklo_epi64(first, last)) == 0)
        {
            narrow8(out, first);
            narrow8(out + count - 4, last);
            return out + count;
        }
    }
    out += i;
#endif
    while (i < count)
    {
#if defined(__SSE2__)
        if (i + 8 <= count)
        {
            const __m128i v = load8(units + 2 * i);
            narrow8(out, v);
            const unsigned bad = notPlain<form>(v);
            if (bad == 0)
            {
                out += 8;
                i += 8;
                continue;
            }
            const size_t run = size_t(__builtin_ctz(bad)) / 2;
            out += run;
            i += run;
        }
        else if (count >= 8 && count - i >= 2)
        {
            // The last chunk, its units before i shifted out.
            const size_t done = 8 - (count - i);
            const __m128i v = load8(units + 2 * (count - 8));
            quint64 bytes;
            narrow8(reinterpret_cast<char*>(&bytes), v);
            bytes >>= 8 * done;
            std::memcpy(out, &bytes, 8);
            const unsigned bad = notPlain<form>(v) >> (2 * done);
            if (bad == 0)
                return out + (count - i);
            const size_t run = size_t(__builtin_ctz(bad)) / 2;
            out += run;
            i += run;
        }
#endif
        const quint32 u = unitAt(units, i);
        ++i;
        if (u < 0x80)
        {
            out = escape(out, char(u));
            if (!out)
                return nullptr;
            continue;
        }
        if (u < 0x800)
        {
            out[0] = char(0xC0 | (u >> 6));
            out[1] = char(0x80 | (u & 0x3F));
            out += 2;
            continue;
        }
        if (u < 0xD800 || u > 0xDFFF)
        {
            out[0] = char(0xE0 | (u >> 12));
            out[1] = char(0x80 | ((u >> 6) & 0x3F));
            out[2] = char(0x80 | (u & 0x3F));
            out += 3;
            continue;
        }
        // As QString::toUtf8 in Qt 5: a surrogate without its partner is '?'.
        const quint32 next = i < count ? unitAt(units, i) : 0;
        if (u >= 0xDC00 || next < 0xDC00 || next > 0xDFFF)
        {
            *out++ = '?';
            continue;
        }
        const quint32 c = 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00);
        out[0] = char(0xF0 | (c >> 18));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
        out += 4;
        ++i;
    }
    return out;
}
} // namespace

char* writeCsvText(char* out, const uchar* units, size_t count)
{
    if (count == 0)
        return static_cast<char*>(std::memcpy(out, "\"\"", 2)) + 2;
    // Texts that need quotes are rare: written as they are until one shows it.
    if (char* end = transcode<Plain::CsvUnquoted>(out, units, count, [](char* o, char c) -> char* {
            if (c == ',' || c == '"' || c == '\n' || c == '\r')
                return nullptr;
            *o = c;
            return o + 1;
        }))
        return end;
    *out++ = '"';
    out = transcode<Plain::CsvQuoted>(out, units, count, [](char* o, char c) {
        if (c == '"')
            *o++ = '"';
        *o = c;
        return o + 1;
    });
    *out++ = '"';
    return out;
}

namespace
{
// What follows the backslash for the characters that TSV and JSON both escape so; 0 for others.
inline char backslashLetter(char c)
{
    switch (c)
    {
    case '\t': return 't';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\\': return '\\';
    default: return 0;
    }
}

inline char* backslashed(char* out, char letter)
{
    out[0] = '\\';
    out[1] = letter;
    return out + 2;
}
} // namespace

char* writeTsvText(char* out, const uchar* units, size_t count)
{
    return transcode<Plain::Tsv>(out, units, count, [](char* o, char c) {
        if (const char letter = backslashLetter(c))
            return backslashed(o, letter);
        *o = c;
        return o + 1;
    });
}

char* writeJsonText(char* out, const uchar* units, size_t count)
{
    *out++ = '"';
    out = transcode<Plain::Json>(out, units, count, [](char* o, char c) {
        static const char hex[] = "0123456789abcdef";
        const uchar u = uchar(c);
        if (c == '"')
            return backslashed(o, '"');
        if (const char letter = backslashLetter(c))
            return backslashed(o, letter);
        if (u >= 0x20)
        {
            *o = c;
            return o + 1;
        }
        std::memcpy(o, "\\u00", 4);
        o[4] = hex[u >> 4];
        o[5] = hex[u & 15];
        return o + 6;
    });
    *out++ = '"';
    return out;
}
