#pragma once

#include <QtGlobal>
#include <cstring>

// An Int64's decimal text written straight as UTF-16 units (low byte first),
// two digits a step from a table of unit pairs: the text cell of every Int64
// read as text is made this way, with no 8-bit text between, which the
// processor would have to read back just after writing it. Gives the text
// std::to_chars gives (int64_units_fuzz).
namespace Int64Units
{
// Most units a value takes: "-9223372036854775808".
constexpr int maxUnits = 20;

struct DigitPairs
{
    quint32 units[100]; // "00" to "99", each two units
    constexpr DigitPairs() : units()
    {
        for (int i = 0; i < 100; ++i)
            units[i] = quint32('0' + i / 10) | quint32('0' + i % 10) << 16;
    }
};
inline constexpr DigitPairs digitPairs;

constexpr quint64 powersOfTen[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull, 100000000000000ull,
    1000000000000000ull, 10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
    10000000000000000000ull,
};

// The digits of v: from its bit length, log10(2) ~ 1233 / 4096, then one comparison.
inline int digitCount(quint64 v)
{
    const int t = (64 - __builtin_clzll(v | 1)) * 1233 >> 12;
    return t - ((v | 1) < powersOfTen[t]) + 1;
}

inline void putPair(char* at, quint32 pair)
{
    std::memcpy(at, &digitPairs.units[pair], 4);
}

// Eight digits, leading zeros too, as two independent halves.
inline void putEight(char* at, quint32 v)
{
    const quint32 high = v / 10000, low = v % 10000;
    putPair(at, high / 100);
    putPair(at + 4, high % 100);
    putPair(at + 8, low / 100);
    putPair(at + 12, low % 100);
}

// Writes the units of value at out (room for maxUnits units); returns their count.
inline int write(char* out, qint64 value)
{
    int sign = 0;
    quint64 v = quint64(value);
    if (value < 0)
    {
        out[0] = '-';
        out[1] = 0;
        sign = 1;
        v = 0 - v;
    }
    const int count = sign + digitCount(v);
    char* p = out + 2 * count;
    while (v >= 100000000)
    {
        const quint64 q = v / 100000000;
        p -= 16;
        putEight(p, quint32(v - 100000000 * q));
        v = q;
    }
    quint32 w = quint32(v);
    while (w >= 100)
    {
        const quint32 q = w / 100;
        p -= 4;
        putPair(p, w - 100 * q);
        w = q;
    }
    if (w >= 10)
        putPair(p - 4, w);
    else
    {
        p[-2] = char('0' + w);
        p[-1] = 0;
    }
    return count;
}
} // namespace Int64Units
