// Damaged files as a class of input: the same file cut at every byte and with
// single bytes flipped, each read to its end. A message is the expected outcome;
// a crash or a read outside the buffers (AddressSanitizer builds) is the failure.

#include "readerharness.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// One column of each of eleven types, in small blocks of changing size and kind, so that cuts and
// flips fall into the header, length words, compressed and stored data, and the fixed and variable
// parts of records.
QByteArray sweepFile()
{
    const Layout layout(columnsOf({"i:Int32", "b:Bool", "y:Byte", "s:String:6", "w:WString:4", "v:V_String:100",
                                   "x:V_WString:100", "f:FixedDecimal:7", "d:Double", "t:DateTime", "o:Blob:100"}));
    Options options;
    options.blockSizes = {90, 200, 64};
    options.blockKinds = {BlockKind::Compressed, BlockKind::Stored, BlockKind::Compressed};
    QVector<Record> records;
    for (int n = 0; n < 6; ++n)
    {
        Record record(layout);
        record.setInteger(0, n).setBoolByte(1, n % 3).setInteger(2, n).setBytes(3, "ab").setWide(4, QStringLiteral("wx"));
        // Record 0 has empty variable values and each later one longer ones, so records differ in
        // size and meet the block ends at different places.
        record.setBytes(5, QByteArray(n * 25, 'v')).setWide(6, QString(n * 3, QLatin1Char('x')));
        record.setBytes(7, QByteArray::number(n) + ".25").setDouble(8, n / 3.0).setBytes(9, "2024-01-02 03:04:05");
        record.setBytes(10, QByteArray(n * 2, char(0xA0 + n)));
        records.append(record);
    }
    return fileBytes(layout, records, options);
}

struct Sweep
{
    // Must stay declared before path, whose initializer calls it: members are initialized in the
    // order of their declaration.
    FixtureFiles files;
    QString path = files.path(QStringLiteral("sweep.yxdb"));
    const Settings settings{{QStringLiteral("doBlob"), QStringLiteral("1")}, {QStringLiteral("int32ToKey"), QStringLiteral("1")}};

    // Each call overwrites the same file, so the path in messages stays the same and thousands of
    // variants leave no more than one file behind.
    ReadOutcome read(const QByteArray& bytes)
    {
        files.write(bytes, QStringLiteral("sweep.yxdb"));
        return readYxdbFile(path, settings);
    }
};
} // namespace

TEST(CutSweep, EveryCutFailsWithAMessage)
{
    const QByteArray file = sweepFile();
    Sweep sweep;
    // The undamaged file must read well first; if it did not, every cut would fail for the wrong
    // reason and prove nothing.
    const ReadOutcome whole = sweep.read(file);
    ASSERT_FALSE(whole.failed) << whole.lastMessage().toStdString();
    ASSERT_EQ(whole.rowCount(), 6);
    // From the empty file to one that lacks only its last byte.
    for (int cut = 0; cut < file.size(); ++cut)
    {
        const ReadOutcome read = sweep.read(file.left(cut));
        ASSERT_TRUE(read.failed) << "cut at " << cut;
        ASSERT_EQ(read.runStatus, 5) << "cut at " << cut;
        ASSERT_FALSE(read.lastMessage().isEmpty()) << "cut at " << cut;
        // Even the loss of one byte must cost a row: the last block is then incomplete, and the
        // record ending in it may not be delivered.
        ASSERT_LT(read.rowCount(), 6) << "cut at " << cut;
    }
}

