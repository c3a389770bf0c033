#pragma once

// Decimal digits of whole numbers, written in place for the number texts of
// doubletext; here so that a whole number's text is made where it is called.

#include <cstdint>
#include <cstring>

namespace DecimalDigits
{
inline constexpr char digitPairs[] = "00010203040506070809"
                              "10111213141516171819"
                              "20212223242526272829"
                              "30313233343536373839"
                              "40414243444546474849"
                              "50515253545556575859"
                              "60616263646566676869"
                              "70717273747576777879"
                              "80818283848586878889"
                              "90919293949596979899";

inline void putPair(char* out, uint32_t pair)
{
    std::memcpy(out, digitPairs + 2 * pair, 2);
}

// The 8 digit values of value < 10^8 (leading zeros kept) as the bytes of a
// word in the order they are stored, computed in parallel within the word.
inline uint64_t eightDigitValues(uint32_t value)
{
    const uint64_t halves = (value / 10000) | (uint64_t(value % 10000) << 32);
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
    const uint64_t pairs = ((halves - 100 * hundreds) << 16) | hundreds;
    const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
    const uint64_t digits = ((pairs - 10 * tens) << 8) | tens;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return digits;
#else
    return __builtin_bswap64(digits);
#endif
}

inline void putEightDigits(char* out, uint64_t digitValues)
{
    const uint64_t text = digitValues + 0x3030303030303030ull;
    std::memcpy(out, &text, 8);
}

// How many of the 8 digits end in zeros; some is not zero.
inline int trailingZeroDigits(uint64_t digitValues)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_clzll(digitValues) / 8;
#else
    return __builtin_ctzll(digitValues) / 8;
#endif
}

// The last count (1 to 8) of the 8 digits from out; it writes 8 bytes.
inline void putLastDigits(char* out, uint64_t digitValues, int count)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    putEightDigits(out, digitValues >> (8 * (8 - count)));
#else
    putEightDigits(out, digitValues << (8 * (8 - count)));
#endif
}

// Of n < 10^17, found by tests: a column's whole numbers are mostly alike in
// size, so the tests are foreseen and the text's end is known before its digits.
inline int digitCount(uint64_t n)
{
    int count = 1;
    for (uint64_t bound = 10; count < 17 && n >= bound; bound *= 10)
        ++count;
    return count;
}

inline constexpr uint64_t powersOfTen[] = {1ull,
                                    10ull,
                                    100ull,
                                    1000ull,
                                    10000ull,
                                    100000ull,
                                    1000000ull,
                                    10000000ull,
                                    100000000ull,
                                    1000000000ull,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull,
                                    10000000000000000ull,
                                    100000000000000000ull};

// Of a shortest significand (1 to 17 digits, mostly 15 to 17), without tests:
// log10(2) is about 1233 / 4096.
inline int significandDigits(uint64_t n)
{
    const int guess = ((64 - __builtin_clzll(n | 1)) * 1233) >> 12;
    return guess + (n >= powersOfTen[guess]);
}

// The count digits of value < 10^count (count from 1 to 17), leading zeros
// kept; past them it may write up to 8 bytes from out, or 16 with 9 to 16 digits.
inline void putDigits(char* out, uint64_t value, int count)
{
    // Up to 4 digits, pairs from the table are quicker than eight at once.
    switch (count)
    {
    case 1: *out = char('0' + value); return;
    case 2: return putPair(out, uint32_t(value));
    case 3:
        *out = char('0' + value / 100);
        return putPair(out + 1, uint32_t(value % 100));
    case 4:
        putPair(out, uint32_t(value / 100));
        return putPair(out + 2, uint32_t(value % 100));
    }
    if (count <= 8)
        return putLastDigits(out, eightDigitValues(uint32_t(value)), count);
    const uint64_t high = value / 100000000;
    if (count <= 12)
        putDigits(out, high, count - 8);
    else if (count <= 16)
        putLastDigits(out, eightDigitValues(uint32_t(high)), count - 8);
    else
    {
        out[0] = char('0' + high / 100000000);
        putEightDigits(out + 1, eightDigitValues(uint32_t(high % 100000000)));
    }
    putEightDigits(out + count - 8, eightDigitValues(uint32_t(value % 100000000)));
}

inline char* putWholeNumber(char* out, uint64_t value)
{
    const int count = digitCount(value);
    putDigits(out, value, count);
    return out + count;
}
} // namespace DecimalDigits
