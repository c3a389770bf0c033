// Files of the e2 layout through the plug-in: the real samples against their
// reference, and hand-made files against the classic files of the same values,
// which give the same host types and cells under the same settings.

#include "readerharness.h"

#include "yxdb/e2file.h"
#include "yxdbwriter/e2writer.h"
#include "yxdbwriter/shapebytes.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <gtest/gtest.h>

namespace
{
namespace V = E2Writer::Values;

QString e2FixturesDir()
{
    return QStringLiteral(VOSTREL_SHARED_FIXTURES "/e2");
}

// Gives the host type a column has when no setting converts it: Byte and Bool become keys, the
// other numbers become floats, and text, dates, blobs and shapes fall to the default as strings.
// The real-file test sets only doBlob and threads, so a setting that turns integers into keys or
// text must not be added there without changing this.
MetaTypeColumn hostTypeOf(YxdbFieldType type)
{
    switch (type)
    {
    case YxdbFieldType::Byte:
    case YxdbFieldType::Bool:
        return MetaTypeKey;
    case YxdbFieldType::Int16:
    case YxdbFieldType::Int32:
    case YxdbFieldType::Int64:
    case YxdbFieldType::Float:
    case YxdbFieldType::Double:
    case YxdbFieldType::FixedDecimal:
        return MetaTypeFloat;
    default:
        return MetaTypeString;
    }
}

// One reference value (the fixtures README's conventions) against a cell.
void expectReferenceCell(const E2Column& column, const QJsonValue& expected, const CellValue& cell, const std::string& where)
{
    if (expected.isNull())
    {
        EXPECT_TRUE(cell.isMissing()) << where;
        return;
    }
    switch (column.fieldType)
    {
    case YxdbFieldType::Bool:
        // The kind is asserted before the value, as a cell of another kind would make the value
        // comparison meaningless. A fatal assertion leaves only this helper, not the test, so the
        // caller has to check for failures itself.
        ASSERT_EQ(cell.kind, CellValue::Key) << where;
        EXPECT_EQ(cell.key, expected.toBool() ? 1u : 0u) << where;
        break;
    case YxdbFieldType::Byte:
        ASSERT_EQ(cell.kind, CellValue::Key) << where;
        EXPECT_EQ(qint64(cell.key), qint64(expected.toDouble())) << where;
        break;
    // The reference keeps decimals as JSON strings, so the text is converted here and must give
    // exactly the same double as the cell, with no tolerance.
    case YxdbFieldType::FixedDecimal:
        ASSERT_EQ(cell.kind, CellValue::Float) << where;
        EXPECT_EQ(cell.number, expected.toString().toDouble()) << where << " " << expected.toString().toStdString();
        break;
    case YxdbFieldType::Int16:
    case YxdbFieldType::Int32:
    case YxdbFieldType::Int64:
    case YxdbFieldType::Float:
    case YxdbFieldType::Double:
        ASSERT_EQ(cell.kind, CellValue::Float) << where;
        EXPECT_EQ(cell.number, expected.toDouble()) << where;
        break;
    case YxdbFieldType::SpatialObj:
        // The reference writes shapes in hex and blobs in base64. Both are decoded to raw bytes
        // and put through hostHexText, so the comparison is with the text the host receives and
        // not with the reference's own notation.
        EXPECT_EQ(cell.text, hostHexText(QByteArray::fromHex(expected.toString().toLatin1()))) << where;
        break;
    case YxdbFieldType::Blob:
        EXPECT_EQ(cell.text, hostHexText(QByteArray::fromBase64(expected.toString().toLatin1()))) << where;
        break;
    default:
        // Asserting the kind keeps an empty text apart from a missing cell: an empty reference
        // string has to arrive as a Text cell.
        ASSERT_EQ(cell.kind, CellValue::Text) << where;
        EXPECT_EQ(cell.text, expected.toString()) << where;
        break;
    }
}

struct E2Fixture
{
    // The stem of the file, without an extension. It also names the .jsonl reference and, with its
    // hyphens replaced, the test case, so it has to be unique in the list.
    const char* name;
    // Checked against the number of reference lines before the reader runs, so that a shortened
    // reference cannot agree with a reader that stops early.
    qint64 records;
};

class E2RealFiles : public ::testing::TestWithParam<E2Fixture>
{
};

TEST_P(E2RealFiles, ReadAsTheirReference)
{
    const QString name = QString::fromLatin1(GetParam().name);
    const QString path = e2FixturesDir() + QLatin1Char('/') + name + QStringLiteral(".yxdb");
    // Where the samples are not installed the case is skipped, not failed. Once the sample exists,
    // its reference has to exist too, as the open below is asserted.
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "the real e2 files are not here: " << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    E2Description description;
    QString message;
    // readE2Description returns true on failure and then fills the message, hence ASSERT_FALSE.
    // The description supplies the column names and field types that the table is checked against
    // further down.
    ASSERT_FALSE(readE2Description(file, path, &description, &message)) << message.toStdString();
    QFile reference(e2FixturesDir() + QStringLiteral("/expected/") + name + QStringLiteral(".jsonl"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    QVector<QJsonObject> expected;
    for (const QByteArray& line : reference.readAll().split('\n'))
    {
        // The reference holds one JSON object per line. Splitting at line feeds leaves an empty
        // last piece after a closing line feed, which would otherwise count as one record too
        // many. A line that does not parse becomes an empty object and fails the column count
        // below.
        if (!line.trimmed().isEmpty())
            expected.append(QJsonDocument::fromJson(line).object());
    }
    ASSERT_EQ(expected.size(), GetParam().records);

    // On the run thread and with workers alike.
    for (const char* threads : {"1", "4"})
    {
        SCOPED_TRACE(threads);
        const ReadOutcome read = readYxdbFile(path, {{QStringLiteral("doBlob"), QStringLiteral("1")},
                                                     {QStringLiteral("threads"), QLatin1String(threads)}});
        ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
        ASSERT_EQ(read.table.names.size(), description.columns.size());
        for (int c = 0; c < description.columns.size(); ++c)
        {
            EXPECT_EQ(read.table.names.at(c), description.columns.at(c).name);
            EXPECT_EQ(read.table.types.at(c), hostTypeOf(description.columns.at(c).fieldType));
        }
        ASSERT_EQ(read.rowCount(), expected.size());
        for (int r = 0; r < read.rowCount(); ++r)
        {
            // The equal count here and the contains() check below together show that the record
            // has exactly the described columns. Without contains(), a wrong name would give an
            // undefined value, which is not null and would be compared as 0, false or an empty
            // text.
            ASSERT_EQ(expected.at(r).size(), description.columns.size());
            for (int c = 0; c < description.columns.size(); ++c)
            {
                const E2Column& column = description.columns.at(c);
                ASSERT_TRUE(expected.at(r).contains(column.name));
                expectReferenceCell(column, expected.at(r).value(column.name), read.cell(r, c),
                                    name.toStdString() + " record " + std::to_string(r + 1) + " column " +
                                        column.name.toStdString());
                // The helper's assertions do not end this test, so the first bad cell has to end
                // it here. Otherwise one fault in a sample of 56164 records could print a message
                // for each cell after it.
                if (HasFatalFailure() || HasFailure())
                    return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, E2RealFiles,
                         ::testing::Values(E2Fixture{"empty", 0}, E2Fixture{"int64-four-bytes", 1},
                                           E2Fixture{"double-int64", 1}, E2Fixture{"date", 5}, E2Fixture{"float", 1},
                                           E2Fixture{"bool-long-text", 1}, E2Fixture{"bool-true", 100},
                                           E2Fixture{"int16-zero", 1}, E2Fixture{"int16-null", 46},
                                           E2Fixture{"empty-text", 3}, E2Fixture{"string-byte-int16", 9},
                                           E2Fixture{"int64-null", 413}, E2Fixture{"double-null", 100},
                                           E2Fixture{"int32-null", 2021}, E2Fixture{"text-in-blob-block", 1},
                                           E2Fixture{"fixed-decimal", 1500}, E2Fixture{"spatial", 1188},
                                           E2Fixture{"blob", 1}, E2Fixture{"datetime-three-blocks", 56164}),
                         [](const ::testing::TestParamInfo<E2Fixture>& info) {
                             // GoogleTest allows only letters, digits and underscores in the names
                             // of parameterized cases, so "int16-null" becomes "int16_null".
                             return QString::fromLatin1(info.param.name).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

TEST(E2RealFilesDamaged, TheFileWhoseIndexListsNoBlockIsRefused)
{
    const QString path = e2FixturesDir() + QStringLiteral("/damaged-no-records.yxdb");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "the real e2 files are not here: " << path.toStdString();
    const ReadOutcome read = readYxdbFile(path);
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.rowCount(), 0);
    EXPECT_TRUE(read.lastMessage().contains(QStringLiteral("File '%1' is damaged").arg(path))) << read.lastMessage().toStdString();
}

// Every type at once, in both layouts: one record of values at their tags' bounds,
// one of nulls (by the null rule where no sample shows one), one of zeros and empties.
struct BothLayouts
{
    QByteArray e2;
    QByteArray classic;
};

// The length is given because the bytes start with a NUL, at which a constructor without it would
// stop. Four escaped bytes and the five characters of " blob" make 9; the space also ends the last
// hex escape.
const QByteArray blobBytes("\x00\x01\xfe\xff blob", 9);
// 151 characters, which are 301 bytes in UTF-8 (150 times two, and one) but 302 in UTF-16, so the
// two layouts store different lengths for one text. The closing z shows a cut at the end.
const QString longWide = QString(150, QChar(0x00E9)) + QStringLiteral("z");

// Writes the same three records twice, once through each writer. The order of e2Columns rules
// everything: the values of an e2 record are joined in that order, and the classic setters address
// the columns by index. A column added or moved has to change in the list, in the three joined
// records and in the setters' indices, and the tests below that pick cells by column number depend
// on it too.
BothLayouts everyType()
{
    const QVector<E2Writer::Column> e2Columns = {
        {"b", "Byte"}, {"k", "Bool"}, {"s", "Int16"}, {"i", "Int32"}, {"l", "Int64"}, {"f", "Float"},
        {"d", "Double"}, {"m", "FixedDecimal", 19, 2}, {"day", "Date"}, {"at", "DateTime"},
        {"str", "String", 16}, {"v", "V_String", 255}, {"w", "V_WString", 1000}, {"blob", "Blob", 100},
        {"shape", "SpatialObj", 100}};
    QVector<YxdbWriter::Column> classicColumns;
    for (const E2Writer::Column& c : e2Columns)
        classicColumns.append({c.name, c.type, c.type == QLatin1String("FixedDecimal") ? 19 : c.size});
    const YxdbWriter::Layout layout(classicColumns);
    const QByteArray shape = YxdbWriter::pointShape({1.5, -2});
    // Days count from 1899-12-30, so 45000 is 2023-03-15 and day 0, used in the third record, is
    // 1899-12-30 itself. The e2 record holds the number, the classic one the text made from it.
    const qint64 day = 45000;
    const QString dayText = QDate(1899, 12, 30).addDays(day).toString(QStringLiteral("yyyy-MM-dd"));

    QBuffer e2;
    e2.open(QIODevice::WriteOnly);
    E2Writer::FileWriter writer(&e2, e2Columns);
    // The blob block has to be written before the record, because the record's blob value holds
    // the offset returned here.
    const qint64 blobAt = writer.addBlobBlock(blobBytes);
    // The time is in hundredths of a second: 13 * 3600 + 61 = 46861 seconds, times 100, which is
    // the 13:01:01 of the classic record.
    writer.addRecord(V::integer(255) + V::boolean(true) + V::integer(32767) + V::integer(0x7FFFFFFF) +
                         V::integer(70955678) + V::singleFloat(1.5f) + V::doubleValue(-2.25) + V::decimal("-12.50", 2) +
                         V::date(day) + V::dateTime(day, (13 * 3600 + 61) * 100) + V::text("abc") +
                         V::text("Z\xc3\xbcrich") + V::text(longWide.toUtf8()) + V::inBlobBlock(0x12, blobAt) +
                         V::spatial(shape),
                     true);
    writer.cutBlock();
    // Each null carries the tag of its column's type, and the three text columns share 0x41. Bool
    // gets false instead of a null, so the classic record sets its Bool to 0 too and leaves every
    // other field unset, which reads as missing.
    writer.addRecord(V::null(0x47) + V::boolean(false) + V::null(0x48) + V::null(0x49) + V::null(0x4A) +
                     V::null(0x4B) + V::null(0x4C) + V::null(0x44) + V::null(0x4D) + V::null(0x4E) + V::null(0x41) +
                     V::null(0x41) + V::null(0x41) + V::null(0x52) + V::null(0x43));
    // Blob and shape stay null here, and the classic record leaves fields 13 and 14 unset to
    // match. The three texts are empty, not null, so this record tests that the two are told
    // apart.
    writer.addRecord(V::zero() + V::boolean(false) + V::integer(1) + V::integer(256) + V::integer(32848) +
                     V::singleFloat(0) + V::zero() + V::decimal("0.00", 2) + V::date(0) + V::dateTime(0, 0) +
                     V::text("") + V::text("") + V::text("") + V::null(0x52) + V::null(0x43));
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and so cannot stand
    // in a function that returns one.
    EXPECT_TRUE(writer.finish());

    using YxdbWriter::Record;
    // The classic layout takes decimals, dates and times as text, where the e2 records were given
    // numbers for the dates and times. Equal cells therefore show that both ways of storing them
    // end in the same text or number.
    const QVector<Record> records = {
        Record(layout)
            .setInteger(0, 255)
            .setBoolByte(1, 1)
            .setInteger(2, 32767)
            .setInteger(3, 0x7FFFFFFF)
            .setInteger(4, 70955678)
            .setFloat(5, 1.5f)
            .setDouble(6, -2.25)
            .setBytes(7, "-12.50")
            .setBytes(8, dayText.toLatin1())
            .setBytes(9, (dayText + QStringLiteral(" 13:01:01")).toLatin1())
            .setBytes(10, "abc")
            .setBytes(11, "Z\xc3\xbcrich")
            .setWide(12, longWide)
            .setBytes(13, blobBytes)
            .setBytes(14, shape),
        Record(layout).setBoolByte(1, 0),
        Record(layout)
            .setInteger(0, 0)
            .setBoolByte(1, 0)
            .setInteger(2, 1)
            .setInteger(3, 256)
            .setInteger(4, 32848)
            .setFloat(5, 0)
            .setDouble(6, 0)
            .setBytes(7, "0.00")
            .setBytes(8, "1899-12-30")
            .setBytes(9, "1899-12-30 00:00:00")
            .setBytes(10, "")
            .setBytes(11, "")
            .setWide(12, QString()),
    };
    return {e2.data(), YxdbWriter::fileBytes(layout, records)};
}

// The record blocks the index of the e2 file at path lists; none when it is refused.
QVector<E2IndexEntry> indexOf(const QString& path)
{
    QFile file(path);
    E2Description description;
    QString message;
    if (!file.open(QIODevice::ReadOnly) || readE2Description(file, path, &description, &message))
        return {};
    return description.blocks;
}

// The classic table is the yardstick, so its failure is asserted first and is not mistaken for a
// fault of the e2 side. The row counts are asserted before the loop, which keeps r in range for
// both tables. Both runs have to succeed: a run that is meant to fail cannot be compared with this
// helper.
void expectSameTables(const ReadOutcome& e2, const ReadOutcome& classic)
{
    ASSERT_FALSE(classic.failed) << classic.lastMessage().toStdString();
    ASSERT_FALSE(e2.failed) << e2.lastMessage().toStdString();
    EXPECT_EQ(e2.table.names, classic.table.names);
    EXPECT_EQ(e2.table.types, classic.table.types);
    ASSERT_EQ(e2.rowCount(), classic.rowCount());
    for (int r = 0; r < e2.rowCount(); ++r)
    {
        for (int c = 0; c < e2.table.names.size(); ++c)
        {
            const CellValue& a = e2.cell(r, c);
            const CellValue& b = classic.cell(r, c);
            const std::string where = "record " + std::to_string(r + 1) + " column " + e2.table.names.at(c).toStdString();
            EXPECT_EQ(a.kind, b.kind) << where;
            EXPECT_EQ(a.text, b.text) << where;
            EXPECT_EQ(a.key, b.key) << where;
            EXPECT_EQ(a.bits, b.bits) << where;
        }
    }
}

TEST(E2Files, EveryTypeGivesTheCellsOfAClassicFileUnderEverySetting)
{
    const BothLayouts files = everyType();
    // The settings change which host types and cells come out, and no expected result is written
    // down for them: both files are read under the same settings and compared with each other.
    const Settings cases[] = {
        {},
        {{QStringLiteral("int16ToKey"), QStringLiteral("1")},
         {QStringLiteral("int32ToKey"), QStringLiteral("1")},
         {QStringLiteral("int64ToKey"), QStringLiteral("1")}},
        {{QStringLiteral("doBlob"), QStringLiteral("1")}},
        {{QStringLiteral("spatialAsGeoJSON"), QStringLiteral("1")}},
        {{QStringLiteral("doBlob"), QStringLiteral("1")}, {QStringLiteral("threads"), QStringLiteral("4")}},
        {{QStringLiteral("doBlob"), QStringLiteral("1")}, {QStringLiteral("threads"), QStringLiteral("1")}},
    };
    for (const Settings& settings : cases)
    {
        SCOPED_TRACE(QStringList(settings.keys()).join(QLatin1Char(',')).toStdString());
        expectSameTables(readYxdbBytes(files.e2, settings), readYxdbBytes(files.classic, settings));
    }
    // A sanity check of the comparison itself: the values are there.
    const ReadOutcome read = readYxdbBytes(files.e2, {{QStringLiteral("spatialAsGeoJSON"), QStringLiteral("1")}});
    // Two readings that were wrong in the same way would still agree, so a few cells are checked
    // against fixed values. Row 1 is the null record, whose date is missing; row 2 is the record
    // of zeros and empties, whose text is empty and yet not missing.
    ASSERT_EQ(read.rowCount(), 3);
    EXPECT_EQ(read.cell(0, 11).text, QStringLiteral("Z\u00fcrich"));
    EXPECT_EQ(read.cell(0, 14).text, QStringLiteral(R"({"type":"Point","coordinates":[1.5,-2]})"));
    EXPECT_EQ(read.cell(0, 7).number, -12.5);
    EXPECT_TRUE(read.cell(1, 8).isMissing());
    EXPECT_EQ(read.cell(2, 11).text, QString());
    EXPECT_FALSE(read.cell(2, 11).isMissing());
}

TEST(E2Files, TheEncodingSettingsLeaveItsUtf8TextAsItIs)
{
    const BothLayouts files = everyType();
    // The classic file is read without settings, since there the encoding settings could change
    // the text. The e2 file is read with them and still has to give the same cells.
    const ReadOutcome utf8 = readYxdbBytes(files.classic);
    for (const Settings& settings : {Settings{{QStringLiteral("encoding"), QStringLiteral("1")}},
                                     Settings{{QStringLiteral("detectEncoding"), QStringLiteral("1")}}})
        expectSameTables(readYxdbBytes(files.e2, settings), utf8);
}

// Records over three blocks, read whole on the run thread and by workers.
TEST(E2Files, ThreeRecordBlocksOnTheRunThreadAndOnWorkers)
{
    const QVector<E2Writer::Column> columns = {{"n", "Int32"}, {"t", "V_String", 100}};
    QVector<QByteArray> records;
    for (int i = 0; i < 3000; ++i)
        records.append(V::integer(quint64(i)) + V::text("record " + QByteArray::number(i)));
    E2Writer::Options options;
    options.blockSize = 20000;
    FixtureFiles files;
    const QString path = files.write(E2Writer::fileBytes(columns, records, options));
    // Makes sure that the block size really split the records. If they all fitted into one block,
    // the loop below would pass without testing blocks at all.
    ASSERT_GE(indexOf(path).size(), 3);
    for (const char* threads : {"1", "2", "4", "0"})
    {
        SCOPED_TRACE(threads);
        const ReadOutcome read = readYxdbFile(path, {{QStringLiteral("threads"), QLatin1String(threads)}});
        ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
        ASSERT_EQ(read.rowCount(), 3000);
        for (int i = 0; i < 3000; ++i)
        {
            ASSERT_EQ(read.cell(i, 0).number, double(i));
            ASSERT_EQ(read.cell(i, 1).text, QStringLiteral("record %1").arg(i));
        }
    }
}

// Blocks of many thousand records, which workers image in runs, and the run
// thread alone in runs of fixed records: every run, window and thread count
// gives the rows of values read on the run thread (one worker, which only
// expands), with text and without, and a value refused in a later run of a
// block stops the run at its record with the same message after the same rows.
TEST(E2Files, RecordsImagedInRunsGiveTheRowsOfTheRunThread)
{
    for (const bool withText : {true, false})
    {
        SCOPED_TRACE(withText ? "with text" : "fixed numbers and dates");
        QVector<E2Writer::Column> columns = {{"n", "Int32"}, {"big", "Int64"}, {"d", "Double"},  {"f", "Float"},
                                             {"b", "Bool"},  {"y", "Byte"},    {"day", "Date"}, {"at", "DateTime"}};
        // Position 6 is just before the Date column. The record lambda puts its text value at the
        // same place, and the two have to move together, as the values carry no column names.
        if (withText)
            columns.insert(6, {"t", "V_String", 100});
        // Builds record i. Each 97th is null in all columns but Bool, and of the others each 11th
        // has an empty text: record 97 is null, 11 is empty, and 1067, a multiple of both, is
        // null. The day is a parameter so that one record can later be given a day out of range; a
        // null record ignores it. The time is whole seconds below one day, times 100.
        const auto record = [withText](int i, qint64 day) {
            const QByteArray text =
                !withText ? QByteArray() : i % 97 == 0 ? V::null(0x41) : V::text(i % 11 ? "t\xc3\xa9xt " + QByteArray::number(i) : QByteArray());
            if (i % 97 == 0)
                return V::null(0x49) + V::null(0x4A) + V::null(0x4C) + V::null(0x4B) + V::boolean(false) + V::null(0x47) +
                       text + V::null(0x4D) + V::null(0x4E);
            return V::integer(quint64(i)) + V::integer(quint64(i) * 7919) + V::doubleValue(i * 0.25) +
                   V::singleFloat(float(i % 1000) / 8.0f) + V::boolean(i % 3 == 1) + V::integer(quint64(i & 255)) + text +
                   V::date(day) + V::dateTime(day, (i % 86400) * 100);
        };
        QVector<QByteArray> records;
        for (int i = 0; i < 30000; ++i)
            records.append(record(i, 40000 + i % 5000));
        E2Writer::Options options;
        options.blockSize = 700000;
        FixtureFiles files;
        const QString path = files.write(E2Writer::fileBytes(columns, records, options));
        const QVector<E2IndexEntry> blocks = indexOf(path);
        ASSERT_GE(blocks.size(), 2);
        // The first block must hold more than two runs of 4096 records, so that a third run exists
        // in it. With a smaller block the windows and the refused record below would no longer
        // fall into the runs they are meant for.
        ASSERT_GT(blocks.at(0).count, 2 * 4096);
        struct Window
        {
            const char* offset;
            const char* limit;
        };
        // The windows are set around the run edge at 4096. Offset 4095 with limit 3 takes records
        // from both sides of it, 4096 starts right on it, 9000 with 20000 starts inside the third
        // run and goes on over many more, and 29999 reaches the end of the file. A null pointer
        // leaves the setting out.
        const Window windows[] = {{nullptr, nullptr}, {"4095", "3"},     {"4096", "5000"},
                                  {"9000", "20000"},  {"29999", nullptr}, {"12345", "1"}};
        const Settings asText = {{QStringLiteral("int64AsText"), QStringLiteral("1")}};
        for (const Settings& base : {Settings(), asText})
            for (const Window& window : windows)
            {
                Settings settings = base;
                if (window.offset)
                    settings.insert(QStringLiteral("recordOffset"), QLatin1String(window.offset));
                if (window.limit)
                    settings.insert(QStringLiteral("recordLimit"), QLatin1String(window.limit));
                // A copy, so that the thread count of the yardstick stays out of settings, in
                // which the loop below sets its own count on each pass.
                Settings oneWorker = settings;
                oneWorker.insert(QStringLiteral("threads"), QStringLiteral("2"));
                const ReadOutcome expected = readYxdbFile(path, oneWorker);
                ASSERT_FALSE(expected.failed) << expected.lastMessage().toStdString();
                // Two empty tables would compare as equal, so a window that selects nothing must
                // not pass.
                ASSERT_GT(expected.rowCount(), 0);
                for (const char* threads : {"1", "3", "5", "0"})
                {
                    SCOPED_TRACE(std::string(threads) + " threads, offset " + (window.offset ? window.offset : "-") +
                                 ", limit " + (window.limit ? window.limit : "-") +
                                 (base.isEmpty() ? "" : ", Int64 as text"));
                    settings.insert(QStringLiteral("threads"), QLatin1String(threads));
                    expectSameTables(readYxdbFile(path, settings), expected);
                }
            }

        // A date past 9999-12-31 in the third run of the first block.
        records[9000] = record(9000, 3000000);
        const QString refused = files.write(E2Writer::fileBytes(columns, records, options), QStringLiteral("refused.yxdb"));
        const ReadOutcome expected = readYxdbFile(refused, {{QStringLiteral("threads"), QStringLiteral("2")}});
        ASSERT_TRUE(expected.failed);
        ASSERT_EQ(expected.rowCount(), 9000);
        EXPECT_TRUE(expected.lastMessage().contains(QLatin1String("record 9001, column 'day'")))
            << expected.lastMessage().toStdString();
        for (const char* threads : {"1", "3", "5"})
        {
            SCOPED_TRACE(threads);
            const ReadOutcome read = readYxdbFile(refused, {{QStringLiteral("threads"), QLatin1String(threads)}});
            EXPECT_TRUE(read.failed);
            EXPECT_EQ(read.lastMessage(), expected.lastMessage());
            ASSERT_EQ(read.rowCount(), expected.rowCount());
            // The cells are compared here one by one because expectSameTables requires both runs
            // to have succeeded.
            for (int r = 0; r < read.rowCount(); ++r)
                for (int c = 0; c < columns.size(); ++c)
                {
                    ASSERT_EQ(read.cell(r, c).kind, expected.cell(r, c).kind) << r << " " << c;
                    ASSERT_EQ(read.cell(r, c).text, expected.cell(r, c).text) << r << " " << c;
                    ASSERT_EQ(read.cell(r, c).key, expected.cell(r, c).key) << r << " " << c;
                    ASSERT_EQ(read.cell(r, c).bits, expected.cell(r, c).bits) << r << " " << c;
                }
        }
    }
}

TEST(E2Files, ZeroRecordsDeclareTheColumnsAndEnd)
{
    const ReadOutcome read = readYxdbBytes(E2Writer::fileBytes({{"a", "Int32"}, {"b", "V_String", 10}}, {}));
    ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
    EXPECT_EQ(read.rowCount(), 0);
    EXPECT_EQ(read.table.names, (QVector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(E2Files, TheRecordCountIsKnownBeforeTheFirstRecord)
{
    QVector<QByteArray> records(4, V::integer(7));
    FixtureFiles files;
    // Each step gives one record, and the step after the last returns true. One record out of four
    // makes a completion of 0.25, which can only come out if the total is known by then; three
    // more steps give the other records and the fifth ends the run.
    SteppedRun run(files.write(E2Writer::fileBytes({{"a", "Int16"}}, records)));
    run.start();
    EXPECT_FALSE(run.step());
    EXPECT_EQ(run.action().computeCompletion(), 0.25f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(run.step());
    EXPECT_TRUE(run.step());
    EXPECT_EQ(run.table().rows.size(), 4);
    EXPECT_EQ(run.parameters().runStatus, 0);
}

// Where the layout is not known, or a value has no cell: the run fails at that
// record with the file, record, column and byte, after the records before it.
TEST(E2Files, WhatTheLayoutDoesNotHoldFailsAfterTheRecordsBeforeIt)
{
    const QVector<E2Writer::Column> columns = {{"n", "Int32"}, {"day", "Date"}, {"at", "DateTime"},
                                               {"m", "FixedDecimal", 19, 2}, {"t", "V_String", 100}, {"blob", "Blob", 10}};
    // The cases are cut from this record. What is kept after a replaced value is measured by the
    // size of the good value, not of the new one, so a replacement may be longer or shorter
    // without shifting its neighbours.
    const QByteArray good = V::integer(1) + V::date(1) + V::dateTime(1, 100) + V::decimal("1.50", 2) + V::text("x") +
                            V::null(0x52);
    struct Case
    {
        const char* label;
        QByteArray third;
        const char* found;
    };
    // Each case spoils one value and leaves the others readable. The tag is overwritten in place,
    // 150 hundredths are one and a half seconds, a scale of 1 meets a column declared with 2, and
    // the byte 0xFF occurs in no UTF-8 text. Where one byte is cut from the end, it is the null
    // blob, which is its tag alone.
    const Case cases[] = {
        {"an unknown tag", V::integer(1).replace(0, 1, "\x05") + good.mid(V::integer(1).size()), "column 'n': tag 0x05"},
        {"a date past 9999", V::integer(1) + V::date(3000000) + good.mid(V::integer(1).size() + V::date(1).size()),
         "column 'day': its date of day 3000000"},
        {"hundredths of a second", good.left(V::integer(1).size() + V::date(1).size()) + V::dateTime(1, 150) +
                                       good.mid(V::integer(1).size() + V::date(1).size() + V::dateTime(1, 100).size()),
         "column 'at': its time of 150 hundredths"},
        {"a scale not the metadata's",
         good.left(V::integer(1).size() + V::date(1).size() + V::dateTime(1, 100).size()) + V::decimal("1.5", 1) +
             V::text("x") + V::null(0x52),
         "column 'm'"},
        {"text that is not UTF-8",
         good.left(good.size() - V::text("x").size() - 1) + V::text("\xff") + V::null(0x52), "column 't'"},
        {"a blob offset with no blob block", good.left(good.size() - 1) + V::inBlobBlock(0x12, 12345), "column 'blob'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        FixtureFiles files;
        // The bad record stands third, with a good one after it: exactly two rows show that the
        // records before it are delivered and that reading does not go on past it.
        const QString path = files.write(E2Writer::fileBytes(columns, {good, good, c.third, good}));
        const ReadOutcome read = readYxdbFile(path);
        EXPECT_TRUE(read.failed);
        EXPECT_EQ(read.runStatus, 5);
        EXPECT_EQ(read.rowCount(), 2);
        const QString message = read.lastMessage();
        EXPECT_TRUE(message.contains(QStringLiteral("File '%1', record 3, ").arg(path))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.found))) << message.toStdString();
    }
}

TEST(E2Files, DamagedBlocksAndIndexFailWithTheirMessages)
{
    const QVector<E2Writer::Column> columns = {{"n", "Int32"}};
    const QVector<QByteArray> records(3, V::integer(9));
    struct Case
    {
        const char* label;
        E2Writer::Options options;
        int rows;
        const char* found;
    };
    E2Writer::Options codec;
    codec.codec = 0x0B;
    E2Writer::Options missing;
    missing.listMissingBlock = true;
    // Neither case gives any row. With the unknown codec the block holding the three records
    // cannot be expanded, so there is no good record to deliver first. The messages have to name
    // the file, but no record is asked for.
    const Case cases[] = {
        {"an unknown codec byte", codec, 0, "0x0b"},
        // Refused at the opening, as the index is read whole before the first record.
        {"an index listing a block that is not there", missing, 0, "is damaged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        FixtureFiles files;
        const QString path = files.write(E2Writer::fileBytes(columns, records, c.options));
        const ReadOutcome read = readYxdbFile(path);
        EXPECT_TRUE(read.failed);
        EXPECT_EQ(read.rowCount(), c.rows);
        EXPECT_TRUE(read.lastMessage().contains(path)) << read.lastMessage().toStdString();
        EXPECT_TRUE(read.lastMessage().contains(QLatin1String(c.found))) << read.lastMessage().toStdString();
    }
}
} // namespace
