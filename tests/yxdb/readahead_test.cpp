// Blocks expanded ahead on worker threads, through the plug-in: the same rows and
// messages whatever the thread count, and runs stopped, rerun or deleted in the
// middle of a file, several at once (the ThreadSanitizer pass runs these).

#include "readerharness.h"

#include "mainui.h"

#include <QBuffer>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace YxdbWriter;

namespace
{
// Column n holds the record's own number, which lets stepRows notice a lost, repeated or misplaced
// row.
const QVector<Column> columns = columnsOf({"n:Int32", "s:V_String:100", "d:Double"});

// Many small blocks of both kinds, so that every reader has blocks in flight.
QByteArray manyBlocks(int records, qint64 declared = Options::recordsWritten)
{
    // Record n holds n, the text "value n" and n * 0.5, so any cell can be checked from its row
    // number alone.
    const Layout layout(columns);
    QVector<Record> list;
    for (int n = 0; n < records; ++n)
        list.append(Record(layout).setInteger(0, n).setBytes(1, "value " + QByteArray::number(n)).setDouble(2, n * 0.5));
    Options options;
    // Blocks end by byte count and not at record ends, so a record may lie across two of them.
    options.blockSizes = {3000, 1500, 777};
    options.blockKinds = {BlockKind::Compressed, BlockKind::Compressed, BlockKind::Stored};
    // A declared count above the number of records makes a header that promises more than the
    // stream holds.
    options.recordCount = declared;
    return fileBytes(layout, list, options);
}

Settings withThreads(const char* threads)
{
    Settings settings;
    // For null the setting is left out altogether, which is the automatic case and differs from
    // passing an empty value.
    if (threads)
        settings.insert(QStringLiteral("threads"), QString::fromLatin1(threads));
    return settings;
}

// Steps a run, checking each row's numbers, until count rows or the end.
int stepRows(SteppedRun& run, int count)
{
    int rows = 0;
    // The count is tested first, so a count of 0 makes no step. The step that reports the end is
    // not counted as a row. Numbers are expected from 0, so a run has to be at its first record
    // when rows are to be counted.
    while (rows < count && !run.step())
    {
        // -1 can't be mistaken for a row count.
        if (run.outputCell(0).number != double(rows))
            return -1;
        ++rows;
    }
    return rows;
}
} // namespace

TEST(ReadAhead, EveryThreadCountGivesTheSameRowsAndFailure)
{
    // 5000 records declared, 4000 present: the refill after the last one fails.
    FixtureFiles files;
    const QString path = files.write(manyBlocks(4000, 5000));
    const QString truncated = fileMessage("File '%1' is truncated(1)", path);
    // The cast gives all elements the type const char*; a bare nullptr would keep the list's type
    // from being deduced.
    for (const char* threads : {static_cast<const char*>(nullptr), "1", "2", "5", "64"})
    {
        const ReadOutcome read = readYxdbFile(path, withThreads(threads));
        const char* label = threads ? threads : "automatic";
        EXPECT_TRUE(read.failed) << label;
        // ASSERT here, because the cells read next exist only if all the rows arrived.
        ASSERT_EQ(read.rowCount(), 4000) << label;
        EXPECT_EQ(read.cell(3999, 1).text, QStringLiteral("value 3999")) << label;
        EXPECT_EQ(read.cell(1234, 2).number, 617.0) << label;
        // The whole log is compared, so a second message, for example from another worker, would
        // fail the test too.
        EXPECT_EQ(read.log, QStringList{truncated}) << label;
    }
}

TEST(ReadAhead, ACorruptBlockIsReportedAfterEveryRecordBeforeIt)
{
    const Layout layout(columnsOf({"n:Int32"}));
    Options options;
    options.blockSizes = {50}; // ten records per block
    options.recordCount = 40;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    FileWriter writer(&buffer, layout, options);
    for (int n = 0; n < 30; ++n)
        writer.addRecord(Record(layout).setInteger(0, n));
    // Thirty records of 5 bytes fill exactly three blocks of 50, so the bad block starts on a
    // record boundary and no record is cut by it.
    writer.addRawBlock(0, QByteArray()); // a compressed block of length 0
    for (int n = 30; n < 40; ++n)
        writer.addRecord(Record(layout).setInteger(0, n));
    ASSERT_TRUE(writer.finish());
    // With four threads the block after the bad one may already be expanded when the failure comes
    // up; its ten rows must still not be delivered.
    for (const char* threads : {"1", "4"})
    {
        const ReadOutcome read = readYxdbBytes(buffer.data(), withThreads(threads));
        EXPECT_EQ(read.rowCount(), 30) << threads;
        EXPECT_EQ(read.lastMessage(), QStringLiteral(".yxdb Error (error in compressed stream)")) << threads;
    }
}

