#pragma once

#include "doubletext.h"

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

// RFC 4180: quoted, with quotes doubled, when empty or holding a comma, a
// quote, a line feed or a carriage return.
char* writeCsvText(char* out, const uchar* units, size_t count);
// Tab, line feed, carriage return and backslash as \t \n \r \\.
char* writeTsvText(char* out, const uchar* units, size_t count);
// A JSON string: quote and backslash escaped, \n \r \t, other control
// characters as \u00XX.
char* writeJsonText(char* out, const uchar* units, size_t count);
