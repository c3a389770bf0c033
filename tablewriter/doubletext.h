#pragma once

// The text of a Float cell, written straight into room the caller has made.

#include "decimaldigits.h"
#include "shortdecimal.h"

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Room writeDouble needs: it may write past the text's end within it.
constexpr size_t doubleRoom = 32;

// A whole number of magnitude below 2^53 as an integer ("100000"; negative zero
// is "-0"); "NaN", "Infinity" and "-Infinity"; any other value exactly as
// std::to_chars(first, last, value) writes it: the shortest digits that read
// back to the same double, in fixed form ("0.00015", "123.456") unless the
// exponent form is shorter ("1e+16", "1e-05", "1.2345e-07"). Returns the end.
// With quoteNotFinite, as JSON has them: "\"NaN\"", "\"Infinity\"" and "\"-Infinity\"".
inline char* writeDouble(char* out, double value, bool quoteNotFinite = false);

// writeDouble of a value that is not a whole number of magnitude below 2^53.
char* writeNotWholeDouble(char* out, double value, bool quoteNotFinite = false);
// writeNotWholeDouble of a value that ShortDecimal::write leaves.
char* writeLongerDouble(char* out, double value, bool quoteNotFinite);
// writeNotWholeDouble with its short decimals written inline, for the loops
// that write most of them.
inline char* writeNotWholeDoubleInline(char* out, double value, bool quoteNotFinite)
{
    if (char* end = ShortDecimal::write(out, value))
        return end;
    return writeLongerDouble(out, value, quoteNotFinite);
}

// writeDouble of the double with these bits, inline while it is a whole number
// below 2^53 or zero; any other value goes to notWhole(out, bits), which returns
// the end: there the caller may tell apart bits of its own, such as a missing cell's.
// Always inline, as the formatters' loops need it to be, whatever else they write.
template <typename NotWhole>
Q_ALWAYS_INLINE char* writeDoubleBits(char* out, uint64_t bits, NotWhole notWhole)
{
    // Whole numbers read as integers (not 1e+05), and are quicker to write:
    // inline, since a table of numbers holds mostly them. Told from the bits,
    // without the latency of converting to an integer and back.
    const uint64_t sign = bits >> 63;
    // Of |value| in [2^0, 2^53): the places of its significand below the point.
    const uint64_t places = 1075 - ((bits >> 52) & 0x7FF);
    if (places <= 52)
    {
        const uint64_t significand = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
        if ((significand & ((uint64_t(1) << places) - 1)) == 0)
        {
            *out = '-';
            return DecimalDigits::putWholeNumber(out + sign, significand >> places);
        }
    }
    else if ((bits << 1) == 0)
    {
        *out = '-';
        out[sign] = '0';
        return out + sign + 1;
    }
    return notWhole(out, bits);
}

inline char* writeDouble(char* out, double value, bool quoteNotFinite)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return writeDoubleBits(out, bits, [value, quoteNotFinite](char* at, uint64_t) {
        return writeNotWholeDouble(at, value, quoteNotFinite);
    });
}
