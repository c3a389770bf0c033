#pragma once

#include "quillmercore_global.h"

#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <cstring>

// Byte forms of the cells that actions write into host rows.
//
// String cell: a prefix of 1 to 4 bytes holding n = units + 1 in 7-bit groups,
// least significant first, bit 7 set on the last byte only; then n - 1 UTF-16
// units, low byte first. n = 0 (0x80) is the missing value, n = 1 (0x81) the
// empty text. Key cell: uint32 LE, 0xFFFFFFFF missing. Float cell: double LE,
// all 64 bits set when missing.

namespace Cells
{
constexpr quint32 missingKey = 0xFFFFFFFFu;
constexpr quint64 missingFloatBits = 0xFFFFFFFFFFFFFFFFull;

// Constant cells in read-only storage, shared by every action.
QUILLMERCORE_EXPORT extern const char missingString[1]; // 0x80
QUILLMERCORE_EXPORT extern const char emptyString[1];   // 0x81
QUILLMERCORE_EXPORT extern const char keyMissing[4];     // 0xFFFFFFFF
QUILLMERCORE_EXPORT extern const char keyOne[4];
QUILLMERCORE_EXPORT extern const char keyZero[4];

// Bytes that the prefix of n takes: 1 up to 126, 2 up to 16,255, 3 up to 2,080,767, else 4.
inline int prefixLength(quint32 n)
{
    return n <= 126 ? 1 : n <= 16255 ? 2 : n <= 2080767 ? 3 : 4;
}

// Writes the prefix of n at out; returns the bytes written.
inline int writePrefix(char* out, quint32 n)
{
    int i = 0;
    while (n > 126)
    {
        out[i++] = char(n & 0x7F);
        n >>= 7;
    }
    out[i++] = char(n | 0x80);
    return i;
}

// Writes the prefix of n so that it ends right before end; returns its first byte.
inline char* writePrefixBefore(char* end, quint32 n)
{
    char* start = end - prefixLength(n);
    writePrefix(start, n);
    return start;
}

// Reads a prefix; *n receives its value. Returns the bytes the prefix takes.
inline int readPrefix(const char* cell, quint32* n)
{
    quint32 value = 0;
    int shift = 0;
    int i = 0;
    for (;;)
    {
        const quint8 b = quint8(cell[i++]);
        value |= quint32(b & 0x7F) << shift;
        if (b & 0x80)
            break;
        shift += 7;
    }
    *n = value;
    return i;
}

// Text of a string cell; a null QString for the missing value.
QUILLMERCORE_EXPORT QString stringCellText(const char* cell);

inline quint32 keyCellValue(const char* cell)
{
    quint32 v;
    std::memcpy(&v, cell, 4);
    return qFromLittleEndian(v);
}

inline bool floatCellMissing(const char* cell)
{
    quint64 bits;
    std::memcpy(&bits, cell, 8);
    return bits == missingFloatBits;
}

inline double floatCellValue(const char* cell)
{
    double v;
    std::memcpy(&v, cell, 8);
    return v;
}
} // namespace Cells

// Converts UTF-8 bytes into a string cell whose units start at unitStart.
// The caller reserves the prefix room right before unitStart (4 bytes, or 1
// when fewer than 126 units result) and 2 bytes per input byte from it on.
// Trailing zero bytes are dropped (never the first byte); each byte that begins
// no well-formed sequence becomes one U+FFFD, as in QString::fromUtf8 (overlong
// forms, surrogates and code points past U+10FFFF are ill-formed), every other
// character is kept, and nothing past length is read. Returns the first byte of
// the cell.
QUILLMERCORE_EXPORT char* utf8ToStringCell(const char* bytes, int length, char* unitStart);
