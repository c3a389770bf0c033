#include "doubletext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>

namespace
{
struct Decimal
{
    uint64_t significand; // at most 17 digits, without trailing zeros
    int exponent;
};

// fmt's Dragonbox finds the shortest decimal that reads back to a double about
// three times faster than libstdc++'s std::to_chars; fmt lays it out in its own
// way, unlike std::to_chars, so only its (significand, exponent) step is used.
// That step is in fmt's internal namespace (exported by libfmt.so.9): keep it here.
inline Decimal shortestDecimal(double value)
{
    const auto decimal = fmt::detail::dragonbox::to_decimal(value);
    return {decimal.significand, decimal.exponent};
}

constexpr char digitPairs[] = "00010203040506070809"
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

inline int digitCount(uint64_t n)
{
    int count = 1;
    for (uint64_t bound = 10; count < 17 && n >= bound; bound *= 10)
        ++count;
    return count;
}

constexpr double scaleOfPlaces = 1e8;

// A decimal of at most 15 significant digits is the only one of that many digits
// that reads back to its double, so when m / 10^8 reads back to the value (m and
// 10^8 exact, their quotient correctly rounded as the reading is) and |m| < 10^15,
// m * 10^-8 without its trailing zeros is the value's shortest text; from 0.001 on
// its fixed form is never longer than the exponent form. Below 10^7 every decimal
// of up to 8 places is found so, several times faster than the general method.
inline char* writeShortDecimal(char* out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0.001 && magnitude < 1e7))
        return nullptr;
    const double scaled = magnitude * scaleOfPlaces;
    // Round to the nearest integer (ties to even): exact below 2^51.
    const double nearest = (scaled + 6755399441055744.0) - 6755399441055744.0;
    if (!(std::fabs(scaled - nearest) <= scaled * 0x1p-40) || nearest / scaleOfPlaces != magnitude)
        return nullptr;
    const uint64_t m = uint64_t(nearest);
    if (value < 0)
        *out++ = '-';
    out = std::to_chars(out, out + 8, uint32_t(m / 100000000)).ptr;
    *out = '.';
    const uint64_t fraction = eightDigitValues(uint32_t(m % 100000000));
    putEightDigits(out + 1, fraction);
    return out + 9 - trailingZeroDigits(fraction);
}

// The count digits of n, leading zeros kept, ending at digits + 24.
inline void putDigits(char* digits, uint64_t n, int count)
{
    putEightDigits(digits + 16, eightDigitValues(uint32_t(n % 100000000)));
    if (count <= 8)
        return;
    const uint64_t high = n / 100000000;
    putEightDigits(digits + 8, eightDigitValues(uint32_t(high % 100000000)));
    digits[7] = char('0' + high / 100000000);
}

// The shortest digits of a finite nonzero value in std::to_chars' choice of
// form: fixed unless the exponent form is shorter. The digits are laid out
// with copies of 16 bytes, so it writes up to 26 bytes of room.
char* writeShortest(char* out, double value)
{
    const Decimal decimal = shortestDecimal(value);
    const int count = digitCount(decimal.significand);
    const int pointExponent = decimal.exponent + count - 1; // of d.ddd
    const int magnitude = pointExponent < 0 ? -pointExponent : pointExponent;
    const int exponentLength = (count > 1 ? count + 1 : count) + (magnitude >= 100 ? 5 : 4);
    int fixedLength;
    if (decimal.exponent >= 0)
        fixedLength = count + decimal.exponent;
    else if (-decimal.exponent < count)
        fixedLength = count + 1;
    else
        fixedLength = 2 - decimal.exponent;
    const bool fixed = fixedLength <= exponentLength;
    // Whole numbers from 2^53 on: in fixed form std::to_chars writes the exact
    // value rather than the shortest digits and zeros.
    if (fixed && decimal.exponent >= 0)
        return std::to_chars(out, out + doubleRoom, value).ptr;

    char room[48] = {};
    putDigits(room, decimal.significand, count);
    const char* digits = room + 24 - count;
    if (value < 0)
        *out++ = '-';
    if (fixed && -decimal.exponent < count)
    {
        const int whole = count + decimal.exponent;
        std::memcpy(out, digits, 16);
        out[whole] = '.';
        std::memcpy(out + whole + 1, digits + whole, count - whole <= 8 ? 8 : 16);
        return out + count + 1;
    }
    if (fixed)
    {
        // "0.000ddd": at most three zeros after the point, or the other form is shorter.
        const int zeros = -decimal.exponent - count;
        std::memcpy(out, "0.000", 5);
        out += 2 + zeros;
        std::memcpy(out, digits, 16);
        out[16] = digits[16];
        return out + count;
    }
    out[0] = digits[0];
    if (count > 1)
    {
        out[1] = '.';
        std::memcpy(out + 2, digits + 1, 16);
        out += count + 1;
    }
    else
        ++out;
    out[0] = 'e';
    out[1] = pointExponent < 0 ? '-' : '+';
    if (magnitude >= 100)
    {
        out[2] = char('0' + magnitude / 100);
        putPair(out + 3, uint32_t(magnitude % 100));
        return out + 5;
    }
    putPair(out + 2, uint32_t(magnitude));
    return out + 4;
}
} // namespace

char* writeDouble(char* out, double value)
{
    // Whole numbers read as integers (not 1e+05), and are quicker to write.
    if (std::fabs(value) < 9007199254740992.0)
    {
        const int64_t whole = int64_t(value);
        if (double(whole) == value)
        {
            if (whole == 0 && std::signbit(value))
                *out++ = '-';
            return std::to_chars(out, out + doubleRoom, whole).ptr;
        }
        if (char* end = writeShortDecimal(out, value))
            return end;
        return writeShortest(out, value);
    }
    if (std::isnan(value))
        return static_cast<char*>(std::memcpy(out, "NaN", 3)) + 3;
    if (std::isinf(value))
    {
        if (value < 0)
            *out++ = '-';
        return static_cast<char*>(std::memcpy(out, "Infinity", 8)) + 8;
    }
    return writeShortest(out, value);
}
