// Looking before reading, through the real program: read and check with
// --limit, --offset and --columns, head on a terminal and off it, info on
// many files of both layouts, a damaged one among them.
#include "tests/support/commandrun.h"
#include "yxdbwriter/e2writer.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// Shared by the three writers and the expected counts. The cuts below also rest on it: an offset
// of 25 leaves 5 records, and 30 records of 5 bytes make 150.
const int records = 30;

// Variable records in small blocks of both kinds: records cross blocks.
QString writeClassic(const QTemporaryDir& directory)
{
    const Layout layout({{QStringLiteral("id"), QStringLiteral("Int32")},
                         {QStringLiteral("name"), QStringLiteral("V_String"), 100},
                         {QStringLiteral("price"), QStringLiteral("FixedDecimal"), 8}});
    Options options;
    options.blockSizes = {70, 150};
    options.blockKinds = {BlockKind::Compressed, BlockKind::Stored};
    QVector<Record> rows;
    for (int n = 0; n < records; ++n)
    {
        // The names run from no z to six, so the record lengths vary. The comma in each name
        // forces quotes in CSV, and the price of record n is the text n.5.
        Record record(layout);
        record.setInteger(0, n).setBytes(1, "item, " + QByteArray(n % 7, 'z')).setBytes(2, QByteArray::number(n) + ".5");
        rows.append(record);
    }
    const QString path = directory.filePath(QStringLiteral("classic.yxdb"));
    writeBytes(path, fileBytes(layout, rows, options));
    return path;
}

// Fixed records of 5 bytes, 12 records to a stored block: the blocks' sizes are known.
QString writeFixed(const QTemporaryDir& directory)
{
    const Layout layout({{QStringLiteral("n"), QStringLiteral("Int32")}});
    // Stored blocks are not compressed, so the compressed and the expanded byte counts must agree.
    Options options;
    options.blockSizes = {60};
    options.blockKinds = {BlockKind::Stored};
    QVector<Record> rows;
    for (int n = 0; n < records; ++n)
        rows.append(Record(layout).setInteger(0, n));
    const QString path = directory.filePath(QStringLiteral("fixed.yxdb"));
    writeBytes(path, fileBytes(layout, rows, options));
    return path;
}

// Holds the same ids and names as the classic file, without the price, so one test can expect the
// same cuts from both layouts. The small block size spreads the 30 records over several blocks.
QString writeE2(const QTemporaryDir& directory)
{
    const QVector<E2Writer::Column> columns{{QStringLiteral("id"), QStringLiteral("Int32")},
                                            {QStringLiteral("name"), QStringLiteral("V_String"), 100}};
    QVector<QByteArray> values;
    // One byte string per record, its values joined in the order of the columns.
    for (int n = 0; n < records; ++n)
        values.append(E2Writer::Values::integer(quint64(n)) + E2Writer::Values::text("item, " + QByteArray(n % 7, 'z')));
    E2Writer::Options options;
    options.blockSize = 50;
    const QString path = directory.filePath(QStringLiteral("e2.yxdb"));
    writeBytes(path, E2Writer::fileBytes(columns, values, options));
    return path;
}

// The lines of CSV text, each without its \r\n.
QList<QByteArray> lines(const QByteArray& text)
{
    // The newline ending the last line leaves an empty piece after the split. Just that one is
    // removed, so an empty line before it would still show. A line break inside a quoted field
    // would be split as well; the names written above have none.
    QList<QByteArray> all = text.split('\n');
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    for (QByteArray& line : all)
        if (line.endsWith('\r'))
            line.chop(1);
    return all;
}
} // namespace

TEST(ReadCommand, LookReadCutsAreTheFullReadCut)
{
    QTemporaryDir directory;
    for (const QString& path : {writeClassic(directory), writeE2(directory)})
    {
        const CommandRun full = runVostrel({"read", path});
        ASSERT_EQ(full.exitCode, 0) << full.errors.toStdString();
        const QList<QByteArray> all = lines(full.output);
        // The header line and the 30 records; the indexes below depend on it.
        ASSERT_EQ(all.size(), records + 1);
        const CommandRun cut = runVostrel({"read", path, "--offset", "9", "--limit", "4"});
        ASSERT_EQ(cut.exitCode, 0) << cut.errors.toStdString();
        EXPECT_EQ(lines(cut.output), QList<QByteArray>{all.at(0)} + all.mid(10, 4));
        const CommandRun columns = runVostrel({"read", path, "--columns", "name,id", "--limit", "2"});
        ASSERT_EQ(columns.exitCode, 0) << columns.errors.toStdString();
        // The columns come in the order asked for, not in the file's. Record 0 has a name without
        // any z, which leaves its trailing blank visible inside the quotes.
        EXPECT_EQ(columns.output, QByteArray("name,id\r\n\"item, \",0\r\n\"item, z\",1\r\n"));
        // An offset past the end is no error: the count is 0 and the run succeeds.
        const CommandRun past = runVostrel({"check", path, "--offset", "1000"});
        EXPECT_EQ(past.exitCode, 0) << past.errors.toStdString();
        EXPECT_EQ(past.output, QByteArray("0 records\n"));
        const CommandRun some = runVostrel({"check", path, "--offset", "25", "--limit", "10"});
        EXPECT_EQ(some.output, QByteArray("5 records\n"));
        // A limit of 0 means no records, not no limit.
        const CommandRun none = runVostrel({"check", path, "--limit", "0"});
        EXPECT_EQ(none.output, QByteArray("0 records\n"));
        // The command line itself is well formed and only the file's columns show the mistake, so
        // the exit code is 1 and not the 2 of a negative limit. The expected text stops after
        // 'name', where the classic file goes on with its price column.
        const CommandRun bad = runVostrel({"read", path, "--columns", "id,price2"});
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_TRUE(bad.errors.contains(QStringLiteral("has no column 'price2'; its columns: 'id', 'name'")))
            << bad.errors.toStdString();
        EXPECT_FALSE(bad.errors.contains(QStringLiteral("does not look like"))) << bad.errors.toStdString();
        EXPECT_EQ(runVostrel({"read", path, "--limit", "-1"}).exitCode, 2);
    }
}

