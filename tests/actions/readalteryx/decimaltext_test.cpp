/*
 * Checks parseDecimalText() on the exact bits of its results, because comparing doubles would take
 * 0 and -0 for equal and could not match a NaN. Most cases sit in tables of text, expected value
 * and ok flag; the tests after the first cover NaN words, fixed bit patterns, very long digit
 * strings and texts at the very end of their memory. Expected values are often written as the
 * multiplications and divisions that lead to them, since another order of operations could round
 * differently.
 */
#include "actions/readalteryx/decimaltext.h"
#include "tests/support/doublebits.h"

#include <QByteArray>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace
{
struct DecimalCase
{
    const char* text;
    double expected;
    bool ok;
};

// 2^32 - 1, the result that goes with ok = false. The value alone does not tell a failure from a
// text that really says 4294967295; the flag does.
const double noNumber = 4294967295.0;
const double largest = std::numeric_limits<double>::max();
// One step above the smallest normal double. Texts whose exponent is too small give this, with
// their sign, instead of zero.
const double barelyNormal = fromBits(0x0010000000000001ull);
const double inf = std::numeric_limits<double>::infinity();

// The scaling shows in the expected values: 1e-320 divides by 1e12 and then by 1e308, as 1e320 is
// no double. An exponent beyond the range gives the largest finite double (1e309), but one within
// it can still overflow in the product: 10e308 gives infinity. Of an exponent's digits three count
// after leading zeros, so 1e1234 is read as 1e123.
const DecimalCase decimalCases[] = {
    {"  -12.5e1", -125.0, true},
    {"0.1", 1.0 / 10.0, true},
    {"1.23", 123.0 / 100.0, true},
    {"1.", 1.0, true},
    {".5", 0.5, true},
    {"+7", 7.0, true},
    {"\t\r\n42", 42.0, true},
    {"12abc", 12.0, true},
    {"  12.50", 12.5, true},
    {"1,5", 1.0, true}, // the comma is no decimal point
    {".", noNumber, false},
    {"", noNumber, false},
    {"-", noNumber, false},
    {"- 1", noNumber, false}, // no blank after the sign
    {"abc", noNumber, false},
    {"na", noNumber, false},
    {"-.", noNumber, false},
    {"inf", inf, true},
    {"-Inf", -inf, true},
    {"-infinity", -inf, true},
    {"1e309", largest, true},
    {"-1e309", -largest, true},
    {"10e308", inf, true},
    {"1e-320", (1.0 / 1e12) / 1e308, true},
    {"1e-325", barelyNormal, true},
    {"-1e-325", -barelyNormal, true},
    {"1e0400", largest, true},  // leading zeros skipped: exponent 400
    {"1e4000", largest, true},  // at most three digits: 400
    {"1e1234", 1e123, true},
    {"5e", 5.0, true},
    {"2.5E+2", 250.0, true},
    {"123e-2", 1.23, true},
    {"0.0000001e-310", (1.0 / 1e9) / 1e308, true}, // 7 + 310 = 317: two divisions
    {"0.5e-330", barelyNormal, true},              // 1 + 330 > 324
    {"1.5e-309", (15.0 / 1e2) / 1e308, true},      // 309 + 1 = 310: two divisions
};
} // namespace

TEST(DecimalText, ParsesTheTable)
{
    for (const DecimalCase& c : decimalCases)
    {
        // Starts as the opposite of what is expected, so a parse that never sets the flag fails
        // too.
        bool ok = !c.ok;
        const double v = parseDecimalText(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(bitsOf(v), bitsOf(c.expected)) << c.text << " gave " << v;
    }
}

TEST(DecimalText, NanWordsGiveTheNegativeQuietNan)
{
    // Sign, letter case and trailing characters make no difference: even "+nAn" gives the pattern
    // with the sign bit set.
    for (const char* text : {"NaN", "nan", "-NaN", "+nAn", "nanx"})
    {
        bool ok = false;
        EXPECT_EQ(bitsOf(parseDecimalText(text, &ok)), 0xFFF8000000000000ull) << text;
        EXPECT_TRUE(ok) << text;
    }
}

TEST(DecimalText, FixedResultsHaveTheirBitPatterns)
{
    bool ok = true;
    // The same results as in the table, here as literal bits, so that a mistake in the constants
    // above cannot hide one in the parser.
    EXPECT_EQ(bitsOf(parseDecimalText("x", &ok)), 0x41EFFFFFFFE00000ull);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bitsOf(parseDecimalText("1e999", &ok)), 0x7FEFFFFFFFFFFFFFull);
    EXPECT_EQ(bitsOf(parseDecimalText("1e-999", &ok)), 0x0010000000000001ull);
    EXPECT_EQ(bitsOf(parseDecimalText("inf", &ok)), 0x7FF0000000000000ull);
}

TEST(DecimalText, FractionDigitsBeyond308ScaleByP308Only)
{
    // 400 fraction digits: every digit enters the value, the divisor stays 1e308.
    QByteArray text = "0." + QByteArray(399, '0') + "1";
    // The mantissa comes to 1 after 400 fraction digits, and dividing by 1e308 gives 1e-308, not
    // the zero that 1e-400 would round to.
    bool ok = false;
    EXPECT_EQ(bitsOf(parseDecimalText(text.constData(), &ok)), bitsOf(1.0 / 1e308));
    EXPECT_TRUE(ok);
    // Mantissa digits are accumulated in a double, not rounded as a whole.
    text = "1" + QByteArray(22, '0');
    // Built as the digits are taken in: 1, then times 10 for each of the 22 zeros.
    double accumulated = 1.0;
    for (int i = 0; i < 22; ++i)
        accumulated = accumulated * 10.0;
    EXPECT_EQ(bitsOf(parseDecimalText(text.constData(), &ok)), bitsOf(accumulated));
}

TEST(DecimalText, NeverReadsPastTheTerminator)
{
    // Each text sits at the very end of its own allocation, so that a read past
    // its zero byte leaves the allocation (AddressSanitizer builds stop there).
    const DecimalCase shortCases[] = {
        {"", noNumber, false},  {"n", noNumber, false}, {"na", noNumber, false}, {"-", noNumber, false},
        {"1e", 1.0, true},      {"1e-", 1.0, true},     {".", noNumber, false},  {"1.", 1.0, true},
        {"+i", noNumber, false}, {"1e00", 1.0, true},   {"in", noNumber, false},
    };
    // Many of these stop where a longer form could go on. A cut word such as "na" or "in" is no
    // number, while "1e" and "1e-" keep the 1 and drop the unfinished exponent.
    for (const DecimalCase& c : shortCases)
    {
        // Counts the zero byte, so "1e-" gets exactly 4 bytes and nothing after them.
        const size_t n = std::strlen(c.text) + 1;
        std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), c.text, n);
        bool ok = !c.ok;
        EXPECT_EQ(bitsOf(parseDecimalText(exact.get(), &ok)), bitsOf(c.expected)) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}
