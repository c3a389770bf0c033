/*
 * Checks that Int64 and FixedDecimal columns can be read as text with all their digits, where a
 * double would round them. One builder writes classic files from two tables of values and ends
 * each round with a null record, and the tests find the expected value of a row from its position
 * in the round. The e2 samples are instead read twice, as doubles and as text, and the two
 * readings compared. The last test leaves the reader out and holds the digit writer against
 * std::to_chars.
 */
#include "readerharness.h"
#include "actions/readalteryx/int64units.h"

#include <charconv>
#include <gtest/gtest.h>
#include <limits>

using namespace YxdbWriter;

namespace
{
struct Int64Case
{
    qint64 value;
    const char* text;
};

// Up to here a double holds every integer. 2^53 + 1, which is 9007199254740993, has no double of
// its own, so its text can only be right if the value never passes through one.
const qint64 twoTo53 = qint64(1) << 53;
// The tests pick rows by their place in this list, such as row 6 for -8531699129511414324, so new
// cases belong at the end. Row 9, the null record after the nine cases, would then move as well.
const Int64Case int64Cases[] = {
    {0, "0"},
    {1, "1"},
    {-1, "-1"},
    {twoTo53 - 1, "9007199254740991"},
    {twoTo53 + 1, "9007199254740993"},
    {-twoTo53 - 1, "-9007199254740993"},
    {-8531699129511414324LL, "-8531699129511414324"},
    {std::numeric_limits<qint64>::min(), "-9223372036854775808"},
    {std::numeric_limits<qint64>::max(), "9223372036854775807"},
};

// FixedDecimal texts of 18 and more significant digits, as stored.
const char* const decimalTexts[] = {"123456789012345678", "-98765432109876543.21", "0.000000000000000001",
                                    "-0.50", "30.00"};
// Stored with blanks before them, which pad the field.
const char* const decimalPadding[] = {"", "  ", "\t", "", " "};

// One Int64 and one FixedDecimal column and a third of the type, a row per case and a
// missing row at the end, repeated so that read-ahead workers take part: in small blocks,
// so that records cross them.
QByteArray exactFile(int repeats, const char* third = "s:V_String")
{
    const Layout layout(columnsOf({"i:Int64", "d:FixedDecimal:24", third}));
    // Matches both V_String and String:8; any other third column is filled as a Double.
    const bool thirdIsText = QByteArray(third).contains("String");
    QVector<Record> records;
    for (int r = 0; r < repeats; ++r)
    {
        for (size_t i = 0; i < sizeof int64Cases / sizeof int64Cases[0]; ++i)
        {
            Record record(layout);
            record.setInteger(0, int64Cases[i].value);
            const char* text = decimalTexts[i % (sizeof decimalTexts / sizeof decimalTexts[0])];
            // Nine integers go over five decimals, so cases 5 to 8 use the first four again. The
            // padding is indexed by the length of the text table, which means that both tables
            // need the same length. Text and padding have to fit the field of 24: the longest pair
            // is 21 characters and two blanks, 23 in all.
            record.setBytes(1, QByteArray(decimalPadding[i % (sizeof decimalTexts / sizeof decimalTexts[0])]) + text);
            if (thirdIsText)
                record.setBytes(2, QByteArray("text"));
            else
                record.setDouble(2, 0.5);
            records.append(record);
        }
        // A record with no field set reads as missing in all its columns.
        records.append(Record(layout));
    }
    Options options;
    options.blockSizes = {1000, 777, 4096};
    return fileBytes(layout, records, options);
}
} // namespace

