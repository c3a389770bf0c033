// The record window (recordOffset, recordLimit) and the column choice (columns):
// every cut read is the full read cut the same way, on both layouts, across block
// boundaries and records that cross blocks, whatever the threads.

#include "readerharness.h"
#include "yxdbwriter/e2writer.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// Compares reads limited by recordOffset, recordLimit and columns with the matching part of a full
// read of the same file. Builders make files in two layouts, classic and E2, with blocks small
// enough that records cross them or with large ones. expectCutsOfTheFullRead writes the bytes,
// reads the whole file once per thread count and then checks the cuts against that read, so the
// expected cells come from the reader itself and not from the builders. The last two tests cover
// refused column choices and a damaged block. This constant is shared by the small builders and
// the default argument of that check.
const int recordCount = 40;

// Variable records of growing length in small blocks of both kinds: many cross blocks.
QByteArray classicVariableFile()
{
    // Mixes fixed and variable columns, so the length of a record is known only from its own
    // bytes.
    const Layout layout(columnsOf({"i:Int32", "v:V_String:1000", "d:Double", "b:Bool", "s:String:6", "w:V_WString:100"}));
    Options options;
    options.blockSizes = {90, 200, 64};
    options.blockKinds = {BlockKind::Compressed, BlockKind::Stored, BlockKind::Compressed};
    QVector<Record> records;
    for (int n = 0; n < recordCount; ++n)
    {
        Record record(layout);
        // Text grows by 5 bytes a record, from none in record 0 to 195 in record 39, more than a
        // block of 90 or 64 can hold.
        record.setInteger(0, n * 7 - 3).setBytes(1, QByteArray(n * 5, char('a' + n % 26))).setDouble(2, n / 4.0);
        // The Bool byte runs through 0, 1 and 2, and the wide text has 0 to 8 characters outside
        // ASCII.
        record.setBoolByte(3, n % 3).setBytes(4, QByteArray::number(n)).setWide(5, QString(n % 9, QChar(0x00E9)));
        // Records 0, 5, 10 up to 35 have no Double, so missing cells are compared as well.
        if (n % 5 == 0)
            record.setMissing(2);
        records.append(record);
    }
    return fileBytes(layout, records, options);
}

// Fixed records of 13 bytes in blocks of 37: records cross blocks, none lies on a boundary's grid.
QByteArray classicFixedFile()
{
    const Layout layout(columnsOf({"i:Int32", "d:Double"}));
    Options options;
    // Neither size is a multiple of the record width, so block ends fall inside records.
    options.blockSizes = {37, 50};
    options.blockKinds = {BlockKind::Stored, BlockKind::Compressed};
    QVector<Record> records;
    for (int n = 0; n < recordCount; ++n)
    {
        Record record(layout);
        record.setInteger(0, n).setDouble(1, n * 1.5);
        records.append(record);
    }
    return fileBytes(layout, records, options);
}

// Record blocks of a few records each.
QByteArray e2File()
{
    const QVector<E2Writer::Column> columns{{QStringLiteral("i"), QStringLiteral("Int32")},
                                            {QStringLiteral("v"), QStringLiteral("V_String"), 1000},
                                            {QStringLiteral("d"), QStringLiteral("Double")},
                                            {QStringLiteral("b"), QStringLiteral("Bool")}};
    QVector<QByteArray> records;
    // The values are joined in the order of the columns above, and the two must stay in step. Text
    // grows from 0 to 117 bytes, so the number of records in a block varies.
    for (int n = 0; n < recordCount; ++n)
        records.append(E2Writer::Values::integer(quint64(n)) + E2Writer::Values::text(QByteArray(n * 3, 'x')) +
                       E2Writer::Values::doubleValue(n / 8.0) + E2Writer::Values::boolean(n % 2 == 1));
    E2Writer::Options options;
    options.blockSize = 60;
    return E2Writer::fileBytes(columns, records, options);
}

// Compares bits rather than number, so the result does not depend on floating-point equality,
// under which a NaN differs from itself.
bool sameCell(const CellValue& a, const CellValue& b)
{
    return a.kind == b.kind && a.text == b.text && a.key == b.key && a.bits == b.bits && a.raw == b.raw;
}

