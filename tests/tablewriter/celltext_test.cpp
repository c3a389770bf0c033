// The texts of single cell values: numbers, and UTF-16 text in each format's escaping,
// against a table and against the QString and std::to_chars forms they replace.
#include "tablewriter/celltext.h"
#include "tests/support/doublebits.h"
#include "referencetext.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>

namespace
{
std::string doubleText(double value)
{
    char room[doubleRoom];
    return std::string(room, writeDouble(room, value));
}

QByteArray unitBytes(const QVector<ushort>& units)
{
    QByteArray bytes;
    for (const ushort u : units)
        bytes.append(char(u & 0xFF)).append(char(u >> 8));
    return bytes;
}

std::string textOf(TableFormat format, const QVector<ushort>& units)
{
    const QByteArray bytes = unitBytes(units);
    std::string room(textRoom(size_t(units.size())), '\0');
    const uchar* in = reinterpret_cast<const uchar*>(bytes.constData());
    char* end = nullptr;
    switch (format)
    {
    case TableFormat::Csv: end = writeCsvText(&room[0], in, size_t(units.size())); break;
    case TableFormat::Tsv: end = writeTsvText(&room[0], in, size_t(units.size())); break;
    case TableFormat::Jsonl:
    case TableFormat::GeoJson: end = writeJsonText(&room[0], in, size_t(units.size())); break;
    }
    EXPECT_LE(size_t(end - room.data()), room.size());
    return std::string(room.data(), end);
}

QVector<ushort> unitsOf(const QString& text)
{
    QVector<ushort> units;
    for (const QChar c : text)
        units.append(c.unicode());
    return units;
}

const TableFormat formats[] = {TableFormat::Csv, TableFormat::Tsv, TableFormat::Jsonl};
} // namespace

