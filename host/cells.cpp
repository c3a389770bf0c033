/*
 * Converts between string cells and other text forms. A string cell is a length prefix followed by
 * UTF-16 units, low byte first; the prefix holds the number of units plus one, which leaves 0 for
 * a missing value.
 */
#include "cells.h"

#include "utf8decoding.h"

const char Cells::missingString[1] = {char(0x80)};
const char Cells::emptyString[1] = {char(0x81)};
const char Cells::keyMissing[4] = {char(0xFF), char(0xFF), char(0xFF), char(0xFF)};
const char Cells::keyOne[4] = {1, 0, 0, 0};
const char Cells::keyZero[4] = {0, 0, 0, 0};

QString Cells::stringCellText(const char* cell)
{
    quint32 n;
    const int prefix = readPrefix(cell, &n);
    if (n == 0)
        return QString();
    const int units = int(n - 1);
    QString text(units, Qt::Uninitialized);
    const uchar* bytes = reinterpret_cast<const uchar*>(cell + prefix);
    QChar* out = text.data();
    for (int i = 0; i < units; ++i)
        out[i] = QChar(ushort(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    // Empty must stay distinct from missing, which is returned as a null QString above.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

// The units are written first and the prefix then goes before them, as its value is known only at
// the end. The caller needs room ahead of unitStart for it, and two bytes per ASCII byte after.
char* utf8ToStringCell(const char* bytes, int length, char* unitStart)
{
    const uchar* in = reinterpret_cast<const uchar*>(bytes);
    // Trailing zero bytes are dropped, but the first byte is kept even if zero.
    while (length > 1 && in[length - 1] == 0)
        --length;
    const uchar* end = in + (length > 0 ? length : 0);
    uchar* out = reinterpret_cast<uchar*>(unitStart);
    while (in < end)
    {
        const quint32 lead = *in++;
        if (lead < 0x80)
        {
            out[0] = uchar(lead);
            out[1] = 0;
            out += 2;
            continue;
        }
        const quint32 c = Utf8Decoding::nonAsciiCharacter(lead, &in, end);
        if (c < 0x10000)
        {
            out[0] = uchar(c);
            out[1] = uchar(c >> 8);
            out += 2;
        }
        else
        {
            // U+1F600 gives D83D and DE00: 0xF600 >> 10 is 0x3D, and the low ten bits are 0x200.
            const quint32 high = 0xD800 + ((c - 0x10000) >> 10);
            const quint32 low = 0xDC00 + (c & 0x3FF);
            out[0] = uchar(high);
            out[1] = uchar(high >> 8);
            out[2] = uchar(low);
            out[3] = uchar(low >> 8);
            out += 4;
        }
    }
    const quint32 units = quint32((out - reinterpret_cast<uchar*>(unitStart)) / 2);
    return Cells::writePrefixBefore(unitStart, units + 1);
}