// One window and column choice to read. The order of the columns matters, as the output must
// follow it and not the file.
struct WindowCase
{
    // Records to skip; it may lie at or past the end, which gives no rows and no failure.
    qint64 offset;
    qint64 limit; // -1: none
    QStringList columns; // empty: every column
};

QVector<WindowCase> windowCases(const QStringList& names, qint64 count)
{
    // The file's default, a choice in reverse order, a single column, and every column by name.
    // Needs at least two columns for names.at(1).
    const QVector<QStringList> choices{{}, {names.last(), names.first()}, {names.at(1)}, names};
    QVector<WindowCase> cases;
    // For 40 records the offsets are 0, 1, 7, 13, 20, 39, 40 and 45. With five limits and four
    // column choices that makes 160 cases; the last two offsets leave nothing to read.
    for (const qint64 offset : {qint64(0), qint64(1), qint64(7), qint64(13), count / 2, count - 1, count, count + 5})
        for (const qint64 limit : {-1, 0, 1, 5, 100})
            for (const QStringList& columns : choices)
                cases.append({offset, limit, columns});
    return cases;
}

// Every case of cases (none: windowCases) against the full read.
void expectCutsOfTheFullRead(const QByteArray& bytes, qint64 recordCount = ::recordCount,
                             QVector<WindowCase> cases = QVector<WindowCase>())
{
    FixtureFiles files;
    const QString path = files.write(bytes);
    // The full read is repeated for each thread count, so a cut is compared with a read made the
    // same way.
    for (const char* threads : {"1", "3"})
    {
        const Settings base{{QStringLiteral("threads"), QLatin1String(threads)}};
        const ReadOutcome full = readYxdbFile(path, base);
        ASSERT_FALSE(full.failed) << full.lastMessage().toStdString();
        // Without this, a full read that lost records would pass as the reference. The parameter
        // hides the constant of the same name, which is why the default is written ::recordCount.
        ASSERT_EQ(full.rowCount(), recordCount);
        const QStringList names(full.table.names.begin(), full.table.names.end());
        for (const WindowCase& c : cases.isEmpty() ? windowCases(names, recordCount) : cases)
        {
            // Adds the combination to the message of a failure inside this round, which would
            // otherwise not show which case it was.
            SCOPED_TRACE(QStringLiteral("threads %1, offset %2, limit %3, columns %4")
                             .arg(QLatin1String(threads))
                             .arg(c.offset)
                             .arg(c.limit)
                             .arg(c.columns.join(QLatin1Char(',')))
                             .toStdString());
            Settings settings = base;
            settings.insert(QStringLiteral("recordOffset"), QString::number(c.offset));
            settings.insert(QStringLiteral("recordLimit"), QString::number(c.limit));
            settings.insert(QStringLiteral("columns"), c.columns.join(QLatin1Char('\n')));
            const ReadOutcome cut = readYxdbFile(path, settings);
            ASSERT_FALSE(cut.failed) << cut.lastMessage().toStdString();
            EXPECT_EQ(cut.runStatus, 0);
            // Maps a column of the cut to its index in the full read: for names i, v, d, b and the
            // choice b, i it holds 3, 0.
            QVector<int> chosen;
            for (const QString& name : c.columns.isEmpty() ? names : c.columns)
                chosen.append(names.indexOf(name));
            ASSERT_EQ(cut.table.names.size(), chosen.size());
            for (int i = 0; i < chosen.size(); ++i)
            {
                EXPECT_EQ(cut.table.names.at(i), full.table.names.at(chosen.at(i)));
                EXPECT_EQ(cut.table.types.at(i), full.table.types.at(chosen.at(i)));
            }
            // Clipped to the record count: offset 45 of 40 gives first = 40 and end = 40, so no
            // rows. Offset 39 with limit 5 gives end = 40 and one row.
            const qint64 first = qMin<qint64>(c.offset, recordCount);
            const qint64 end = c.limit < 0 ? recordCount : qMin<qint64>(recordCount, first + c.limit);
            // Must stop on a difference, because the loop below takes its row numbers from the
            // cut.
            ASSERT_EQ(cut.rowCount(), end - first);
            for (int r = 0; r < cut.rowCount(); ++r)
                for (int i = 0; i < chosen.size(); ++i)
                    ASSERT_TRUE(sameCell(cut.cell(r, i), full.cell(int(first) + r, chosen.at(i))))
                        << "row " << r << ", column " << i;
        }
    }
}

