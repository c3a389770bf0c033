#pragma once

// Reads the decimal number at the start of a zero-terminated 8-bit text, as a
// FixedDecimal field holds it: leading blanks, tabs, CR and LF skipped, an optional
// sign, digits with "." as the only decimal point, an optional exponent, or the
// words nan and inf in any case. Locale-free, allocation-free, stateless; never
// reads past the terminator and ignores what follows the number.
//
// *ok is always written: true when a number (or nan/inf) was recognised. Without a
// number the result is 4294967295.0 with *ok false. Exponents beyond the double
// range give the largest finite double or 2.2250738585072019e-308, with the sign.
double parseDecimalText(const char* text, bool* ok);
