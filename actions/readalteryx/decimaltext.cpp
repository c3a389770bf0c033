/*
 * Turns decimal text into a double without using the locale or the heap. parseDecimalText gathers
 * the digits before and after the point into one whole number, counts the fraction digits, and
 * shifts the decimal point only at the end. Without an exponent that is one division by a table
 * entry; with one, scaled combines the exponent and the fraction digits into a single power of
 * ten. Text that starts with neither a digit nor a point goes to readWord, and noNumber supplies
 * the failure result.
 */
#include "decimaltext.h"

#include <cstdint>
#include <cstring>

namespace
{
// The nearest double to each power of ten that a double can hold.
const double powersOfTen[309] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
    1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29,
    1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39,
    1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47, 1e48, 1e49,
    1e50, 1e51, 1e52, 1e53, 1e54, 1e55, 1e56, 1e57, 1e58, 1e59,
    1e60, 1e61, 1e62, 1e63, 1e64, 1e65, 1e66, 1e67, 1e68, 1e69,
    1e70, 1e71, 1e72, 1e73, 1e74, 1e75, 1e76, 1e77, 1e78, 1e79,
    1e80, 1e81, 1e82, 1e83, 1e84, 1e85, 1e86, 1e87, 1e88, 1e89,
    1e90, 1e91, 1e92, 1e93, 1e94, 1e95, 1e96, 1e97, 1e98, 1e99,
    1e100, 1e101, 1e102, 1e103, 1e104, 1e105, 1e106, 1e107, 1e108, 1e109,
    1e110, 1e111, 1e112, 1e113, 1e114, 1e115, 1e116, 1e117, 1e118, 1e119,
    1e120, 1e121, 1e122, 1e123, 1e124, 1e125, 1e126, 1e127, 1e128, 1e129,
    1e130, 1e131, 1e132, 1e133, 1e134, 1e135, 1e136, 1e137, 1e138, 1e139,
    1e140, 1e141, 1e142, 1e143, 1e144, 1e145, 1e146, 1e147, 1e148, 1e149,
    1e150, 1e151, 1e152, 1e153, 1e154, 1e155, 1e156, 1e157, 1e158, 1e159,
    1e160, 1e161, 1e162, 1e163, 1e164, 1e165, 1e166, 1e167, 1e168, 1e169,
    1e170, 1e171, 1e172, 1e173, 1e174, 1e175, 1e176, 1e177, 1e178, 1e179,
    1e180, 1e181, 1e182, 1e183, 1e184, 1e185, 1e186, 1e187, 1e188, 1e189,
    1e190, 1e191, 1e192, 1e193, 1e194, 1e195, 1e196, 1e197, 1e198, 1e199,
    1e200, 1e201, 1e202, 1e203, 1e204, 1e205, 1e206, 1e207, 1e208, 1e209,
    1e210, 1e211, 1e212, 1e213, 1e214, 1e215, 1e216, 1e217, 1e218, 1e219,
    1e220, 1e221, 1e222, 1e223, 1e224, 1e225, 1e226, 1e227, 1e228, 1e229,
    1e230, 1e231, 1e232, 1e233, 1e234, 1e235, 1e236, 1e237, 1e238, 1e239,
    1e240, 1e241, 1e242, 1e243, 1e244, 1e245, 1e246, 1e247, 1e248, 1e249,
    1e250, 1e251, 1e252, 1e253, 1e254, 1e255, 1e256, 1e257, 1e258, 1e259,
    1e260, 1e261, 1e262, 1e263, 1e264, 1e265, 1e266, 1e267, 1e268, 1e269,
    1e270, 1e271, 1e272, 1e273, 1e274, 1e275, 1e276, 1e277, 1e278, 1e279,
    1e280, 1e281, 1e282, 1e283, 1e284, 1e285, 1e286, 1e287, 1e288, 1e289,
    1e290, 1e291, 1e292, 1e293, 1e294, 1e295, 1e296, 1e297, 1e298, 1e299,
    1e300, 1e301, 1e302, 1e303, 1e304, 1e305, 1e306, 1e307, 1e308,
};

// The second divisor for powers beyond the table: dividing by 1e320 becomes a division by 1e12 and
// then by 1e308.
const double hugeDivisor = 1e308;