// Two record blocks of many records whose text does not compress: a window
// within a block expands only the part of it up to the window's end.
QByteArray e2LargeBlocksFile(qint64 count)
{
    const QVector<E2Writer::Column> columns{{QStringLiteral("i"), QStringLiteral("Int32")},
                                            {QStringLiteral("v"), QStringLiteral("V_String"), 1000},
                                            {QStringLiteral("d"), QStringLiteral("Double")}};
    QVector<QByteArray> records;
    // A fixed start value gives the same bytes in every run, so a failure can be repeated.
    quint32 seed = 34;
    for (qint64 n = 0; n < count; ++n)
    {
        // Lengths run from 100 to 299. The bytes start undefined, and the loop below sets every
        // one.
        QByteArray text(int(100 + n % 200), Qt::Uninitialized);
        for (char& c : text)
        {
            // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on.
            seed = seed * 1103515245u + 12345u;
            // Takes the upper bits and keeps to 90 printable characters, from ! to z.
            c = char('!' + (seed >> 16) % 90);
        }
        records.append(E2Writer::Values::integer(quint64(n)) + E2Writer::Values::text(text) +
                       E2Writer::Values::doubleValue(n / 8.0));
    }
    E2Writer::Options options;
    // 409600 bytes. The 3000 records of the test carry 598500 bytes of text, too much for one
    // block and well within two.
    options.blockSize = 400 * 1024;
    return E2Writer::fileBytes(columns, records, options);
}
} // namespace

TEST(ReadingLoop, WindowClassicVariableRecordsAcrossBlocksAreTheFullReadCut)
{
    expectCutsOfTheFullRead(classicVariableFile());
}

TEST(ReadingLoop, WindowClassicFixedRecordsAcrossBlocksAreTheFullReadCut)
{
    expectCutsOfTheFullRead(classicFixedFile());
}

TEST(ReadingLoop, WindowE2RecordsOfManyBlocksAreTheFullReadCut)
{
    expectCutsOfTheFullRead(e2File());
}

// Windows whose records take less than a block are read on the run thread,
// longer ones with workers: both are the full read cut, fixed records or not.
TEST(ReadingLoop, WindowClassicRecordsOfManyLargeBlocksAreTheFullReadCut)
{
    const Layout layout(columnsOf({"i:Int32", "d:Double", "v:V_String:100"}));
    const qint64 count = 30000;
    for (const bool variable : {false, true})
    {
        SCOPED_TRACE(variable ? "variable" : "fixed");
        // The fixed layout is the same without its last column, so the cases below, which name
        // only i and d, suit both.
        const Layout used = variable ? layout : Layout(columnsOf({"i:Int32", "d:Double"}));
        QVector<Record> records;
        for (qint64 n = 0; n < count; ++n)
        {
            Record record(used);
            record.setInteger(0, int(n)).setDouble(1, n / 4.0);
            // The fixed layout has no column 2 to set.
            if (variable)
                record.setBytes(2, QByteArray::number(n * 31));
            records.append(record);
        }
        Options options;
        options.blockSizes = {70000, 33333};
        // Windows of 50 and 100 records stay far below a block of 70000 bytes, while 20000 records
        // hold at least 240000 bytes of numbers and span several. The window from 29990 without a
        // limit returns the last ten records.
        const QVector<WindowCase> cases{{0, 100, {}},     {5, 3000, {QStringLiteral("d")}}, {0, 20000, {}},
                                        {17000, 50, {}}, {29990, -1, {QStringLiteral("i")}}, {1000, 28000, {}}};
        expectCutsOfTheFullRead(fileBytes(used, records, options), count, cases);
    }
}