TEST(ReadCommand, LookHeadIsCsvOffATerminalAndATableOnOne)
{
    QTemporaryDir directory;
    const QString path = writeClassic(directory);
    const QList<QByteArray> all = lines(runVostrel({"read", path}).output);
    const CommandRun head = runVostrel({"head", path});
    ASSERT_EQ(head.exitCode, 0) << head.errors.toStdString();
    // head shows 10 records unless told otherwise, so with the header that is the first 11 lines
    // of the full read.
    EXPECT_EQ(lines(head.output), all.mid(0, 11));
    EXPECT_EQ(lines(runVostrel({"head", path, "-n", "0"}).output), all.mid(0, 1));
    EXPECT_EQ(lines(runVostrel({"head", path, "-n", "2", "--columns", "price"}).output),
              (QList<QByteArray>{"price", "0.5", "1.5"}));
    // The checks off a terminal come first, so they run even where the rest is skipped.
    if (!canRunOnTerminal())
        GTEST_SKIP() << "script(1) is not installed: head on a terminal is not tried";
    CommandCall call;
    call.arguments = QStringList{"head", path, "-n", "3"};
    call.onTerminal = true;
    const CommandRun table = runVostrel(call);
    ASSERT_EQ(table.exitCode, 0) << table.errors.toStdString();
    // A terminal turns each \n into \r\n, which is undone before comparing. The copy is needed
    // because replace() changes its object and table is const. Each column is as wide as its
    // longest shown cell, here 8 for "item, zz", with two blanks between columns.
    EXPECT_EQ(QByteArray(table.output).replace("\r\n", "\n"),
              QByteArray("id  name      price\n"
                         "--  --------  -----\n"
                         "0   item,     0.5\n"
                         "1   item, z   1.5\n"
                         "2   item, zz  2.5\n"));
}

TEST(ReadCommand, LookInfoTellsEachFileAndGoesOnPastADamagedOne)
{
    QTemporaryDir directory;
    const QString classic = writeClassic(directory);
    const QString fixed = writeFixed(directory);
    const QString e2 = writeE2(directory);
    const QString damaged = directory.filePath(QStringLiteral("damaged.yxdb"));
    writeBytes(damaged, fileBytes(fixed).left(600));
    // The damaged file stands second, so the entries after it prove that the command went on.
    const CommandRun run = runVostrel({"info", "--format", "json", classic, damaged, fixed, e2});
    // One bad file makes the exit code 1, although the other three are fully described. The
    // damaged one keeps its place in the array, which lets the checks below go by position.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("damaged.yxdb"))) << run.errors.toStdString();
    const QJsonArray files = QJsonDocument::fromJson(run.output).array();
    ASSERT_EQ(files.size(), 4) << run.output.toStdString();

    const QJsonObject first = files.at(0).toObject();
    EXPECT_EQ(first.value("layout").toString(), QStringLiteral("classic"));
    EXPECT_EQ(first.value("records").toInt(), records);
    const QJsonArray columns = first.value("columns").toArray();
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns.at(1).toObject().value("name").toString(), QStringLiteral("name"));
    EXPECT_EQ(columns.at(1).toObject().value("type").toString(), QStringLiteral("V_String"));
    EXPECT_EQ(columns.at(1).toObject().value("size").toInt(), 100);
    EXPECT_EQ(columns.at(2).toObject().value("hostType").toString(), QStringLiteral("Float"));
    EXPECT_EQ(columns.at(1).toObject().value("hostType").toString(), QStringLiteral("String"));
    EXPECT_GT(first.value("blocks").toObject().value("stored").toInt(), 0);

    // The entry of a file that could not be read carries the reason as its error member.
    EXPECT_TRUE(files.at(1).toObject().value("error").toString().contains(QStringLiteral("damaged")));

    // 30 records of 5 bytes in blocks of 60 stored bytes: 3 blocks, the last of 30.
    const QJsonObject blocks = files.at(2).toObject().value("blocks").toObject();
    EXPECT_EQ(blocks.value("count").toInt(), 3);
    EXPECT_EQ(blocks.value("stored").toInt(), 3);
    EXPECT_EQ(blocks.value("compressedBytes").toInt(), 150);
    EXPECT_EQ(blocks.value("expandedBytes").toInt(), 150);

    const QJsonObject last = files.at(3).toObject();
    EXPECT_EQ(last.value("layout").toString(), QStringLiteral("e2"));
    EXPECT_EQ(last.value("records").toInt(), records);
    EXPECT_EQ(last.value("spatialIndex").toString(), QStringLiteral("absent"));
    // Records are spread over blocks of 50, so a count of 1 would mean the blocks were not walked.
    EXPECT_GT(last.value("blocks").toObject().value("count").toInt(), 1);
    EXPECT_EQ(last.value("columns").toArray().size(), 2);

    const CommandRun text = runVostrel({"info", fixed});
    EXPECT_EQ(text.exitCode, 0) << text.errors.toStdString();
    // Only the start is compared; what follows the blocks line is left open.
    EXPECT_TRUE(text.output.startsWith(fixed.toUtf8() + "\n  layout: classic\n  records: 30\n"
                                       "  blocks: 3, 150 bytes compressed, 150 bytes expanded, 3 stored\n"))
        << text.output.toStdString();
}
