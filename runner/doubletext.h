#pragma once

// The text of a Float cell, written straight into room the caller has made.

#include <cstddef>

// Room writeDouble needs: it may write past the text's end within it.
constexpr size_t doubleRoom = 32;

// A whole number of magnitude below 2^53 as an integer ("100000"; negative zero
// is "-0"); "NaN", "Infinity" and "-Infinity"; any other value exactly as
// std::to_chars(first, last, value) writes it: the shortest digits that read
// back to the same double, in fixed form ("0.00015", "123.456") unless the
// exponent form is shorter ("1e+16", "1e-05", "1.2345e-07"). Returns the end.
char* writeDouble(char* out, double value);
