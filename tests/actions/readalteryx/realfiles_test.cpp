// The real files written by the format vendor's software, against the expected
// content that two independent readers agree on.

#include "readerharness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <gtest/gtest.h>

namespace
{
// Reads real .yxdb files with the plug-in's reader and compares column names, host types and cells
// with a schema text and a CSV kept beside them. readSchema and readCsv load the expected side,
// hostTypeOf gives the host type a file type should get, and expectedCellText and actualCellText
// bring both sides to one text form so that cells compare as strings. expectTheExpectedTable ties
// these together for one fixture and skips when its file is absent. The last test needs no
// expected files: it checks a few cells under different settings against fixed values.
QString fixturesDir()
{
    // The macro must expand to a string literal, since it is joined with "/yxdb" at compile time.
    return QStringLiteral(VOSTREL_SHARED_FIXTURES "/yxdb");
}

// RFC 4180 fields; a quoted field is marked so that "" (empty text) differs from nothing.
struct CsvField
{
    QString text;
    bool quoted = false;
};

// Walks the text once, character by character: a comma closes a field, a newline closes a field
// and its row. A line holding a, then "", then nothing gives three fields: a, a quoted empty one
// and an unquoted empty one. Carriage returns outside quotes are dropped, so both kinds of line
// ending give the same rows.
QVector<QVector<CsvField>> readCsv(const QString& path)
{
    QFile file(path);
    // This expectation does not stop the function. A file that cannot be opened gives no rows, and
    // the caller's check for an empty list ends the test.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString all = QString::fromUtf8(file.readAll());
    QVector<QVector<CsvField>> rows;
    QVector<CsvField> row;
    CsvField field;
    bool inQuotes = false;
    // True once the current row has had a character; it decides whether a last row is left over at
    // the end.
    bool any = false;
    for (int i = 0; i < all.size(); ++i)
    {
        const QChar c = all.at(i);
        if (inQuotes)
        {
            // A doubled quote inside quotes stands for one quote: "a""b" reads as a"b. The second
            // one is skipped, otherwise it would close the field.
            if (c == QLatin1Char('"') && i + 1 < all.size() && all.at(i + 1) == QLatin1Char('"'))
            {
                field.text += c;
                ++i;
            }
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                field.text += c;
            // Inside quotes, commas and line breaks belong to the text and must not reach the
            // separators below.
            continue;
        }
        any = true;
        if (c == QLatin1Char('"'))
        {
            inQuotes = true;
            field.quoted = true;
        }
        else if (c == QLatin1Char(','))
        {
            row.append(field);
            // A fresh field also clears the quoted mark, which would otherwise turn a following
            // missing value into empty text.
            field = CsvField();
        }
        else if (c == QLatin1Char('\n'))
        {
            row.append(field);
            rows.append(row);
            row.clear();
            field = CsvField();
            any = false;
        }
        else if (c != QLatin1Char('\r'))
            field.text += c;
    }
    // Keeps a last row that has no newline after it. When the text ends with a newline, any is
    // false and no empty extra row appears.
    if (any)
    {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

struct SchemaColumn
{
    QString name;
    QString type;
};

QVector<SchemaColumn> readSchema(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QVector<SchemaColumn> columns;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
    {
        // Blank lines, such as the one after the final newline, and lines starting with # describe
        // no column.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Name and type are the second and third tab-separated parts. value() gives an empty
        // string for a short line where at() would be out of range.
        columns.append({parts.value(1), parts.value(2)});
    }
    return columns;
}

// Gives the fewest digits that read back as the same double, so 0.1 stays 0.1, without an
// exponent.
QString shortest(double v)
{
    // Plain notation, as the expected files write their numbers.
    char buffer[400];
    // The largest double has 309 digits before the point and the smallest ones need somewhat over
    // 320 after it, so 400 characters suffice. to_chars writes no terminating zero, hence the
    // explicit length below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// Holds only while the int16ToKey, int32ToKey and int64ToKey settings are off; with them the
// integer columns become Key.
MetaTypeColumn hostTypeOf(const QString& type)
{
    if (type == QLatin1String("Byte") || type == QLatin1String("Bool"))
        return MetaTypeKey;
    if (type.startsWith(QLatin1String("Int")) || type == QLatin1String("Float") || type == QLatin1String("Double") ||
        type == QLatin1String("FixedDecimal"))
        return MetaTypeFloat;
    return MetaTypeString;
}

// The expected field in this project's cell terms.
QString expectedCellText(const QString& type, const CsvField& field)
{
    if (type == QLatin1String("Bool"))
        return field.text == QLatin1String("True") ? QStringLiteral("1") : QStringLiteral("0");
    // The cell is a double, so trailing zeros are lost: 1.50 must be expected as 1.5.
    if (type == QLatin1String("FixedDecimal"))
        return shortest(field.text.toDouble());
    // The cell separates date and time with a space, the expected file with a T. The text is
    // copied first because replace() changes its string in place.
    if (type == QLatin1String("DateTime"))
        return QString(field.text).replace(QLatin1Char('T'), QLatin1Char(' '));
    if (type == QLatin1String("Blob") || type == QLatin1String("SpatialObj"))
    {
        // The expected file has plain hex, the cell the host's form with the low digit first: 1F
        // becomes 0xF1.
        return hostHexText(QByteArray::fromHex(field.text.toLatin1()));
    }
    return field.text;
}

QString actualCellText(const CellValue& cell)
{
    switch (cell.kind)
    {
    case CellValue::Text:
        return cell.text;
    case CellValue::Key:
        return QString::number(cell.key);
    // Numbers are compared as text, so this must use the same notation as the expected files.
    case CellValue::Float:
        return shortest(cell.number);
    case CellValue::Missing:
        break;
    }
    return QString();
}

class RealFiles : public ::testing::TestWithParam<const char*>
{
};

// Skips when the real files are absent.
void expectTheExpectedTable(const char* fixture, const Settings& settings)
{
    const QString name = QString::fromLatin1(fixture);
    const QString path = fixturesDir() + QLatin1Char('/') + name + QStringLiteral(".yxdb");
    // The skip returns from this function only, which is enough because the tests do nothing after
    // calling it.
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "the real .yxdb files are not here: " << path.toStdString();
    const QVector<SchemaColumn> schema = readSchema(fixturesDir() + QStringLiteral("/expected/") + name + QStringLiteral(".schema.txt"));
    const QVector<QVector<CsvField>> csv = readCsv(fixturesDir() + QStringLiteral("/expected/") + name + QStringLiteral(".csv"));
    // Guards at(0) and size() - 1 below, which need the header row.
    ASSERT_FALSE(csv.isEmpty());

    const ReadOutcome read = readYxdbFile(path, settings);
    ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
    EXPECT_EQ(read.runStatus, 0);

    // Must stop the test on a mismatch, because the loop indexes both lists with the same c.
    ASSERT_EQ(read.table.names.size(), schema.size());
    for (int c = 0; c < schema.size(); ++c)
    {
        EXPECT_EQ(read.table.names.at(c), schema.at(c).name);
        EXPECT_EQ(read.table.types.at(c), hostTypeOf(schema.at(c).type)) << schema.at(c).name.toStdString();
        // The CSV's header row has to agree with the schema, which shows that the two expected
        // files describe the same columns.
        EXPECT_EQ(csv.at(0).value(c).text, schema.at(c).name);
    }

    // The header row is not a record.
    ASSERT_EQ(read.rowCount(), csv.size() - 1);
    for (int r = 0; r < read.rowCount(); ++r)
    {
        const QVector<CsvField>& expected = csv.at(r + 1);
        ASSERT_EQ(expected.size(), schema.size());
        for (int c = 0; c < schema.size(); ++c)
        {
            const CsvField& field = expected.at(c);
            const CellValue& cell = read.cell(r, c);
            // An empty unquoted field means a missing cell; a quoted empty one means text of
            // length 0, which is not missing.
            const bool expectMissing = field.text.isEmpty() && !field.quoted;
            ASSERT_EQ(cell.isMissing(), expectMissing) << name.toStdString() << " row " << r << " column " << c;
            if (!expectMissing)
            {
                ASSERT_EQ(actualCellText(cell), expectedCellText(schema.at(c).type, field))
                    << name.toStdString() << " row " << r << " column " << c;
            }
        }
    }
}
} // namespace

TEST_P(RealFiles, ReadAsTheExpectedTables)
{
    // Without doBlob, Blob and SpatialObj cells are missing and could not match the expected hex.
    expectTheExpectedTable(GetParam(), {{QStringLiteral("doBlob"), QStringLiteral("1")}});
}

// Their 8-bit text is ASCII, which the detected encoding reads as it is; read
// by workers that make the records' cells, whatever the cores here.
TEST_P(RealFiles, ReadAsTheExpectedTablesWithTheDetectedEncoding)
{
    expectTheExpectedTable(GetParam(), {{QStringLiteral("doBlob"), QStringLiteral("1")},
                                        {QStringLiteral("detectEncoding"), QStringLiteral("1")},
                                        {QStringLiteral("threads"), QStringLiteral("4")}});
}

// Five fixtures for two parameterised tests make ten runs. A name stands for three files: the
// .yxdb, its .schema.txt and its .csv.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealFiles,
                         ::testing::Values("AllNormalFields", "LotsOfRecords", "TestNewYxdb", "point", "null-spatial"));

TEST(RealFilesSettings, BlobsAreMissingWithoutDoBlobAndIntegersBecomeKeys)
{
    const QString point = fixturesDir() + QStringLiteral("/point.yxdb");
    if (!QFileInfo::exists(point))
        GTEST_SKIP() << "the real .yxdb files are not here: " << point.toStdString();
    const ReadOutcome plain = readYxdbFile(point);
    ASSERT_FALSE(plain.failed);
    ASSERT_EQ(plain.rowCount(), 1);
    // Column 1 is a blob type, and doBlob is off by default.
    EXPECT_TRUE(plain.cell(0, 1).isMissing());
    EXPECT_EQ(plain.table.types.at(0), MetaTypeFloat);

    // The same file again: the setting alone turns column 0 from Float into Key, and its value
    // arrives in key instead of number.
    const ReadOutcome keys = readYxdbFile(point, {{QStringLiteral("int32ToKey"), QStringLiteral("1")}});
    ASSERT_FALSE(keys.failed);
    EXPECT_EQ(keys.table.types.at(0), MetaTypeKey);
    EXPECT_EQ(keys.cell(0, 0).kind, CellValue::Key);
    EXPECT_EQ(keys.cell(0, 0).key, 1u);

    const QString all = fixturesDir() + QStringLiteral("/AllNormalFields.yxdb");
    const ReadOutcome allKeys = readYxdbFile(all, {{QStringLiteral("int16ToKey"), QStringLiteral("1")},
                                                   {QStringLiteral("int32ToKey"), QStringLiteral("1")},
                                                   {QStringLiteral("int64ToKey"), QStringLiteral("1")},
                                                   {QStringLiteral("encoding"), QStringLiteral("1")}});
    ASSERT_FALSE(allKeys.failed);
    // Columns 2 to 4 hold 16, 32 and 64, one for each integer setting, so a setting applied to the
    // wrong width would show.
    EXPECT_EQ(allKeys.cell(0, 2).key, 16u);
    EXPECT_EQ(allKeys.cell(0, 3).key, 32u);
    EXPECT_EQ(allKeys.cell(0, 4).key, 64u);
    EXPECT_EQ(allKeys.cell(0, 8).text, QStringLiteral("A"));
}
