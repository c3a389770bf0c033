#pragma once

// Decimal digits of whole numbers, written in place for the number texts of
// doubletext and celltext; here so that a whole number's text is made where it
// is called.

#include <cstddef>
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

// The word (of 4 or 8 bytes) whose bytes, as stored, are bytes; and the last
// of those bytes: tables of short texts keep a length there.
template<typename Word, size_t n>
constexpr Word wordOf(const uint8_t (&bytes)[n])
{
    static_assert(sizeof(Word) == n);
    Word word = 0;
    for (size_t i = 0; i < n; ++i)
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        word |= Word(bytes[i]) << (8 * i);
#else
        word |= Word(bytes[i]) << (8 * (n - 1 - i));
#endif
    return word;
}
template<typename Word>
constexpr unsigned lastByte(Word word)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return unsigned(word >> (8 * (sizeof(Word) - 1)));
#else
    return unsigned(word & 0xFF);
#endif
}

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

// Each whole number below 1000 as text, in a word as stored: one load in place
// of the divisions and tests for its digits and its length (8 KB, which stays
// in the first-level cache while a table of numbers is written).
struct SmallNumberTexts
{
    uint32_t words[1000] = {};  // its digits, and its length in the last byte
    uint32_t padded[1000] = {}; // its three digits, leading zeros kept
    constexpr SmallNumberTexts()
    {
        for (int n = 0; n < 1000; ++n)
        {
            const int length = n < 10 ? 1 : n < 100 ? 2 : 3;
            uint8_t bytes[4] = {0, 0, 0, uint8_t(length)};
            for (int i = length - 1, rest = n; i >= 0; --i, rest /= 10)
                bytes[i] = uint8_t('0' + rest % 10);
            words[n] = wordOf<uint32_t>(bytes);
            const uint8_t three[4] = {uint8_t('0' + n / 100), uint8_t('0' + n / 10 % 10), uint8_t('0' + n % 10), 0};
            padded[n] = wordOf<uint32_t>(three);
        }
    }
};
inline constexpr SmallNumberTexts smallNumberTexts;

// Three digits of value < 1000, leading zeros kept; it writes 4 bytes.
inline void putThreeDigits(char* out, uint32_t value)
{
    std::memcpy(out, &smallNumberTexts.padded[value], 4);
}

// The six digits of value < 10^6, leading zeros kept; it writes 7 bytes.
inline void putSixDigits(char* out, uint32_t value)
{
    const uint32_t high = value / 1000;
    putThreeDigits(out, high);
    putThreeDigits(out + 3, value - high * 1000);
}

// The nine digits of value < 10^9, leading zeros kept; it writes 10 bytes.
inline void putNineDigits(char* out, uint32_t value)
{
    const uint32_t high = value / 1000000;
    putThreeDigits(out, high);
    putSixDigits(out + 3, value - high * 1000000);
}

// value < 1000 without leading zeros; it writes 4 bytes. Returns the end.
inline char* putSmallNumber(char* out, uint32_t value)
{
    const uint32_t word = smallNumberTexts.words[value];
    std::memcpy(out, &word, 4);
    return out + lastByte(word);
}

// A whole number below 10^9, in groups of three digits from the tables: a
// test per group, each its own stores, so that no count waits on the value.
// It writes at least 4 bytes, and up to one past the number's end.
inline char* putBelowBillion(char* out, uint32_t value)
{
    if (value < 1000)
        return putSmallNumber(out, value);
    if (value < 1000000)
    {
        const uint32_t high = value / 1000;
        out = putSmallNumber(out, high);
        putThreeDigits(out, value - high * 1000);
        return out + 3;
    }
    const uint32_t high = value / 1000000;
    out = putSmallNumber(out, high);
    putSixDigits(out, value - high * 1000000);
    return out + 6;
}

// A whole number below 10^18; it writes at least 4 bytes, and up to one past
// the number's end.
inline char* putWholeNumber(char* out, uint64_t value)
{
    if (value < 1000000000)
        return putBelowBillion(out, uint32_t(value));
    const uint64_t high = value / 1000000000;
    out = putBelowBillion(out, uint32_t(high));
    putNineDigits(out, uint32_t(value - high * 1000000000));
    return out + 9;
}
} // namespace DecimalDigits
