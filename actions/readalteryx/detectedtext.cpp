#include "detectedtext.h"

#include "host/cells.h"
#include "yxdb/textwidening.h"

#include <QtGlobal>
#include <cstring>

namespace
{
// The units of the bytes 0x80 to 0xFF in Windows-1252.
const quint16 windows1252High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9,
    0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5,
    0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1,
    0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD,
    0x00FE, 0x00FF,
};

inline uchar* putUnit(uchar* out, quint32 unit)
{
    out[0] = uchar(unit);
    out[1] = uchar(unit >> 8);
    return out + 2;
}

inline bool continuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// Writes the units of well-formed UTF-8; null at the first byte that breaks it.
uchar* strictUtf8(uchar* out, const uchar* in, const uchar* end)
{
    while (in < end)
    {
        const quint32 lead = *in;
        const ptrdiff_t left = end - in;
        if (lead < 0x80)
        {
            // Most of such a text is ASCII all the same: eight bytes at a time where they are.
            quint64 eight;
            if (left >= 8 && (std::memcpy(&eight, in, 8), (eight & 0x8080808080808080ull) == 0))
            {
                TextWidening::widen(reinterpret_cast<char*>(out), in, 8);
                out += 16;
                in += 8;
                continue;
            }
            out = putUnit(out, lead);
            ++in;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            if (left < 2 || !continuation(in[1]))
                return nullptr;
            out = putUnit(out, ((lead & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            // E0 would be overlong below A0; ED would be a surrogate from A0 on.
            const uchar low = lead == 0xE0 ? 0xA0 : 0x80;
            const uchar high = lead == 0xED ? 0x9F : 0xBF;
            if (left < 3 || in[1] < low || in[1] > high || !continuation(in[2]))
                return nullptr;
            out = putUnit(out, ((lead & 0x0F) << 12) | (quint32(in[1] & 0x3F) << 6) | (in[2] & 0x3F));
            in += 3;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            // F0 would be overlong below 90; F4 would pass U+10FFFF from 90 on.
            const uchar low = lead == 0xF0 ? 0x90 : 0x80;
            const uchar high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || in[1] < low || in[1] > high || !continuation(in[2]) || !continuation(in[3]))
                return nullptr;
            const quint32 c = ((lead & 0x07) << 18) | (quint32(in[1] & 0x3F) << 12) | (quint32(in[2] & 0x3F) << 6) |
                              (in[3] & 0x3F);
            out = putUnit(out, 0xD800 + ((c - 0x10000) >> 10));
            out = putUnit(out, 0xDC00 + (c & 0x3FF));
            in += 4;
        }
        else
            return nullptr; // a continuation byte, C0, C1 or F5 to FF
    }
    return out;
}
} // namespace

char* detectedTextToStringCell(const char* bytes, int length, char* unitStart)
{
    const uchar* in = reinterpret_cast<const uchar*>(bytes);
    while (length > 1 && in[length - 1] == 0)
        --length;
    const uchar* end = in + (length > 0 ? length : 0);
    uchar* out = reinterpret_cast<uchar*>(unitStart);
    uchar* last = strictUtf8(out, in, end);
    if (!last)
    {
        // Not UTF-8: every byte again, from the first, as Windows-1252.
        last = out;
        for (const uchar* b = in; b < end; ++b)
            last = putUnit(last, *b < 0x80 ? quint32(*b) : quint32(windows1252High[*b - 0x80]));
    }
    return Cells::writePrefixBefore(unitStart, quint32((last - out) / 2) + 1);
}
