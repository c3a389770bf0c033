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