TEST(ExactText, Int64AndFixedDecimalAsTextGiveTheirExactDigits)
{
    const int repeats = 300;
    // Nine cases and the null record make 10 rows a round, so 300 rounds give 3000 rows. Row 16,
    // for example, is case 6 of the second round, and rows 9, 19 and so on are the missing ones.
    const int perRound = int(sizeof int64Cases / sizeof int64Cases[0]) + 1;
    // With a variable part; without, beside a number (the texts imaged with it) and
    // beside a text (decoded on the run thread).
    for (const char* third : {"s:V_String", "s:Double", "s:String:8"})
    for (const char* threads : {"1", "0", "3", "5"})
    {
        SCOPED_TRACE(std::string(third) + " threads " + threads);
        const QByteArray file = exactFile(repeats, third);
        const bool text = QByteArray(third).contains("String");
        const ReadOutcome read = readYxdbBytes(file, {{QStringLiteral("int64AsText"), QStringLiteral("True")},
                                                      {QStringLiteral("fixedDecimalAsText"), QStringLiteral("1")},
                                                      {QStringLiteral("threads"), QLatin1String(threads)}});
        ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
        EXPECT_EQ(read.table.types,
                  QVector<MetaTypeColumn>({MetaTypeString, MetaTypeString, text ? MetaTypeString : MetaTypeFloat}));
        ASSERT_EQ(read.rowCount(), repeats * perRound);
        for (int row = 0; row < read.rowCount(); ++row)
        {
            const int i = row % perRound;
            if (i == perRound - 1)
            {
                EXPECT_TRUE(read.cell(row, 0).isMissing()) << row;
                EXPECT_TRUE(read.cell(row, 1).isMissing()) << row;
                continue;
            }
            EXPECT_EQ(read.cell(row, 0).kind, CellValue::Text) << row;
            EXPECT_EQ(read.cell(row, 0).text, QLatin1String(int64Cases[i].text)) << row;
            // The expected text is the one without padding: the blanks before the number have to
            // go, while the zeros at its end, as in "30.00", have to stay.
            EXPECT_EQ(read.cell(row, 1).text,
                      QLatin1String(decimalTexts[i % (sizeof decimalTexts / sizeof decimalTexts[0])]))
                << row;
            if (text)
                EXPECT_EQ(read.cell(row, 2).text, QStringLiteral("text")) << row;
            else
                EXPECT_EQ(read.cell(row, 2).number, 0.5) << row;
        }
    }
}

TEST(ExactText, WithoutTheSettingsTheCellsAreDoublesAsBefore)
{
    const QByteArray file = exactFile(1);
    const ReadOutcome read = readYxdbBytes(file);
    ASSERT_FALSE(read.failed);
    EXPECT_EQ(read.table.types, QVector<MetaTypeColumn>({MetaTypeFloat, MetaTypeFloat, MetaTypeString}));
    EXPECT_EQ(read.cell(6, 0).number, double(-8531699129511414324LL));
    EXPECT_EQ(read.cell(3, 1).number, -0.5);
    // 18 digits do not survive a double: the reason for the settings.
    EXPECT_NE(qint64(read.cell(0, 1).number), 123456789012345678LL);
    EXPECT_TRUE(read.cell(9, 0).isMissing());

    // Each setting alone changes its own columns only; int64AsText wins over int64ToKey.
    const ReadOutcome int64Only = readYxdbBytes(file, {{QStringLiteral("int64AsText"), QStringLiteral("1")},
                                                       {QStringLiteral("int64ToKey"), QStringLiteral("1")}});
    ASSERT_FALSE(int64Only.failed) << int64Only.lastMessage().toStdString();
    EXPECT_EQ(int64Only.table.types, QVector<MetaTypeColumn>({MetaTypeString, MetaTypeFloat, MetaTypeString}));
    EXPECT_EQ(int64Only.cell(6, 0).text, QStringLiteral("-8531699129511414324"));
    const ReadOutcome decimalOnly = readYxdbBytes(file, {{QStringLiteral("fixedDecimalAsText"), QStringLiteral("1")}});
    EXPECT_EQ(decimalOnly.table.types, QVector<MetaTypeColumn>({MetaTypeFloat, MetaTypeString, MetaTypeString}));
    EXPECT_EQ(decimalOnly.cell(4, 1).text, QStringLiteral("30.00"));
}

