// The real e2 files of the shared fixtures against their reference records.
#include "e2read.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace
{
// The macro has to be a string literal, since it is joined to "/e2" at compile time.
const QString folder = QStringLiteral(VOSTREL_SHARED_FIXTURES "/e2");

// A file that cannot be opened gives empty bytes, just as an empty file does, so the tests check
// that the path exists before they call this.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Fixture
{
    // Names both the file, name.yxdb, and its reference, expected/name.jsonl.
    const char* name;
    qint64 records;
};

const Fixture fixtures[] = {
    {"empty", 0},           {"int64-four-bytes", 1}, {"double-int64", 1},    {"date", 5},
    {"float", 1},           {"bool-long-text", 1},   {"bool-true", 100},     {"int16-zero", 1},
    {"int16-null", 46},     {"empty-text", 3},       {"string-byte-int16", 9}, {"int64-null", 413},
    {"double-null", 100},   {"int32-null", 2021},    {"text-in-blob-block", 1}, {"fixed-decimal", 1500},
    {"spatial", 1188},      {"blob", 1},             {"datetime-three-blocks", 56164},
};

class E2Fixtures : public ::testing::TestWithParam<Fixture>
{
};

TEST_P(E2Fixtures, EveryRecordAsTheReferenceReadsIt)
{
    const QString name = QString::fromLatin1(GetParam().name);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".yxdb");
    // Without the shared fixtures the case is reported as skipped, so a run that lacks them does
    // not count as a pass.
    if (!QFile::exists(path))
        GTEST_SKIP() << "the e2 fixtures are not here: " << path.toStdString();
    const E2ReadResult result = readE2(fileBytes(path), path);
    ASSERT_TRUE(result.opened) << result.message.toStdString();
    EXPECT_TRUE(result.message.isEmpty()) << result.message.toStdString();
    EXPECT_EQ(result.description.recordCount, GetParam().records);
    EXPECT_EQ(result.description.description.header.recordCount, GetParam().records);
    EXPECT_EQ(result.description.description.columns.size(), result.description.columns.size());

    // The reference has one JSON object per record, keyed by column name, while readE2 gives each
    // record as an array in column order; the loop below matches them through the column's name.
    QFile expected(folder + QStringLiteral("/expected/") + name + QStringLiteral(".jsonl"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    qint64 number = 0;
    int mismatches = 0;
    while (!expected.atEnd())
    {
        const QByteArray line = expected.readLine().trimmed();
        if (line.isEmpty())
            continue;
        ++number;
        // Has to stop the test here: the at(number - 1) below would otherwise index past the
        // records read.
        ASSERT_LE(number, result.records.size()) << "record " << number << " is missing";
        const QJsonObject want = QJsonDocument::fromJson(line).object();
        const QJsonArray got = result.records.at(int(number - 1)).toArray();
        // Catches a reference column that the file lacks. The other way round, value() gives
        // Undefined for a missing key, which differs from a JSON null and so counts as a mismatch.
        ASSERT_EQ(want.size(), result.description.columns.size());
        for (int i = 0; i < result.description.columns.size(); ++i)
        {
            const QString column = result.description.columns.at(i).name;
            // The count goes up just for differing values, because && stops at equal ones. The
            // first five are printed and the rest counted, which keeps a badly read file of 56164
            // records from flooding the output.
            if (got.at(i) != want.value(column) && ++mismatches <= 5)
                ADD_FAILURE() << "record " << number << ", column " << column.toStdString() << ": "
                              << QJsonDocument(QJsonArray{got.at(i)}).toJson(QJsonDocument::Compact).toStdString()
                              << " read, "
                              << QJsonDocument(QJsonArray{want.value(column)}).toJson(QJsonDocument::Compact).toStdString()
                              << " expected";
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The loop follows the reference, so records read beyond its last line show up here.
    EXPECT_EQ(number, result.records.size());
    EXPECT_EQ(number, GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(E2, E2Fixtures, ::testing::ValuesIn(fixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             // GoogleTest takes letters, digits and underscores in a test name, so
                             // "int16-zero" becomes "int16_zero".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

TEST(E2FixtureDamage, AnIndexListingABlockAtItsOwnOffsetIsRefusedAtOpening)
{
    const QString path = folder + QStringLiteral("/damaged-no-records.yxdb");
    if (!QFile::exists(path))
        GTEST_SKIP() << "the e2 fixtures are not here: " << path.toStdString();
    const E2ReadResult result = readE2(fileBytes(path), QStringLiteral("damaged-no-records.yxdb"));
    EXPECT_FALSE(result.opened);
    // The block's listed offset and the index's own are the same number, hence indexAt twice. It
    // is filled in although opening failed.
    EXPECT_EQ(result.message.toStdString(),
              "File 'damaged-no-records.yxdb' is damaged: its index lists record block 1 at byte " +
                  std::to_string(result.description.indexAt) +
                  ", which is not a block in file order before the index at byte " +
                  std::to_string(result.description.indexAt));
}
} // namespace
