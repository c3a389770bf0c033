#include "celltext.h"

#include <charconv>
#include <cmath>
#include <cstring>

char* writeUnsigned(char* out, quint32 value)
{
    return std::to_chars(out, out + unsignedRoom, value).ptr;
}

namespace
{
inline quint32 unitAt(const uchar* units, size_t i)
{
    return quint32(units[2 * i]) | (quint32(units[2 * i + 1]) << 8);
}

// UTF-8 of the units; ASCII goes through escape(out, c), which returns the new end.
template<typename Escape>
inline char* transcode(char* out, const uchar* units, size_t count, Escape escape)
{
    for (size_t i = 0; i < count; ++i)
    {
        const quint32 u = unitAt(units, i);
        if (u < 0x80)
        {
            out = escape(out, char(u));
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
        const quint32 next = i + 1 < count ? unitAt(units, i + 1) : 0;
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

bool needsCsvQuotes(const uchar* units, size_t count)
{
    if (count == 0)
        return true;
    for (size_t i = 0; i < count; ++i)
    {
        const quint32 u = unitAt(units, i);
        if (u == ',' || u == '"' || u == '\n' || u == '\r')
            return true;
    }
    return false;
}
} // namespace

char* writeCsvText(char* out, const uchar* units, size_t count)
{
    if (!needsCsvQuotes(units, count))
        return transcode(out, units, count, [](char* o, char c) {
            *o = c;
            return o + 1;
        });
    *out++ = '"';
    out = transcode(out, units, count, [](char* o, char c) {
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
    return transcode(out, units, count, [](char* o, char c) {
        if (const char letter = backslashLetter(c))
            return backslashed(o, letter);
        *o = c;
        return o + 1;
    });
}

char* writeJsonText(char* out, const uchar* units, size_t count)
{
    *out++ = '"';
    out = transcode(out, units, count, [](char* o, char c) {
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