TEST(ReadAhead, SeveralReadersStoppedRerunOrDeletedInTheMiddle)
{
    FixtureFiles files;
    const QString path = files.write(manyBlocks(20000));
    enum Ending
    {
        Stop,
        Rerun,
        Delete,
        Finish,
    };
    // Endings and stopAfter are paired by index: reader 0 is stopped before its first step, reader
    // 2 is deleted after 37 rows, and reader 3 takes all 20000.
    const Ending endings[] = {Stop, Rerun, Delete, Finish, Stop, Rerun};
    const int stopAfter[] = {0, 1, 37, 20000, 5000, 12000};
    const int readers = int(sizeof endings / sizeof endings[0]);
    // All runs are made before the first thread starts, because the constructor empties the
    // message log and would otherwise drop messages of runs under way.
    std::vector<std::unique_ptr<SteppedRun>> runs;
    for (int i = 0; i < readers; ++i)
        runs.push_back(std::make_unique<SteppedRun>(path, withThreads(i % 2 ? "3" : "2")));
    // -2 marks a thread that never stored a result, apart from the -1 for a wrong row.
    std::vector<int> outcome(size_t(readers), -2);
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
    {
        // The index is captured by value because the loop changes it. Each thread touches only its
        // own elements of runs and outcome, so these need no lock.
        threads.emplace_back([&, i] {
            SteppedRun* run = runs[size_t(i)].get();
            run->start();
            int rows = stepRows(*run, stopAfter[i]);
            switch (endings[i])
            {
            case Stop:
                // The destructor of SteppedRun frees the run memory again later, so a second call
                // has to be harmless.
                run->action().freeRunMemory();
                break;
            case Rerun:
                // A new run in the middle of the old one starts from the first record.
                run->start();
                // The limit lies far above the 20000 records, so this reads to the end and the
                // count is that of the new run alone.
                rows = stepRows(*run, 1 << 30);
                break;
            case Delete:
                // The pointer run dangles from here on; the row count was taken before.
                runs[size_t(i)].reset();
                break;
            case Finish:
                // After the last row the next step must report the end and hand on nothing.
                if (stepRows(*run, 1) != 0)
                    rows = -1;
                break;
            }
            outcome[size_t(i)] = rows;
        });
    }
    // Joining comes before the results are read and before the vectors the threads refer to go
    // away.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(outcome, (std::vector<int>{0, 20000, 37, 20000, 5000, 20000}));
    EXPECT_TRUE(MainUI::takeLog().isEmpty());
}

TEST(ReadAhead, APipeIsReadLikeAFile)
{
    const QByteArray bytes = manyBlocks(3000);
    for (const char* threads : {"1", "3"})
    {
        // A fresh directory for each pass, as mkfifo fails if the name already exists.
        FixtureFiles files;
        const QString path = files.path(QStringLiteral("pipe.yxdb"));
        ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The writer blocks in open until the reader opens the pipe, then writes in pieces.
        std::thread writer([&] {
            const int fd = open(QFile::encodeName(path).constData(), O_WRONLY);
            for (int at = 0; fd >= 0 && at < bytes.size(); at += 4096)
            {
                const int n = std::min(4096, int(bytes.size()) - at);
                if (write(fd, bytes.constData() + at, size_t(n)) != n)
                    break;
            }
            // Closing the write end is what lets the reader see the end of the file.
            if (fd >= 0)
                close(fd);
        });
        // A pipe can't be sought and has no size to ask for, so the reader must manage with
        // reading forwards.
        const ReadOutcome read = readYxdbFile(path, withThreads(threads));
        // Joined before the ASSERT below, since leaving the scope with a joinable thread would
        // terminate the program.
        writer.join();
        EXPECT_FALSE(read.failed) << read.lastMessage().toStdString();
        ASSERT_EQ(read.rowCount(), 3000) << threads;
        EXPECT_EQ(read.cell(2999, 1).text, QStringLiteral("value 2999"));
    }
}

TEST(ReadAhead, TheCommandTakesAThreadCount)
{
    FixtureFiles files;
    const QString path = files.write(manyBlocks(2500));
    // An empty output means that it is not compared. The counts 0 and 65 are refused with exit
    // code 2.
    const struct
    {
        QStringList arguments;
        int exitCode;
        QByteArray output;
    } cases[] = {
        {{"check", path}, 0, "2500 records\n"},
        {{"check", "--threads", "1", path}, 0, "2500 records\n"},
        {{"check", "--threads", "4", path}, 0, "2500 records\n"},
        {{"read", "--threads", "3", "--format", "tsv", path}, 0, QByteArray()},
        {{"check", "--threads", "0", path}, 2, QByteArray()},
        {{"check", "--threads", "65", path}, 2, QByteArray()},
    };
    for (const auto& c : cases)
    {
        QProcess process;
        process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QByteArray output = process.readAllStandardOutput();
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        if (!c.output.isEmpty())
        {
            EXPECT_EQ(output, c.output);
        }
        if (c.arguments.first() == QLatin1String("read"))
        {
            // One line more than the 2500 records; the last record reads 2499 * 0.5 = 1249.5.
            EXPECT_EQ(output.count('\n'), 2501);
            EXPECT_TRUE(output.contains("2499\tvalue 2499\t1249.5\n"));
        }
    }
}