TEST(CutSweep, FlippedBytesAreReadToTheirEnd)
{
    const QByteArray file = sweepFile();
    Sweep sweep;
    int failed = 0;
    for (int at = 0; at < file.size(); ++at)
    {
        // All bits, the lowest and the highest. The lowest turns a length or count into its
        // neighbour, such as 6 into 7; the highest, in the top byte of a length word, switches a
        // block between stored and compressed.
        for (const char mask : {char(0xFF), char(0x01), char(0x80)})
        {
            QByteArray damaged = file;
            damaged[at] = char(damaged[at] ^ mask);
            const ReadOutcome read = sweep.read(damaged);
            // A failure always says why and stops with status 5.
            if (read.failed)
            {
                ++failed;
                ASSERT_EQ(read.runStatus, 5) << "byte " << at;
                ASSERT_FALSE(read.lastMessage().isEmpty()) << "byte " << at;
            }
            // Success is allowed, since a flip inside a value merely gives another value. More
            // rows than were written are not, even when the flip raises the header's record count.
            ASSERT_LE(read.rowCount(), 6) << "byte " << at;
        }
    }
    // Without a single failure the checks in the branch above would never have run.
    EXPECT_GT(failed, 0);
}

namespace
{
// Delivered rows are the whole file's first ones.
void expectPrefixOf(const ReadOutcome& whole, const ReadOutcome& read, const std::string& where)
{
    // Comes first so that the whole file has a cell for every row compared below. A read that
    // failed in the header has no rows and passes without a cell being asked for.
    ASSERT_LE(read.rowCount(), whole.rowCount()) << where;
    for (int r = 0; r < read.rowCount(); ++r)
    {
        for (int c = 0; c < whole.table.names.size(); ++c)
        {
            ASSERT_EQ(read.cell(r, c).raw, whole.cell(r, c).raw) << where << " row " << r << " column " << c;
            ASSERT_EQ(read.cell(r, c).bits, whole.cell(r, c).bits) << where << " row " << r << " column " << c;
        }
    }
}
} // namespace

// The small real e2 files cut short and with each byte flipped, on the run
// thread and with workers: a message, after rows that are the whole file's.
TEST(CutSweep, E2FilesCutOrFlippedFailWithAMessageAfterTheirFirstRows)
{
    const char* names[] = {"bool-long-text", "date", "double-int64", "empty-text", "float", "int16-null",
                           "int64-null", "string-byte-int16", "text-in-blob-block"};
    Sweep sweep;
    for (const char* name : names)
    {
        QFile source(QStringLiteral(VOSTREL_SHARED_FIXTURES "/e2/%1.yxdb").arg(QLatin1String(name)));
        // One absent file ends the entire test as skipped, including the names that would follow
        // it.
        if (!source.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "the real e2 files are not here: " << source.fileName().toStdString();
        const QByteArray file = source.readAll();
        const ReadOutcome whole = sweep.read(file);
        ASSERT_FALSE(whole.failed) << name << ": " << whole.lastMessage().toStdString();
        // Larger files are sampled. The step is odd so that cuts alternate between even and odd,
        // which picks the thread count below: 0 runs with one thread, 37 with three, 74 with one
        // again.
        const int step = file.size() > 4000 ? 37 : 1;
        for (int cut = 0; cut < file.size(); cut += step)
        {
            const std::string where = std::string(name) + " cut at " + std::to_string(cut);
            // A copy, since the sweep's own settings are const and also serve the whole file's
            // read. The file is therefore written and read here directly instead of through
            // sweep.read().
            Settings settings = sweep.settings;
            settings.insert(QStringLiteral("threads"), cut % 2 ? QStringLiteral("3") : QStringLiteral("1"));
            sweep.files.write(file.left(cut), QStringLiteral("sweep.yxdb"));
            const ReadOutcome read = readYxdbFile(sweep.path, settings);
            ASSERT_TRUE(read.failed) << where;
            ASSERT_FALSE(read.lastMessage().isEmpty()) << where;
            expectPrefixOf(whole, read, where);
        }
        // The size test in the condition leaves files over 4000 bytes out of the flips altogether.
        for (int at = 0; at < file.size() && file.size() <= 4000; ++at)
        {
            QByteArray flipped = file;
            flipped[at] = char(flipped[at] ^ 0x5A);
            const ReadOutcome read = sweep.read(flipped);
            // Rows are not compared here: a flipped byte may lie in a value and be delivered as a
            // different one without any failure.
            if (read.failed)
            {
                ASSERT_FALSE(read.lastMessage().isEmpty()) << name << " flipped at " << at;
            }
        }
    }
}