TEST(DoubleText, Table)
{
    const double maxSafe = 9007199254740991.0; // 2^53 - 1
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {100000.0, "100000"},
        {0.0, "0"},
        {-0.0, "-0"},
        {-7.0, "-7"},
        {1.0, "1"}, // whole numbers told from the bits: every place past the point
        {-1.0, "-1"},
        {1.5, "1.5"},
        {0.75, "0.75"},
        {4503599627370496.0, "4503599627370496"}, // 2^52: no place past the point
        {-4503599627370497.0, "-4503599627370497"},
        {1e15, "1000000000000000"},
        {maxSafe, "9007199254740991"},
        {-maxSafe, "-9007199254740991"},
        {9007199254740992.0, "9007199254740992"}, // 2^53: shortest form again
        {1e20, "1e+20"},
        {-1e22, "-1e+22"},
        {0.5, "0.5"},
        {0.125, "0.125"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {0.01, "0.01"},
        {0.001, "0.001"},
        {0.0001, "1e-04"}, // the exponent form is shorter
        {0.00001, "1e-05"},
        {1e-7, "1e-07"},
        {123.456, "123.456"},
        {0.501, "0.501"},
        {1999.999, "1999.999"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789.12345679, "123456789.12345679"},
        {4503599627370495.5, "4503599627370495.5"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {fromBits(0xFFF0000000000001ull), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doubleText(c.value), c.text) << c.text;
}

// Where the fixed and exponent forms swap (the shorter wins, fixed on a tie),
// where whole numbers from 2^53 on are written exactly, where the short-decimal
// path ends, and where the digits round.
TEST(DoubleText, FormBoundaries)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.001, "0.001"},             // 5 characters either way
        {0.0001, "1e-04"},            // exponent form shorter
        {0.00015, "0.00015"},         // 7 either way
        {0.000015, "1.5e-05"},        // exponent form shorter
        {-0.00015, "-0.00015"},       //
        {-0.000015, "-1.5e-05"},      //
        {0.00012345, "0.00012345"},   // 10 either way
        {0.000012345, "1.2345e-05"},  //
        {999.0, "999"},               // whole numbers in groups of three digits
        {1000.0, "1000"},             //
        {-100100.0, "-100100"},       //
        {999999.0, "999999"},         //
        {1000000.0, "1000000"},       //
        {10203040.0, "10203040"},     //
        {999999999.0, "999999999"},   //
        {1000000000.0, "1000000000"}, //
        {-1000000001.0, "-1000000001"},
        {123456789012345.0, "123456789012345"},
        {0.999, "0.999"},             // 3 places: the short-decimal path's first step
        {-9999999.999, "-9999999.999"},
        {1000.01, "1000.01"},         //
        {0.0015, "0.0015"},           // 4 places: its second
        {2.0001, "2.0001"},           //
        {0.00099999, "0.00099999"},   // below the short-decimal range
        {0.12345678, "0.12345678"},   // 8 places: the short-decimal path's last
        {0.123456789, "0.123456789"}, // 9 places: the general path
        {9999999.99999999, "9999999.99999999"},
        {1234567.00000001, "1234567.00000001"},
        {10000000.5, "10000000.5"},   // above the short-decimal range
        {123456.7890123, "123456.7890123"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {9007199254740994.0, "9007199254740994"},           // 2^53 + 2: fixed is shorter
        {123456789012345680.0, "123456789012345680"},       // fixed, the exact value
        {12345678901234567168.0, "12345678901234567168"},   // fixed, not ...567000
        {9223372036854775808.0, "9223372036854775808"},     // 2^63
        {18446744073709551616.0, "18446744073709551616"},   // 2^64
        {1.2345678901234567e21, "1234567890123456774144"},  // 22 either way
        {1.2345678901234567e22, "1.2345678901234568e+22"},  // rounded, exponent form
        {1e17, "1e+17"},
        {1.23456e17, "1.23456e+17"},
        {4.35e17, "4.35e+17"},
        {1e21, "1e+21"},
        {1.2345e21, "1.2345e+21"},
        {9.5e21, "9.5e+21"},
        {1e100, "1e+100"},
        {1.5e300, "1.5e+300"},
        {1e-100, "1e-100"},
        {-2.5e-300, "-2.5e-300"},
        {1.2345e-7, "1.2345e-07"},
        {2.5e-5, "2.5e-05"},
        {2.0 / 3.0, "0.6666666666666666"},  // last digit rounded up
        {0.3, "0.3"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {fromBits(0x000FFFFFFFFFFFFFull), "2.225073858507201e-308"}, // the largest subnormal
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(doubleText(c.value), c.text) << c.text;
        EXPECT_EQ(doubleText(c.value), Reference::number(c.value)) << c.text;
    }
}

// The short-decimal and whole-number paths give what std::to_chars gives, for
// values of every kind: random bits, short decimals, eighths, near powers of ten.
TEST(DoubleText, MatchesShortestRoundTripEverywhere)
{
    std::mt19937_64 random(8);
    std::vector<double> values;
    for (int i = 0; i < 200000; ++i)
        values.push_back(fromBits(random()));
    for (int places = 0; places <= 17; ++places)
        for (int i = 0; i < 20000; ++i)
        {
            const double scale = std::pow(10.0, places);
            const double m = double(random() % 100000000000000000ull) / std::pow(10.0, double(random() % 18));
            values.push_back(std::round(m) / scale);
            values.push_back(-std::round(m) / scale);
        }
    for (int i = 0; i < 100000; ++i)
        values.push_back(double(qint64(random() % 2000001) - 1000000) / 8.0);
    for (int e = -30; e <= 30; ++e)
    {
        const double p = std::pow(10.0, e);
        for (int ulps = -3; ulps <= 3; ++ulps)
        {
            double v = p;
            for (int u = 0; u < std::abs(ulps); ++u)
                v = std::nextafter(v, ulps < 0 ? 0.0 : HUGE_VAL);
            values.push_back(v);
            values.push_back(v * 0.999999);
        }
    }
    for (const double value : values)
    {
        const std::string text = doubleText(value);
        ASSERT_EQ(text, Reference::number(value)) << std::hexfloat << value;
        if (std::isfinite(value))
        {
            ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        }
    }
}

// Every size of number, at the edges of its groups of three digits, in a room
// of exactly unsignedRoom bytes (the AddressSanitizer pass sees any byte past it).
TEST(UnsignedText, Table)
{
    for (const quint32 value : {0u, 7u, 10u, 99u, 100u, 999u, 1000u, 9999u, 10000u, 100100u, 999999u, 1000000u, 1002003u,
                                99999999u, 100000000u, 999999999u, 1000000000u, 1000000001u, 4294967294u})
    {
        const auto room = std::make_unique<char[]>(unsignedRoom);
        EXPECT_EQ(std::string(room.get(), writeUnsigned(room.get(), value)), std::to_string(value));
    }
}

TEST(CellText, EscapesTable)
{
    const std::string controls("\0\x1f\x7f", 3);
    const struct
    {
        QString text;
        std::string csv;
        std::string tsv;
        std::string json;
    } cases[] = {
        {QString(), "\"\"", "", "\"\""},
        {QStringLiteral("plain"), "plain", "plain", "\"plain\""},
        {QStringLiteral("a,b"), "\"a,b\"", "a,b", "\"a,b\""},
        {QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\"", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {QStringLiteral("l1\nl2\r"), "\"l1\nl2\r\"", "l1\\nl2\\r", "\"l1\\nl2\\r\""},
        {QStringLiteral("t\tb\\"), "t\tb\\", "t\\tb\\\\", "\"t\\tb\\\\\""},
        {QString(QChar(0)) + QChar(0x1F) + QChar(0x7F), controls, controls, "\"\\u0000\\u001f\x7f\""},
        {QStringLiteral("caf\u00e9 \u20ac"), "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac",
         "\"caf\xc3\xa9 \xe2\x82\xac\""},
    };
    for (const auto& c : cases)
    {
        const QVector<ushort> units = unitsOf(c.text);
        EXPECT_EQ(textOf(TableFormat::Csv, units), c.csv) << c.csv;
        EXPECT_EQ(textOf(TableFormat::Tsv, units), c.tsv) << c.tsv;
        EXPECT_EQ(textOf(TableFormat::Jsonl, units), c.json) << c.json;
    }
}

// Pairs become one four-byte character; a surrogate without its partner is '?',
// as QString::toUtf8 makes it in Qt 5.
TEST(CellText, SurrogatesTable)
{
    const ushort high = 0xD83D, low = 0xDE00;
    const std::string smiley = "\xf0\x9f\x98\x80";
    const struct
    {
        QVector<ushort> units;
        std::string utf8;
    } cases[] = {
        {{high, low}, smiley},
        {{high}, "?"},
        {{low}, "?"},
        {{high, 'a'}, "?a"},
        {{'a', low, 'b'}, "a?b"},
        {{low, high}, "??"},
        {{high, high, low}, "?" + smiley},
        {{'a', 'b', high}, "ab?"},
        {{0xDBFF, 0xDFFF}, "\xf4\x8f\xbf\xbf"},
        {{0xFFFE, 0x07FF, 0x0800}, "\xef\xbf\xbe\xdf\xbf\xe0\xa0\x80"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(textOf(TableFormat::Tsv, c.units), c.utf8);
        EXPECT_EQ(textOf(TableFormat::Jsonl, c.units), '"' + c.utf8 + '"');
    }
}

// Random unit sequences, rich in what each format escapes and in surrogates.
TEST(CellText, MatchesQStringTranscodingEverywhere)
{
    std::mt19937 random(8);
    const ushort interesting[] = {0, 9, 10, 13, 0x1F, ',', '"', '\\', 'a', 0x7F, 0x80, 0x7FF, 0x800,
                                  0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
    for (int i = 0; i < 50000; ++i)
    {
        QVector<ushort> units(int(random() % 12));
        for (ushort& u : units)
            u = random() % 2 ? interesting[random() % (sizeof interesting / sizeof interesting[0])] : ushort(random());
        const QByteArray bytes = unitBytes(units);
        const QString text = Reference::textOfUnits(reinterpret_cast<const uchar*>(bytes.constData()), size_t(units.size()));
        for (const TableFormat format : formats)
            ASSERT_EQ(textOf(format, units), Reference::text(format, text));
    }
}

// Long plain runs go eight units at a time: a unit to escape, to quote for or to
// encode at every position of texts of every length around those chunks, alone
// and with a second one near the end, and units whose low byte alone would be plain.
TEST(CellText, PlainRunsAroundOtherUnits)
{
    const ushort others[] = {0, 9, 10, 13, 0x1F, ' ', ',', '"', '\\', 0x7F, 0x80, 0xE9, 0x7FF, 0x20AC,
                             0x012C, 0x0122, 0x015C, 0x010A, 0x2C00, 0xFF22, 0xD83D, 0xDE00, 0xFFFF};
    for (int length = 1; length <= 40; ++length)
        for (int at = 0; at < length; ++at)
            for (const ushort other : others)
                for (const int second : {-1, length - 1, length - 2})
                {
                    QVector<ushort> units(length);
                    for (int i = 0; i < length; ++i)
                        units[i] = ushort('a' + i % 26);
                    units[at] = other;
                    if (second >= 0)
                        units[second] = other == 0xD83D ? 0xDE00 : ushort(',');
                    const QByteArray bytes = unitBytes(units);
                    const QString text =
                        Reference::textOfUnits(reinterpret_cast<const uchar*>(bytes.constData()), size_t(length));
                    for (const TableFormat format : formats)
                        ASSERT_EQ(textOf(format, units), Reference::text(format, text))
                            << "length " << length << " at " << at << " unit " << other << " second " << second;
                }
}