TEST(ReadingLoop, WindowE2RecordsWithinLargeBlocksAreTheFullReadCut)
{
    // The count goes in twice, for building the file and for checking the full read, and both must
    // agree.
    expectCutsOfTheFullRead(e2LargeBlocksFile(3000), 3000);
}

TEST(ReadingLoop, WindowAColumnTheFileLacksFailsTheRunNamingTheFilesColumns)
{
    // Both files begin with the columns i and v, so the same messages and choices serve both
    // layouts.
    for (const QByteArray& bytes : {classicVariableFile(), e2File()})
    {
        FixtureFiles files;
        const QString path = files.write(bytes);
        // One valid name does not save the choice: the run fails before any row is delivered.
        const ReadOutcome missing = readYxdbFile(path, {{QStringLiteral("columns"), QStringLiteral("i\nnope")}});
        EXPECT_TRUE(missing.failed);
        EXPECT_EQ(missing.runStatus, 5);
        EXPECT_EQ(missing.rowCount(), 0);
        // Only the start is compared, since the files differ in the columns after v.
        EXPECT_TRUE(missing.lastMessage().startsWith(QStringLiteral("File '%1' has no column 'nope'; its columns: 'i', 'v', ").arg(path)))
            << missing.lastMessage().toStdString();
        const ReadOutcome twice = readYxdbFile(path, {{QStringLiteral("columns"), QStringLiteral("i\nv\ni")}});
        EXPECT_TRUE(twice.failed);
        EXPECT_EQ(twice.lastMessage(), QStringLiteral("Column 'i' of file '%1' is chosen twice").arg(path));
        // Empty lines choose nothing; names are exact: no trimming, no case folding.
        const ReadOutcome lines = readYxdbFile(path, {{QStringLiteral("columns"), QStringLiteral("\nv\n\ni\n")}});
        ASSERT_FALSE(lines.failed) << lines.lastMessage().toStdString();
        // The columns come in the order of the setting, v before i, although the file has i first.
        EXPECT_EQ(lines.table.names, (QVector<QString>{QStringLiteral("v"), QStringLiteral("i")}));
        EXPECT_TRUE(readYxdbFile(path, {{QStringLiteral("columns"), QStringLiteral("I")}}).failed);
        EXPECT_TRUE(readYxdbFile(path, {{QStringLiteral("columns"), QStringLiteral(" i")}}).failed);
    }
}

TEST(ReadingLoop, WindowADamagedBlockBeforeTheWindowStillFailsTheRun)
{
    // Skipping past a corrupt block must expand it, and so fail.
    FixtureFiles files;
    Options options;
    const Layout layout(columnsOf({"i:Int32"}));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FileWriter writer(&buffer, layout, options);
    for (int n = 0; n < 10; ++n)
        writer.addRecord(Record(layout).setInteger(0, n));
    // Ends the block after ten good records, so the damaged bytes form a block of their own.
    writer.cutBlock();
    writer.addRawBlock(5, QByteArray("\xE0\xFF\xFF\xFF\xFF", 5)); // a back reference before the start
    writer.finish();
    QByteArray damaged = buffer.data();
    // The header counts the records that the damaged block would have held too.
    damaged.replace(104, 8, le64(20));
    const QString path = files.write(damaged);
    // Record 15 would lie in the damaged block, after the ten good ones. The run must fail with a
    // message rather than end quietly with no rows.
    const ReadOutcome skipped = readYxdbFile(path, {{QStringLiteral("recordOffset"), QStringLiteral("15")}});
    EXPECT_TRUE(skipped.failed);
    EXPECT_EQ(skipped.runStatus, 5);
    EXPECT_EQ(skipped.rowCount(), 0);
    EXPECT_FALSE(skipped.lastMessage().isEmpty());
    // The window ends with the last good record, so the same file reads without failure: damage
    // after the window does not matter.
    const ReadOutcome before = readYxdbFile(path, {{QStringLiteral("recordLimit"), QStringLiteral("10")}});
    EXPECT_FALSE(before.failed) << before.lastMessage().toStdString();
    EXPECT_EQ(before.rowCount(), 10);
}
