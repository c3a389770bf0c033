#pragma once

#include "doubletext.h"
#include "plaintext.h"

#include <QtGlobal>
#include <cstddef>

// The text of single cell values, written straight into room the caller has
// made (see the *Room constants and textRoom). Each function returns the end
// of what it wrote. Text is UTF-8; it is made from the UTF-16 units of a
// string cell (low byte first), and an unpaired surrogate becomes '?'.

// Room writeUnsigned needs: it may write one byte past the text's end.
constexpr size_t unsignedRoom = 11;

inline char* writeUnsigned(char* out, quint32 value)
{
    return DecimalDigits::putWholeNumber(out, value);
}

// Room the text of count units takes at most, in any of the forms below.
inline size_t textRoom(size_t count)
{
    return 6 * count + 2;
}

// Whether the units spell a JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
inline bool isJsonNumber(const uchar* units, size_t count)
{
    size_t i = 0;
    const auto at = [&](size_t k) -> int { return k < count && units[2 * k + 1] == 0 ? units[2 * k] : -1; };
    const auto digit = [&](size_t k) { return at(k) >= '0' && at(k) <= '9'; };
    const auto digits = [&]() {
        const size_t from = i;
        while (digit(i))
            ++i;
        return i > from;
    };
    if (at(i) == '-')
        ++i;
    if (at(i) == '0')
        ++i;
    else if (!digits())
        return false;
    if (at(i) == '.')
    {
        ++i;
        if (!digits())
            return false;
    }
    if (at(i) == 'e' || at(i) == 'E')
    {
        ++i;
        if (at(i) == '+' || at(i) == '-')
            ++i;
        if (!digits())
            return false;
    }
    return i == count;
}

// ASCII units as their bytes: a number's text as JSON writes it.
inline char* putNumberUnits(char* out, const uchar* units, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        *out++ = char(units[2 * k]);
    return out;
}

// The forms below for any text, out of line.
namespace CellTextInFull
{
char* csv(char* out, const uchar* units, size_t count);
char* tsv(char* out, const uchar* units, size_t count);
char* json(char* out, const uchar* units, size_t count);
} // namespace CellTextInFull

// Each form writes a text of plain ASCII, as most are, inline; others in full.

// RFC 4180: quoted, with quotes doubled, when empty or holding a comma, a
// quote, a line feed or a carriage return.
inline char* writeCsvText(char* out, const uchar* units, size_t count)
{
    if (char* end = PlainText::narrowed<PlainText::Plain::CsvUnquoted>(out, units, count))
        return end;
    return CellTextInFull::csv(out, units, count);
}

// Tab, line feed, carriage return and backslash as \t \n \r \\.
inline char* writeTsvText(char* out, const uchar* units, size_t count)
{
    if (char* end = PlainText::narrowed<PlainText::Plain::Tsv>(out, units, count))
        return end;
    return CellTextInFull::tsv(out, units, count);
}

// A JSON string: quote and backslash escaped, \n \r \t, other control
// characters as \u00XX.
inline char* writeJsonText(char* out, const uchar* units, size_t count)
{
    *out = '"';
    if (char* end = PlainText::narrowed<PlainText::Plain::Json>(out + 1, units, count))
    {
        *end = '"';
        return end + 1;
    }
    return CellTextInFull::json(out, units, count);
}
