#include "readerharness.h"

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

const qint64 twoTo53 = qint64(1) << 53;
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

// One Int64 and one FixedDecimal column, a row per case and a missing row at the end, repeated
// so that read-ahead workers take part.
QByteArray exactFile(int repeats)
{
    const Layout layout(columnsOf({"i:Int64", "d:FixedDecimal:24", "s:V_String"}));
    QVector<Record> records;
    for (int r = 0; r < repeats; ++r)
    {
        for (size_t i = 0; i < sizeof int64Cases / sizeof int64Cases[0]; ++i)
        {
            Record record(layout);
            record.setInteger(0, int64Cases[i].value);
            const char* text = decimalTexts[i % (sizeof decimalTexts / sizeof decimalTexts[0])];
            record.setBytes(1, QByteArray(decimalPadding[i % (sizeof decimalTexts / sizeof decimalTexts[0])]) + text);
            record.setBytes(2, QByteArray("text"));
            records.append(record);
        }
        records.append(Record(layout));
    }
    return fileBytes(layout, records, Options());
}
} // namespace

TEST(ExactText, Int64AndFixedDecimalAsTextGiveTheirExactDigits)
{
    const int repeats = 300;
    const QByteArray file = exactFile(repeats);
    const int perRound = int(sizeof int64Cases / sizeof int64Cases[0]) + 1;
    for (const char* threads : {"1", "0", "3"})
    {
        SCOPED_TRACE(threads);
        const ReadOutcome read = readYxdbBytes(file, {{QStringLiteral("int64AsText"), QStringLiteral("True")},
                                                      {QStringLiteral("fixedDecimalAsText"), QStringLiteral("1")},
                                                      {QStringLiteral("threads"), QLatin1String(threads)}});
        ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
        EXPECT_EQ(read.table.types, QVector<MetaTypeColumn>({MetaTypeString, MetaTypeString, MetaTypeString}));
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
            EXPECT_EQ(read.cell(row, 1).text,
                      QLatin1String(decimalTexts[i % (sizeof decimalTexts / sizeof decimalTexts[0])]))
                << row;
            EXPECT_EQ(read.cell(row, 2).text, QStringLiteral("text")) << row;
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
                EXPECT_EQ(asText.cell(r, c).text.toDouble(), asDoubles.cell(r, c).number) << r;
            }
        }
        EXPECT_TRUE(sawText);
    }
}