double fromBits(std::uint64_t bits)
{
    // Copying the bytes is the defined way to reinterpret them; reading through a cast pointer
    // would break the aliasing rules.
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const std::uint64_t noNumberBits = 0x41EFFFFFFFE00000ull;     // 4294967295.0
const std::uint64_t negativeNanBits = 0xFFF8000000000000ull;
const std::uint64_t infinityBits = 0x7FF0000000000000ull;
const std::uint64_t largestBits = 0x7FEFFFFFFFFFFFFFull;
const std::uint64_t barelyNormalBits = 0x0010000000000001ull; // one unit above the smallest normal

inline bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Changes ASCII letters only, so the locale has no influence and other bytes pass unchanged.
inline unsigned char lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

double noNumber(bool* ok)
{
    *ok = false;
    return fromBits(noNumberBits);
}

double scaled(double v, double sign, bool negativeExponent, int exponent, int fractionDigits)
{
    if (negativeExponent)
    {
        // Both shifts go the same way: 12.5e-3 arrives as v 125 with one fraction digit, so e is 4
        // and the result 125 / 10000 = 0.0125.
        const int e = exponent + fractionDigits;
        if (e <= 308)
            return v / powersOfTen[e];
        // The index runs from 1 to 16 here. Dividing in two steps reaches results below the normal
        // range, which no single table entry could.
        if (e <= 324)
            return (v / powersOfTen[e - 308]) / hugeDivisor;
        // The digits play no part in this result; only the sign is kept.
        return fromBits(barelyNormalBits) * sign;
    }
    // The shifts oppose each other: 1.25e1 arrives as v 125 with two fraction digits, so e is -1
    // and the result 125 / 10 = 12.5.
    const int e = exponent - fractionDigits;
    // Past the end of the table the result is the largest finite double, not infinity.
    if (e > 308)
        return fromBits(largestBits) * sign;
    if (e >= 0)
        return v * powersOfTen[e];
    if (e >= -308)
        return v / powersOfTen[-e];
    if (e >= -324)
        return (v / powersOfTen[-e - 308]) / hugeDivisor;
    return fromBits(barelyNormalBits) * sign;
}

// The words nan and inf; p is the first character after the sign.
double readWord(const unsigned char* p, double sign, bool* ok)
{
    // Tested from left to right, so the check stops at the terminator and reads nothing behind it.
    if (p[0] == 0 || p[1] == 0 || p[2] == 0)
        return noNumber(ok);
    // Only three characters count: "Infinity" is read as inf.
    const unsigned char a = lower(p[0]), b = lower(p[1]), c = lower(p[2]);
    if (a == 'n' && b == 'a' && c == 'n')
    {
        *ok = true;
        // The sign is ignored for nan, whereas inf takes it.
        return fromBits(negativeNanBits);
    }
    if (a == 'i' && b == 'n' && c == 'f')
    {
        *ok = true;
        return fromBits(infinityBits) * sign;
    }
    return noNumber(ok);
}
} // namespace

double parseDecimalText(const char* text, bool* ok)
{
    // Unsigned, so that bytes above 127 do not become negative in the comparisons.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;

    double sign = 1.0;
    if (*p == '+')
        ++p;
    else if (*p == '-')
    {
        sign = -1.0;
        ++p;
    }

    // Tells "." without digits, which is no number, from ".5" and "5.", which are.
    bool seenDigit = false;
    double value = 0.0;
    long long fractionDigits = 0;
    if (isDigit(*p))
    {
        seenDigit = true;
        // Gathered in a double, so a long row of digits loses precision beyond 2^53 but does not
        // wrap around as an integer would.
        value = *p++ - '0';
        while (isDigit(*p))
            value = value * 10.0 + (*p++ - '0');
    }
    else if (*p != '.')
        return readWord(p, sign, ok);

    if (*p == '.')
    {
        ++p;
        while (isDigit(*p))
        {
            seenDigit = true;
            value = value * 10.0 + (*p++ - '0');
            ++fractionDigits;
        }
        if (!seenDigit)
            return noNumber(ok);
    }
    *ok = true;

    // Further fraction digits have entered the value but no longer scale it.
    const int digits = fractionDigits > 308 ? 308 : int(fractionDigits);
    const double v = value * sign;
    // Whatever else follows the digits is ignored. "1.25" ends here as 125 / 100.
    if (*p != 'e' && *p != 'E')
        return v / powersOfTen[digits];

    // An "e" without digits after it leaves the exponent at 0, so "5e" gives 5.
    ++p;
    bool negativeExponent = false;
    if (*p == '-')
    {
        negativeExponent = true;
        ++p;
    }
    else if (*p == '+')
        ++p;
    // Leading zeros must not use up the three digits read below: 1e0005 still has the exponent 5.
    while (*p == '0')
        ++p;
    int exponent = 0;
    // Three digits keep the exponent at 999 or less, so the sums in scaled stay far inside an int.
    for (int i = 0; i < 3 && isDigit(*p); ++i)
        exponent = exponent * 10 + (*p++ - '0');
    return scaled(v, sign, negativeExponent, exponent, digits);
}
