#pragma once

// The text of a double that is a short decimal, as most measures and prices
// are: found and written at a fraction of the cost of the shortest digits in
// general, and inline, since a table of such numbers holds them by the million.

#include "decimaldigits.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ShortDecimal
{
// Each thousandths t from 1 to 999 as the places of a decimal, ".ddd" without
// its trailing zeros, in a word as stored with its length in the last byte.
struct PlacesTexts
{
    uint64_t words[1000] = {};
    constexpr PlacesTexts()
    {
        for (int t = 1; t < 1000; ++t)
        {
            uint8_t bytes[8] = {'.', uint8_t('0' + t / 100), uint8_t('0' + t / 10 % 10), uint8_t('0' + t % 10)};
            int length = 4;
            while (bytes[length - 1] == '0')
                bytes[--length] = 0;
            bytes[7] = uint8_t(length);
            words[t] = DecimalDigits::wordOf<uint64_t>(bytes);
        }
    }
};
inline constexpr PlacesTexts placesTexts;

// Rounds a nonnegative double below 2^51 to the nearest integer (ties to even).
inline double nearestInteger(double value)
{
    return (value + 6755399441055744.0) - 6755399441055744.0;
}

// The text of a value that is not whole, as std::to_chars writes it, when it
// is a decimal of up to 8 places from 0.001 to below 10^7, returning its end;
// else null, having written nothing. It writes up to 17 bytes.
//
// A decimal of at most 15 significant digits is the only one of that many digits
// that reads back to its double, so when m / 10^k reads back to the value (m and
// 10^k exact, their quotient correctly rounded as the reading is) and |m| < 10^15,
// m * 10^-k without its trailing zeros is the value's shortest text; from 0.001 on
// its fixed form is never longer than the exponent form. Below 10^7 every decimal
// of up to 8 places is found so, at k = 3 (as most short decimals are: prices,
// measures) or else k = 8, at a fraction of the general method's cost. The whole
// part of m / 10^k is the value's, as no double lies between the value and a whole
// number: it is taken from the value, beside the scaling. The value is not whole.
inline char* write(char* out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0.001 && magnitude < 1e7))
        return nullptr;
    const uint32_t whole = uint32_t(magnitude);
    const double thousandths = nearestInteger(magnitude * 1e3);
    if (thousandths / 1e3 == magnitude)
    {
        const uint64_t m = uint64_t(int64_t(thousandths));
        *out = '-';
        out = DecimalDigits::putBelowBillion(out + std::signbit(value), whole);
        const uint64_t places = placesTexts.words[m - uint64_t(whole) * 1000];
        std::memcpy(out, &places, 8);
        return out + DecimalDigits::lastByte(places);
    }
    const double hundredMillionths = nearestInteger(magnitude * 1e8);
    if (hundredMillionths / 1e8 != magnitude)
        return nullptr;
    // 4 to 8 places, as up to 3 were found above.
    const uint32_t places = uint32_t(uint64_t(int64_t(hundredMillionths)) - uint64_t(whole) * 100000000);
    const uint64_t digits = DecimalDigits::eightDigitValues(places);
    *out = '-';
    out = DecimalDigits::putBelowBillion(out + std::signbit(value), whole);
    *out = '.';
    DecimalDigits::putEightDigits(out + 1, digits);
    return out + 9 - DecimalDigits::trailingZeroDigits(digits);
}
} // namespace ShortDecimal
