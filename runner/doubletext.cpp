#include "doubletext.h"

#include "decimaldigits.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>

namespace
{
using namespace DecimalDigits;

struct Decimal
{
    uint64_t significand; // at most 17 digits, without trailing zeros
    int exponent;
};

// fmt's Dragonbox finds the shortest decimal that reads back to a double about
// three times faster than libstdc++'s std::to_chars; fmt lays it out in its own
// way, unlike std::to_chars, so only its (significand, exponent) step is used.
// That step is in fmt's internal namespace: keep it here. fmt is used from its
// headers alone, so that the step is compiled here, without a call into libfmt.
inline Decimal shortestDecimal(double value)
{
    const auto decimal = fmt::detail::dragonbox::to_decimal(value);
    return {decimal.significand, decimal.exponent};
}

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
            words[t] = wordOf<uint64_t>(bytes);
        }
    }
};
constexpr PlacesTexts placesTexts;

// Rounds a nonnegative double below 2^51 to the nearest integer (ties to even).
inline double nearestInteger(double value)
{
    return (value + 6755399441055744.0) - 6755399441055744.0;
}

// A decimal of at most 15 significant digits is the only one of that many digits
// that reads back to its double, so when m / 10^k reads back to the value (m and
// 10^k exact, their quotient correctly rounded as the reading is) and |m| < 10^15,
// m * 10^-k without its trailing zeros is the value's shortest text; from 0.001 on
// its fixed form is never longer than the exponent form. Below 10^7 every decimal
// of up to 8 places is found so, at k = 3 (as most short decimals are: prices,
// measures) or else k = 8, at a fraction of the general method's cost. The whole
// part of m / 10^k is the value's, as no double lies between the value and a whole
// number: it is taken from the value, beside the scaling. The value is not whole.
inline char* writeShortDecimal(char* out, double value)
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
        out = putBelowBillion(out + std::signbit(value), whole);
        const uint64_t places = placesTexts.words[m - uint64_t(whole) * 1000];
        std::memcpy(out, &places, 8);
        return out + lastByte(places);
    }
    const double hundredMillionths = nearestInteger(magnitude * 1e8);
    if (hundredMillionths / 1e8 != magnitude)
        return nullptr;
    // 4 to 8 places, as up to 3 were found above.
    const uint64_t digits = eightDigitValues(uint32_t(uint64_t(int64_t(hundredMillionths)) - uint64_t(whole) * 100000000));
    *out = '-';
    out = putBelowBillion(out + std::signbit(value), whole);
    *out = '.';
    putEightDigits(out + 1, digits);
    return out + 9 - trailingZeroDigits(digits);
}

// The shortest digits of a finite nonzero value in std::to_chars' choice of
// form: fixed unless the exponent form is shorter. It writes up to 26 bytes.
char* writeShortest(char* out, double value)
{
    const Decimal decimal = shortestDecimal(value);
    const int count = significandDigits(decimal.significand);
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

    // No branch on the sign, which is as likely as not in some data.
    *out = '-';
    out += std::signbit(value);
    if (fixed && -decimal.exponent < count)
    {
        // The value has places, so it is below 2^52, and its whole part is the
        // decimal's: no double lies between the two and a whole number.
        const int places = -decimal.exponent;
        const uint64_t whole = uint64_t(std::fabs(value));
        out = putWholeNumber(out, whole);
        *out = '.';
        putDigits(out + 1, decimal.significand - whole * powersOfTen[places], places);
        return out + 1 + places;
    }
    if (fixed)
    {
        // "0.000ddd": at most three zeros after the point, or the other form is shorter.
        const int zeros = -decimal.exponent - count;
        std::memcpy(out, "0.000", 5);
        out += 2 + zeros;
        putDigits(out, decimal.significand, count);
        return out + count;
    }
    // d.ddd from 17 digits (the last of them zeros past the text's end).
    const uint64_t digits = decimal.significand * powersOfTen[17 - count];
    const uint64_t high = digits / 100000000;
    out[0] = char('0' + high / 100000000);
    out[1] = '.';
    putEightDigits(out + 2, eightDigitValues(uint32_t(high % 100000000)));
    putEightDigits(out + 10, eightDigitValues(uint32_t(digits % 100000000)));
    out += count > 1 ? count + 1 : 1;
    out[0] = 'e';
    out[1] = pointExponent < 0 ? '-' : '+';
    // A third digit from 100 on, without a branch on it.
    const int hundreds = magnitude / 100;
    out[2] = char('0' + hundreds);
    out += hundreds > 0;
    putPair(out + 2, uint32_t(magnitude % 100));
    return out + 4;
}
} // namespace

char* writeNotWholeDouble(char* out, double value, bool quoteNotFinite)
{
    if (std::fabs(value) < 9007199254740992.0)
    {
        if (char* end = writeShortDecimal(out, value))
            return end;
        return writeShortest(out, value);
    }
    if (std::isfinite(value))
        return writeShortest(out, value);
    if (quoteNotFinite)
        *out++ = '"';
    if (std::isnan(value))
        out = static_cast<char*>(std::memcpy(out, "NaN", 3)) + 3;
    else
    {
        if (value < 0)
            *out++ = '-';
        out = static_cast<char*>(std::memcpy(out, "Infinity", 8)) + 8;
    }
    if (quoteNotFinite)
        *out++ = '"';
    return out;
}
