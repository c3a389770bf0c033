/*
 * Turns UTF-16 into UTF-8 in a single pass, testing the room before each store so that nothing
 * goes past capacity. A loop for plain ASCII takes four units at once and leaves anything else to
 * a chain of cases that converts one character and then returns to it. On -1, out may already hold
 * the start of the text.
 */
#include "utf8units.h"

#include <QtEndian>
#include <cstring>

namespace YxdbWriter
{
namespace
{
quint16 unitAt(const char* units, int i)
{
    return qFromLittleEndian<quint16>(units + 2 * i);
}
} // namespace

int utf8FromUnits(const char* units, int count, char* out, int capacity)
{
    char* const start = out;
    char* const end = out + capacity;
    int i = 0;
    for (;;)
    {
        // Runs of ASCII four units at a time.
        while (i + 4 <= count && end - out >= 4)
        {
            quint64 word;
            std::memcpy(&word, units + 2 * i, 8);
            word = qFromLittleEndian(word);
            // The mask finds a unit of 0x80 or more in any of the four lanes: 0x00E9 has bit 0x80
            // set and ends the run.
            if (word & 0xFF80FF80FF80FF80ull)
                break;
            out[0] = char(word);
            out[1] = char(word >> 16);
            out[2] = char(word >> 32);
            out[3] = char(word >> 48);
            out += 4;
            i += 4;
        }
        if (i == count)
            return int(out - start);
        const quint32 u = unitAt(units, i);
        if (u < 0x80)
        {
            if (out == end)
                return -1;
            *out++ = char(u);
            ++i;
        }
        else if (u < 0x800)
        {
            if (end - out < 2)
                return -1;
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
            ++i;
        }
        else if (u < 0xD800 || u > 0xDFFF)
        {
            if (end - out < 3)
                return -1;
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
            ++i;
        }
        else if (u < 0xDC00 && i + 1 < count && (unitAt(units, i + 1) & 0xFC00) == 0xDC00)
        {
            if (end - out < 4)
                return -1;
            // The high surrogate gives the upper ten bits, the low one the lower ten: D83D DE00
            // makes 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            const quint32 c = 0x10000 + ((u - 0xD800) << 10) + (unitAt(units, i + 1) - 0xDC00);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
            i += 2;
        }
        else
            return -1;
    }
}
} // namespace YxdbWriter
