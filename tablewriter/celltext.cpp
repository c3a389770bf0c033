#include "celltext.h"

#include "plaintext.h"

#include <cmath>
#include <cstring>

using PlainText::Plain;
#if defined(__SSE2__)
using PlainText::load8;
using PlainText::narrow8;
using PlainText::notPlain;
#endif

namespace
{
inline quint32 unitAt(const uchar* units, size_t i)
{
    return quint32(units[2 * i]) | (quint32(units[2 * i + 1]) << 8);
}

// UTF-8 of the units; ASCII that is not plain goes through escape(out, c), which
// returns the new end, or null to give the text up (transcode then returns null).
// Runs of plain ASCII are narrowed eight units at a time. A text of four units
// or more, all plain (the common case), has already been tried whole by the
// caller (PlainText::narrowed). A chunk is stored whole even when only its first units
// are plain: what follows overwrites the rest, and no store goes past the room
// of the units.
template<Plain form, typename Escape>
inline char* transcode(char* out, const uchar* units, size_t count, Escape escape)
{
    size_t i = 0;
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

char* CellTextInFull::csv(char* out, const uchar* units, size_t count)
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

char* CellTextInFull::tsv(char* out, const uchar* units, size_t count)
{
    return transcode<Plain::Tsv>(out, units, count, [](char* o, char c) {
        if (const char letter = backslashLetter(c))
            return backslashed(o, letter);
        *o = c;
        return o + 1;
    });
}

char* CellTextInFull::json(char* out, const uchar* units, size_t count)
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