TEST(ExactText, E2FilesFollowTheSettings)
{
    const Settings both{{QStringLiteral("int64AsText"), QStringLiteral("1")},
                        {QStringLiteral("fixedDecimalAsText"), QStringLiteral("1")}};
    for (const char* name : {"int64-null.yxdb", "fixed-decimal.yxdb"})
    {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(VOSTREL_SHARED_FIXTURES "/e2/") + QLatin1String(name);
        const ReadOutcome asDoubles = readYxdbFile(path);
        const ReadOutcome asText = readYxdbFile(path, both);
        ASSERT_FALSE(asDoubles.failed);
        ASSERT_FALSE(asText.failed) << asText.lastMessage().toStdString();
        ASSERT_EQ(asText.rowCount(), asDoubles.rowCount());
        bool sawText = false;
        for (int c = 0; c < asText.table.types.size(); ++c)
        {
            // Only the columns whose type the settings changed are compared; the others are left
            // alone here.
            if (asText.table.types.at(c) == asDoubles.table.types.at(c))
                continue;
            EXPECT_EQ(asDoubles.table.types.at(c), MetaTypeFloat);
            EXPECT_EQ(asText.table.types.at(c), MetaTypeString);
            for (int r = 0; r < asText.rowCount(); ++r)
            {
                EXPECT_EQ(asText.cell(r, c).isMissing(), asDoubles.cell(r, c).isMissing()) << r;
                if (asText.cell(r, c).isMissing())
                    continue;
                sawText = true;
                // The text is turned back into a double, which has to equal the cell of the plain
                // reading. This shows that both readings hold the same value, not that each digit
                // is right.
                EXPECT_EQ(asText.cell(r, c).text.toDouble(), asDoubles.cell(r, c).number) << r;
            }
        }
        // Without this a file in which no column changed, or whose changed columns held only
        // missing cells, would pass with nothing compared.
        EXPECT_TRUE(sawText);
    }
}

TEST(ExactText, Int64UnitsAreTheTextOfToChars)
{
    // Every digit count and its edges, both signs, and a spread between them.
    QVector<qint64> values{0, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    // For power 100 this adds 99, 100, 101 and 999, each with both signs. The bound keeps 10 *
    // power within range: the last power is 10^17, and the step after it gives 10^18, which still
    // fits. The limits above and the spread below supply numbers of 19 digits.
    for (qint64 power = 1; power <= std::numeric_limits<qint64>::max() / 10; power *= 10)
        for (const qint64 v : {power - 1, power, power + 1, 10 * power - 1})
            values << v << -v;
    // A fixed start gives the same values on every run, and unsigned arithmetic may wrap without
    // harm.
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 100000; ++i)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift of 0 to 63 bits spreads the values over all lengths, as unshifted states
        // nearly all have 18 or 19 digits. The states added as they are bring in the large
        // negative numbers.
        values << qint64(state >> (state % 64));
        values << qint64(state);
    }
    for (const qint64 value : values)
    {
        // The longest text is that of the minimum, 20 characters with its sign. std::to_chars
        // writes no closing NUL, so the length comes from the end pointer.
        char expected[24];
        const std::to_chars_result end = std::to_chars(expected, expected + sizeof expected, value);
        char units[2 * Int64Units::maxUnits];
        const int count = Int64Units::write(units, value);
        ASSERT_EQ(count, end.ptr - expected) << value;
        for (int k = 0; k < count; ++k)
        {
            // Each character takes two bytes, the ASCII code first and then a zero, as in
            // little-endian UTF-16: -1 is '-', 0, '1', 0 with a count of 2. The count is in units,
            // not bytes.
            ASSERT_EQ(units[2 * k], expected[k]) << value;
            ASSERT_EQ(units[2 * k + 1], 0) << value;
        }
    }
}
