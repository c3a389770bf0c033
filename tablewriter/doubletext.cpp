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

// fmt's Dragonbox finds the shortest decimal that reads back to a double more
// quickly than libstdc++'s std::to_chars (bench/runner/double_text_bench); fmt
// lays it out in its own way, unlike std::to_chars, so only its (significand,
// exponent) step is used.
// That step is in fmt's internal namespace: keep it here. fmt is used from its
// headers alone, so that the step is compiled here, without a call into libfmt.
inline Decimal shortestDecimal(double value)
{
    const auto decimal = fmt::detail::dragonbox::to_decimal(value);
    return {decimal.significand, decimal.exponent};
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
    return writeNotWholeDoubleInline(out, value, quoteNotFinite);
}

char* writeLongerDouble(char* out, double value, bool quoteNotFinite)
{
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
