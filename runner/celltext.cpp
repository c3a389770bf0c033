#include "celltext.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
const double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
const quint64 integerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A decimal of at most 15 significant digits is the only one of that many digits
// that reads back to its double, so when m / 10^k reads back to the value (m and
// 10^k exact, their quotient correctly rounded as the reading is) and |m| < 10^15,
// m * 10^-k without its trailing zeros is the value's shortest text; from 0.01 on
// the fixed form of such a decimal is never longer than the exponent form. This
// finds decimals of up to 8 places, several times faster than the general method.
char* writeShortDecimal(char* out, double value)
{
    if (!(std::fabs(value) >= 0.01 && std::fabs(value) < 1e15))
        return nullptr;
    for (int k = 1; k <= 8; ++k)
    {
        const double scaled = value * powersOfTen[k];
        if (!(std::fabs(scaled) < 1e15))
            return nullptr;
        // Round to the nearest integer (ties to even): exact below 2^51.
        const double nearest = (scaled + 6755399441055744.0) - 6755399441055744.0;
        if (!(std::fabs(scaled - nearest) <= std::fabs(scaled) * 0x1p-40) || nearest / powersOfTen[k] != value)
            continue;
        qint64 m = qint64(nearest);
        if (m < 0)
        {
            *out++ = '-';
            m = -m;
        }
        const quint64 unit = integerPowersOfTen[k];
        out = std::to_chars(out, out + 16, quint64(m) / unit).ptr;
        quint64 fraction = quint64(m) % unit;
        int places = k;
        while (fraction % 10 == 0)
        {
            fraction /= 10;
            --places;
        }
        *out = '.';
        char* end = out + 1 + places;
        for (char* p = end; p > out + 1;)
        {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        return end;
    }
    return nullptr;
}
} // namespace

char* writeDouble(char* out, double value)
{
    // Integers are formatted several times faster than shortest doubles, and
    // read as integers (not 1e+05).
    if (std::fabs(value) < 9007199254740992.0)
    {
        const qint64 whole = qint64(value);
        if (double(whole) == value)
        {
            if (whole == 0 && std::signbit(value))
                *out++ = '-';
            return std::to_chars(out, out + doubleRoom, whole).ptr;
        }
        if (char* end = writeShortDecimal(out, value))
            return end;
    }
    if (std::isnan(value))
        return static_cast<char*>(std::memcpy(out, "NaN", 3)) + 3;
    if (std::isinf(value))
    {
        if (value < 0)
            *out++ = '-';
        return static_cast<char*>(std::memcpy(out, "Infinity", 8)) + 8;
    }
    return std::to_chars(out, out + doubleRoom, value).ptr;
}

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
