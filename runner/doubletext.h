#pragma once

// The text of a Float cell, written straight into room the caller has made.

#include "decimaldigits.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// Room writeDouble needs: it may write past the text's end within it.
constexpr size_t doubleRoom = 32;

// A whole number of magnitude below 2^53 as an integer ("100000"; negative zero
// is "-0"); "NaN", "Infinity" and "-Infinity"; any other value exactly as
// std::to_chars(first, last, value) writes it: the shortest digits that read
// back to the same double, in fixed form ("0.00015", "123.456") unless the
// exponent form is shorter ("1e+16", "1e-05", "1.2345e-07"). Returns the end.
inline char* writeDouble(char* out, double value);

// writeDouble of a value that is not a whole number of magnitude below 2^53.
char* writeNotWholeDouble(char* out, double value);

inline char* writeDouble(char* out, double value)
{
    // Whole numbers read as integers (not 1e+05), and are quicker to write:
    // inline, since a table of numbers holds mostly them.
    if (std::fabs(value) < 9007199254740992.0)
    {
        const int64_t whole = int64_t(value);
        if (double(whole) == value)
        {
            if (std::signbit(value))
                *out++ = '-';
            return DecimalDigits::putWholeNumber(out, uint64_t(whole < 0 ? -whole : whole));
        }
    }
    return writeNotWholeDouble(out, value);
}
