// Blocks expanded ahead on worker threads, through the plug-in: the same rows and
// messages whatever the thread count, and runs stopped, rerun or deleted in the
// middle of a file, several at once (the ThreadSanitizer pass runs these).

#include "readerharness.h"
#include "tests/support/blockfiles.h"

#include "host/mainui.h"
#include "yxdbwriter/e2writer.h"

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
// Column 0 holds the record's own number, which stepRows checks row by row to find a row lost,
// repeated or out of order.
const QVector<Column> columns = columnsOf({"n:Int32", "s:V_String:100", "d:Double"});

// Many small blocks of both kinds, so that every reader has blocks in flight.
QByteArray manyBlocks(int records, qint64 declared = Options::recordsWritten)
{
    const Layout layout(columns);
    QVector<Record> list;
    for (int n = 0; n < records; ++n)
        list.append(Record(layout).setInteger(0, n).setBytes(1, "value " + QByteArray::number(n)).setDouble(2, n * 0.5));
    Options options;
    options.blockSizes = {3000, 1500, 777};
    options.blockKinds = {BlockKind::Compressed, BlockKind::Compressed, BlockKind::Stored};
    // The declared count goes into the file apart from the records really written, so a caller can
    // declare 5000 and write 4000 to get a file that ends too early.
    options.recordCount = declared;
    return fileBytes(layout, list, options);
}

Settings withThreads(const char* threads)
{
    // A null pointer leaves the threads setting out altogether, so the action falls back to its
    // own choice; every other text is passed on as it stands.
    Settings settings;
    if (threads)
        settings.insert(QStringLiteral("threads"), QString::fromLatin1(threads));
    return settings;
}

// Steps a run, checking each row's numbers (from first on), until count rows or the end.
int stepRows(SteppedRun& run, int count, int first = 0)
{
    int rows = 0;
    // The count is tested before the step, so a count of 0 takes no step at all. A step that
    // reports the end isn't counted as a row, which lets stepRows(run, 1) == 0 serve as the test
    // for a run at its end.
    while (rows < count && !run.step())
    {
        // With first = 3000 the row at rows = 0 must hold 3000, the next 3001. The -1 can't be
        // mistaken for a count of rows.
        if (run.outputCell(0).number != double(first + rows))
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
    // The cast gives all the list's elements one type: a bare nullptr beside string literals would
    // leave the loop's list type impossible to deduce.
    for (const char* threads : {static_cast<const char*>(nullptr), "1", "2", "5", "64"})
    {
        const ReadOutcome read = readYxdbFile(path, withThreads(threads));
        const char* label = threads ? threads : "automatic";
        EXPECT_TRUE(read.failed) << label;
        // An assertion and not an expectation, as the cells read below need these rows to exist.
        ASSERT_EQ(read.rowCount(), 4000) << label;
        EXPECT_EQ(read.cell(3999, 1).text, QStringLiteral("value 3999")) << label;
        // Column 2 holds half the record number, 1234 * 0.5 = 617, which a double represents
        // exactly.
        EXPECT_EQ(read.cell(1234, 2).number, 617.0) << label;
        // The whole log is compared, so a second message, or one that depends on the number of
        // workers, fails the test.
        EXPECT_EQ(read.log, QStringList{truncated}) << label;
    }
}

TEST(ReadAhead, ACorruptBlockIsReportedAfterEveryRecordBeforeIt)
{
    const Layout layout(columnsOf({"n:Int32"}));
    Options options;
    options.blockSizes = {50}; // ten records per block
    // Counts the ten records after the corrupt block too, 30 + 10, so the declared number agrees
    // with the records added and the corrupt block is the only reason to fail.
    options.recordCount = 40;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    FileWriter writer(&buffer, layout, options);
    for (int n = 0; n < 30; ++n)
        writer.addRecord(Record(layout).setInteger(0, n));
    // The 30 records fill three blocks exactly, so this one becomes block 4 and no record is cut
    // by it.
    writer.addRawBlock(0, QByteArray()); // a compressed block of length 0
    for (int n = 30; n < 40; ++n)
        writer.addRecord(Record(layout).setInteger(0, n));
    ASSERT_TRUE(writer.finish());
    for (const char* threads : {"1", "4"})
    {
        const ReadOutcome read = readYxdbBytes(buffer.data(), withThreads(threads));
        // The ten records behind the corrupt block may already be expanded on another worker, yet
        // none of them may come out: the count stays at 30.
        EXPECT_EQ(read.rowCount(), 30) << threads;
        // Three blocks of ten records, then the corrupt one.
        EXPECT_EQ(read.lastMessage(), QStringLiteral(".yxdb Error (error in compressed stream in block 4 at offset %1)")
                                          .arg(blockOffset(buffer.data(), 4)))
            << threads;
    }
}

namespace
{
// Readers of 20000 records of the file at path (or of the window of window
// records from first on), each on a thread of its own, stopped, rerun, deleted
// or run to the end in the middle of the file.
void stopRerunOrDeleteInTheMiddle(const QString& path, int first = 0, int window = 20000)
{
    enum Ending
    {
        Stop,
        Rerun,
        Delete,
        Finish,
    };
    // Read together with stopAfter by index: reader i takes stopAfter[i] rows and then does
    // endings[i]. The expected outcomes at the end of the function follow the same order, so the
    // three lists change together.
    const Ending endings[] = {Stop, Rerun, Delete, Finish, Stop, Rerun};
    // 12000 lies inside the smaller window of 14000 as well, so the last reader is still in the
    // middle when it reruns. The entry window brings the Finish reader to its last row but not yet
    // to the end.
    const int stopAfter[] = {0, 1, 37, window, 5000, 12000};
    const int readers = int(sizeof endings / sizeof endings[0]);
    std::vector<std::unique_ptr<SteppedRun>> runs;
    for (int i = 0; i < readers; ++i)
    {
        Settings settings = withThreads(i % 2 ? "3" : "2");
        // For the whole file both settings stay out, so that case also covers a run with no window
        // set.
        if (first > 0 || window < 20000)
        {
            settings.insert(QStringLiteral("recordOffset"), QString::number(first));
            settings.insert(QStringLiteral("recordLimit"), QString::number(window));
        }
        // All runs are constructed here before the first thread starts, since the SteppedRun
        // constructor takes the MainUI log and could otherwise carry off a message of a reader
        // already running.
        runs.push_back(std::make_unique<SteppedRun>(path, settings));
    }
    // Sized in advance so that each thread writes an element of its own and needs no lock. A
    // thread that never stored its result leaves -2, which stepRows doesn't return.
    std::vector<int> outcome(size_t(readers), -2);
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
    {
        // The index is captured by value because the loop goes on changing it; everything else is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            SteppedRun* run = runs[size_t(i)].get();
            run->start();
            int rows = stepRows(*run, stopAfter[i], first);
            switch (endings[i])
            {
            case Stop:
                // The SteppedRun destructor calls freeRunMemory again later, so this ending also
                // covers a second call after the first.
                run->action().freeRunMemory();
                break;
            case Rerun:
                // A new run in the middle of the old one starts from the first record.
                run->start();
                // 1 << 30 is far above the number of records, so this runs to the end. The new
                // count replaces the old one, which is why a rerun reader reports window and not
                // its stopAfter.
                rows = stepRows(*run, 1 << 30, first);
                break;
            case Delete:
                // Deletes the run on this thread although another one made it. The pointer run
                // dangles from here on, and only rows is used afterwards.
                runs[size_t(i)].reset();
                break;
            case Finish:
                // One more step has to report the end. A further row would give 1, or -1 with a
                // wrong number, and either turns the outcome into -1.
                if (stepRows(*run, 1) != 0)
                    rows = -1;
                break;
            }
            outcome[size_t(i)] = rows;
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Readers 1 and 5 give window because they reran to the end, reader 3 because it stopped at
    // the last row; 0, 37 and 5000 are the plain stop counts.
    EXPECT_EQ(outcome, (std::vector<int>{0, window, 37, window, 5000, window}));
    // Stopping a run halfway is no error, so blocks still in work at that moment must not leave a
    // message behind.
    EXPECT_TRUE(MainUI::takeLog().isEmpty());
}
} // namespace

TEST(ReadAhead, SeveralReadersStoppedRerunOrDeletedInTheMiddle)
{
    FixtureFiles files;
    const QString path = files.write(manyBlocks(20000));
    stopRerunOrDeleteInTheMiddle(path);
    // The window covers records 3000 to 16999 of 20000, so it begins past the first blocks and
    // ends before the file does.
    stopRerunOrDeleteInTheMiddle(path, 3000, 14000);
}

// e2 blocks expand on the workers alike, and two workers or more image their
// records, in one run per small block and in several per large one; for a
// window that ends before the file does, the workers stop at the block after
// the window's.
TEST(ReadAhead, SeveralE2ReadersStoppedRerunOrDeletedInTheMiddle)
{
    // The same three values per record as in manyBlocks, with the number first, so that stepRows
    // can check these files too.
    QVector<QByteArray> records;
    for (int n = 0; n < 20000; ++n)
        records.append(E2Writer::Values::integer(quint64(n)) + E2Writer::Values::text("value " + QByteArray::number(n)) +
                       E2Writer::Values::doubleValue(n * 0.5));
    for (const qint64 blockSize : {3000, 150000})
    {
        SCOPED_TRACE(blockSize);
        E2Writer::Options options;
        options.blockSize = blockSize;
        FixtureFiles files;
        const QString path =
            files.write(E2Writer::fileBytes({{"n", "Int32"}, {"s", "V_String", 100}, {"d", "Double"}}, records, options));
        stopRerunOrDeleteInTheMiddle(path);
        stopRerunOrDeleteInTheMiddle(path, 3000, 14000);
    }
}

namespace
{
// The bytes read through a named pipe, whose writer writes them in pieces.
ReadOutcome readThroughPipe(const QByteArray& bytes, const char* threads)
{
    FixtureFiles files;
    const QString path = files.path(QStringLiteral("pipe.yxdb"));
    // Done before the writer thread exists, so the early return below leaves no thread unjoined.
    if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
    {
        ADD_FAILURE() << "no pipe";
        return ReadOutcome();
    }
    // The writer blocks in open until the reader opens the pipe.
    std::thread writer([&] {
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY);
        // If the open failed, fd is negative and the loop is skipped. The last piece is the
        // remainder: 10000 bytes go out as 4096, 4096 and 1808.
        for (int at = 0; fd >= 0 && at < bytes.size(); at += 4096)
        {
            const int n = std::min(4096, int(bytes.size()) - at);
            if (write(fd, bytes.constData() + at, size_t(n)) != n)
                break;
        }
        // Closing the write end is what gives the reader its end of file; with it left open, a
        // reader waiting for more bytes would block.
        if (fd >= 0)
            close(fd);
    });
    const ReadOutcome read = readYxdbFile(path, withThreads(threads));
    // The thread uses bytes and path by reference, so it must be over before the function returns.
    writer.join();
    return read;
}
} // namespace

TEST(ReadAhead, APipeIsReadLikeAFile)
{
    const QByteArray bytes = manyBlocks(3000);
    // A pipe tells no position: a corrupt block's offset is counted from the header.
    QByteArray corrupt = bytes;
    // The second block is compressed: a back reference before its start.
    const qint64 second = blockOffset(corrupt, 2);
    // The offset is used as an index just below, so the test stops here if the block wasn't found.
    ASSERT_GT(second, 0);
    // The block's first four bytes stay as they are; only the two after them become the back
    // reference. Block 1 is untouched, so the failure has to name block 2.
    corrupt[int(second) + 4] = '\x20';
    corrupt[int(second) + 5] = '\0';
    for (const char* threads : {"1", "3"})
    {
        // Each call makes a pipe in a new directory of its own, so nothing left unread by one run
        // can reach the next.
        const ReadOutcome read = readThroughPipe(bytes, threads);
        EXPECT_FALSE(read.failed) << read.lastMessage().toStdString();
        ASSERT_EQ(read.rowCount(), 3000) << threads;
        EXPECT_EQ(read.cell(2999, 1).text, QStringLiteral("value 2999"));
        const ReadOutcome failed = readThroughPipe(corrupt, threads);
        EXPECT_TRUE(failed.failed) << threads;
        EXPECT_EQ(failed.lastMessage(),
                  QStringLiteral(".yxdb Error (error in compressed stream in block 2 at offset %1)").arg(second))
            << threads;
    }
}

TEST(ReadAhead, TheCommandTakesAThreadCount)
{
    FixtureFiles files;
    const QString path = files.write(manyBlocks(2500));
    const struct
    {
        QStringList arguments;
        int exitCode;
        // Left empty where the output isn't compared: for the usage errors, and for read, whose
        // lines are checked separately below.
        QByteArray output;
    } cases[] = {
        {{"check", path}, 0, "2500 records\n"},
        {{"check", "--threads", "1", path}, 0, "2500 records\n"},
        {{"check", "--threads", "4", path}, 0, "2500 records\n"},
        {{"read", "--threads", "3", "--format", "tsv", path}, 0, QByteArray()},
        {{"check", "--threads", "0", path}, 0, "2500 records\n"}, // automatic
        {{"check", "--threads", "-1", path}, 2, QByteArray()},
        {{"check", "--threads", "65", path}, 2, QByteArray()},
    };
    for (const auto& c : cases)
    {
        QProcess process;
        process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), c.arguments);
        // Waits up to a minute, so a command that hangs on its workers fails the test and doesn't
        // block it for good.
        ASSERT_TRUE(process.waitForFinished(60000));
        const QByteArray output = process.readAllStandardOutput();
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        if (!c.output.isEmpty())
        {
            EXPECT_EQ(output, c.output);
        }
        if (c.arguments.first() == QLatin1String("read"))
        {
            // One line for each of the 2500 records and one line besides.
            EXPECT_EQ(output.count('\n'), 2501);
            // The last record, number 2499, with 2499 * 0.5 = 1249.5.
            EXPECT_TRUE(output.contains("2499\tvalue 2499\t1249.5\n"));
        }
    }
}

namespace
{
// Every field a worker images, and fixed text and a decimal between them.
const QStringList numbersAndText = {"b:Bool", "y:Byte",  "s:Int16",        "i:Int32", "l:Int64",
                                    "f:Float", "d:Double", "t:String:6", "x:FixedDecimal:8", "e:Bool"};

QVector<Column> numbersLayout(bool withText)
{
    // Without text the first seven descriptions are taken, b to d, so indexes 0 to 6 name the same
    // fields in both layouts and numbersRecord can fill either.
    return columnsOf(withText ? numbersAndText : QStringList(numbersAndText.mid(0, 7)));
}

Record numbersRecord(const Layout& layout, int n)
{
    Record r(layout);
    // The remainders keep the values within their types: 0 to 255 for the Byte, 0 to 29999 for the
    // Int16, whose largest value is 32767.
    r.setBoolByte(0, quint8(n % 3)).setInteger(1, n % 256).setInteger(2, n % 30000).setInteger(3, n * 7);
    // The product is formed in 64 bits because it outgrows an int: for n = 29999 it is 2999989997.
    r.setInteger(4, qint64(n) * 100003).setFloat(5, float(n) / 4).setDouble(6, n * 0.1);
    // Found from the number of columns and not passed in, so that the function keeps the (layout,
    // n) form that recordsOf calls.
    const bool withText = layout.columns().size() > 7;
    if (withText)
        r.setBytes(7, QByteArray::number(n % 1000)).setBytes(8, QByteArray::number(n) + ".25").setBoolByte(9, quint8(n % 2));
    // Comes after the values are set, as it has to replace them. The periods 13 and 17 share no
    // factor, so records occur with either group missing, with both (0, 221, 442) and with
    // neither.
    if (n % 13 == 0)
        r.setMissing(1).setMissing(3).setMissing(6);
    if (n % 17 == 0)
        r.setMissing(2).setMissing(4).setMissing(5);
    if (n % 17 == 0 && withText)
        r.setMissing(8);
    return r;
}

// Records 0 to count - 1 of a layout, as make(layout, n) makes them.
template<typename Make>
QVector<Record> recordsOf(const Layout& layout, int count, Make make)
{
    QVector<Record> records;
    for (int n = 0; n < count; ++n)
        records.append(make(layout, n));
    return records;
}

// Blocks that cut records at many offsets, both kinds.
Options oddBlocks()
{
    Options options;
    // A block of one byte can't hold a record of several fields, so a record that reaches into it
    // has to be put together from neighbouring blocks.
    options.blockSizes = {4001, 59, 1, 2777};
    options.blockKinds = {BlockKind::Compressed, BlockKind::Stored, BlockKind::Compressed};
    return options;
}

bool sameCell(const CellValue& a, const CellValue& b)
{
    // Cells of different kinds differ even if their text, key and bits agree. The number member
    // takes no part.
    return a.kind == b.kind && a.text == b.text && a.key == b.key && a.bits == b.bits;
}

// The first row where the tables differ, -1 for none.
int firstDifference(const ReadOutcome& a, const ReadOutcome& b)
{
    // Runs to the longer table's end, so a table cut short counts as a difference: 6000 rows
    // against 5990 equal ones give 5990.
    for (int row = 0; row < std::max(a.rowCount(), b.rowCount()); ++row)
    {
        // Must come before the cells are read, as one of the tables may have no such row.
        if (row >= a.rowCount() || row >= b.rowCount())
            return row;
        // Goes by the first table's columns alone, so further columns in the second are not looked
        // at. Callers therefore pass the reference first.
        for (int column = 0; column < a.table.types.size(); ++column)
        {
            if (!sameCell(a.cell(row, column), b.cell(row, column)))
                return row;
        }
    }
    return -1;
}
} // namespace

TEST(ReadAhead, RecordsImagedAheadGiveTheRowsOfTheRunThread)
{
    FixtureFiles files;
    for (const bool withText : {false, true})
    {
        // Without text every column is a fixed number, imaged. The reference, with
        // a variable part added, is read on the run thread alone.
        QVector<Column> columns = numbersLayout(withText);
        const Layout layout(columns);
        columns.append(columnsOf({"v:V_String"}));
        const Layout decoded(columns);
        QVector<Record> records, references;
        for (int n = 0; n < 6000; ++n)
        {
            records.append(numbersRecord(layout, n));
            // The fixed fields are copied as raw bytes, missing marks included, so both files hold
            // the same values and differ only in the added column v.
            Record reference(decoded);
            for (int c = 0; c < layout.columns().size(); ++c)
                reference.setRawField(c, records.last().bytes().mid(layout.fieldOffset(c), layout.fieldWidth(c)));
            references.append(reference.setBytes(layout.columns().size(), "v"));
        }
        const QString path = files.write(fileBytes(layout, records, oddBlocks()));
        // Needs a name of its own: under the default name it would replace the file just written.
        const QString referencePath = files.write(fileBytes(decoded, references, oddBlocks()), QStringLiteral("reference.yxdb"));
        // As doubles, as keys, and Int64 and FixedDecimal as their texts.
        for (const char* variant : {"", "keys", "texts"})
        {
            // Made into a std::string so that the characters are compared and not two pointers.
            const bool keys = variant == std::string("keys");
            Settings settings;
            if (keys)
                settings[QStringLiteral("int16ToKey")] = settings[QStringLiteral("int32ToKey")] =
                    settings[QStringLiteral("int64ToKey")] = QStringLiteral("True");
            if (variant == std::string("texts"))
                settings[QStringLiteral("int64AsText")] = settings[QStringLiteral("fixedDecimalAsText")] =
                    QStringLiteral("True");
            settings[QStringLiteral("threads")] = QStringLiteral("1");
            ReadOutcome reference = readYxdbFile(referencePath, settings);
            ASSERT_FALSE(reference.failed) << reference.lastMessage().toStdString();
            ASSERT_EQ(reference.rowCount(), 6000);
            // Shows that the variant took effect: column 3, the Int32, is a key column with the
            // key settings and a float column without. Otherwise the variants could all pass while
            // testing the same thing.
            EXPECT_EQ(reference.table.types.at(3), keys ? MetaTypeKey : MetaTypeFloat);
            // Drops the type of column v, which the file under test lacks. firstDifference counts
            // columns by this list, so it then stops before v.
            reference.table.types.removeLast();
            for (const char* threads : {"1", "2", "5"})
            {
                settings[QStringLiteral("threads")] = QString::fromLatin1(threads);
                const ReadOutcome read = readYxdbFile(path, settings);
                EXPECT_FALSE(read.failed) << threads;
                EXPECT_EQ(firstDifference(reference, read), -1) << threads << (withText ? " text " : " ") << variant;
            }
        }
    }
}

// A worker images a block from its own room when the block's expansion fits
// there (320 KiB), else from the block; both in one file.
TEST(ReadAhead, ABlockLargerThanAWorkersRoomIsImagedFromTheBlock)
{
    FixtureFiles files;
    const Layout layout(numbersLayout(false));
    QVector<Record> records = recordsOf(layout, 12000, numbersRecord);
    Options options;
    // 320 KiB is 327680 bytes, so a block of 360000 doesn't fit the room while those of 4001 and
    // 2777 do.
    options.blockSizes = {4001, 360000, 2777};
    const QString path = files.write(fileBytes(layout, records, options));
    Settings settings;
    settings[QStringLiteral("threads")] = QStringLiteral("1");
    const ReadOutcome reference = readYxdbFile(path, settings);
    ASSERT_FALSE(reference.failed) << reference.lastMessage().toStdString();
    ASSERT_EQ(reference.rowCount(), 12000);
    for (const char* threads : {"3", "5"})
    {
        settings[QStringLiteral("threads")] = QString::fromLatin1(threads);
        const ReadOutcome read = readYxdbFile(path, settings);
        EXPECT_FALSE(read.failed) << threads;
        EXPECT_EQ(firstDifference(reference, read), -1) << threads;
    }
}

TEST(ReadAhead, ARefusedValueInAnImagedBlockStopsTheRunAtItsRecord)
{
    FixtureFiles files;
    const struct
    {
        const char* label;
        bool withText;
        int column;            // set to a value that the settings refuse
        const char* message;
    } cases[] = {
        {"negative Int32 key", false, 3, "Error: negative value for a Key (-5) at line 2345, column 3"},
        {"large Int64 key", false, 4, "Error: value too large for a Key (4294967294) at line 2345, column 4"},
        {"negative Int16 key among text", true, 2, "Error: negative value for a Key (-5) at line 2345, column 2"},
        {"invalid decimal among numbers", true, 8, "Error: invalid number (x) at line 2345, column 8"},
    };
    for (const auto& c : cases)
    {
        const Layout layout(numbersLayout(c.withText));
        // Record 2345 is the only one refused: the largest Int64 besides is 4999 * 100003 =
        // 499914997, no other number is negative, and 2345 is no multiple of 13 or 17, so none of
        // its fields is missing.
        QVector<Record> records = recordsOf(layout, 5000, numbersRecord);
        if (c.column == 8)
            records[2345].setBytes(8, "x");
        else
            records[2345].setInteger(c.column, c.column == 4 ? 0xFFFFFFFELL : -5);
        const QString path = files.write(fileBytes(layout, records, oddBlocks()));
        Settings settings;
        settings[QStringLiteral("int16ToKey")] = settings[QStringLiteral("int32ToKey")] =
            settings[QStringLiteral("int64ToKey")] = QStringLiteral("True");
        // The output row as the failing record left it, decoded up to the refused column.
        QVector<CellValue> leftAlone;
        for (const char* threads : {"1", "2", "4"})
        {
            settings[QStringLiteral("threads")] = QString::fromLatin1(threads);
            const ReadOutcome read = readYxdbFile(path, settings);
            EXPECT_TRUE(read.failed) << c.label;
            // Records 0 to 2344 come out, 2345 rows, so the line number in the messages counts
            // from 0, as the column number does.
            EXPECT_EQ(read.rowCount(), 2345) << c.label << " threads " << threads;
            EXPECT_EQ(read.log, QStringList{QString::fromLatin1(c.message)}) << c.label << " threads " << threads;

            // A second run in steps, because the outcome of a whole run holds only finished rows
            // and not the output row the failing record left half filled.
            SteppedRun run(path, settings);
            run.start();
            int rows = 0;
            while (!run.step())
                ++rows;
            EXPECT_EQ(rows, 2345) << c.label;
            // Takes out the message this run left, before the next read compares its own log.
            MainUI::takeLog();
            QVector<CellValue> left;
            for (int column = 0; column < layout.columns().size(); ++column)
                left.append(run.outputCell(column));
            // The first pass, with one thread, provides the cells that the passes with 2 and 4
            // threads must match.
            if (leftAlone.isEmpty())
                leftAlone = left;
            for (int column = 0; column < left.size(); ++column)
                EXPECT_TRUE(sameCell(left.at(column), leftAlone.at(column))) << c.label << " threads " << threads << " column " << column;
        }
    }
}

namespace
{
// Every text field a worker images, beside numbers, with a fixed text field wider
// than any cell room taken in one pass.
const QStringList everyText = {"n:Int32", "vs:V_String:40000", "s:String:12", "w:WString:10", "vw:V_WString:5000",
                               "dt:DateTime",  "wide:String:5000", "b:Bool"};

Record textRecord(const Layout& layout, int n)
{
    Record r(layout);
    r.setInteger(0, n).setBoolByte(7, quint8(n % 3));
    // Takes the forms of the vs field in turn, so a missing, an empty, a short and a long value
    // lie close together in every block of some size.
    switch (n % 7)
    {
    case 0:
        break; // missing
    case 1:
        r.setBytes(1, QByteArray());
        break;
    case 2:
        r.setBytes(1, "ab", VarForm::Tiny);
        break;
    case 3:
        r.setBytes(1, "S\xc3\xa3o " + QByteArray::number(n)); // UTF-8
        break;
    case 4:
        r.setBytes(1, "\xe9t\xe9 " + QByteArray::number(n)); // Latin-1, not UTF-8
        break;
    case 5:
        r.setBytes(1, QByteArray(300, char('a' + n % 26)), VarForm::LongLength); // a two-byte prefix
        break;
    default:
        r.setBytes(1, "value " + QByteArray::number(n), VarForm::ShortLength);
        break;
    }
    // Now and then a value whose cell takes more than a staged run's room.
    if (n % 1000 == 999)
        r.setBytes(1, QByteArray(30000, 'z'));
    // Every fifth record leaves s unset. The value for multiples of 3 mixes a whole UTF-8 sequence
    // with a lone Latin-1 byte, so as a whole it isn't valid UTF-8.
    if (n % 5)
        r.setBytes(2, n % 3 ? "code " + QByteArray::number(n) : QByteArray("\xc3\x87\xe9"));
    if (n % 4)
        r.setWide(3, QStringLiteral("w\u00e9 %1").arg(n % 100));
    // Remainder 0 leaves the field unset, and 3 to 5 give 1 to 200 euro signs, a character that
    // takes more bytes in UTF-8 than in UTF-16.
    if (n % 6 == 1)
        r.setWide(4, QStringLiteral("x")); // one unit: tiny
    else if (n % 6 == 2)
        r.setWide(4, QString());
    else if (n % 6)
        r.setWide(4, QStringLiteral("\u20ac").repeated(n % 200 + 1));
    // The day runs from 1 to 9, one digit after the written 0, so the text keeps the same length
    // and is a valid date.
    r.setBytes(5, "2024-05-0" + QByteArray::number(n % 9 + 1) + " 12:00:00");
    r.setBytes(6, n % 500 == 7 ? QByteArray(4500, 'q') : "w " + QByteArray::number(n));
    return r;
}

Options textBlocks()
{
    Options options = oddBlocks();
    // Adds a block size that can hold a value of 30000 bytes whole; in the sizes of oddBlocks such
    // a value has to span blocks.
    options.blockSizes.append(100000);
    return options;
}
} // namespace

TEST(ReadAhead, TextImagedAheadGivesTheRowsOfTheRunThread)
{
    FixtureFiles files;
    const Layout layout(columnsOf(everyText));
    QVector<Record> records = recordsOf(layout, 8000, textRecord);
    const QString path = files.write(fileBytes(layout, records, textBlocks()));
    // The records hold both UTF-8 and Latin-1 bytes, so the choice of encoding matters to the
    // cells compared.
    const Settings encodings[] = {
        {},
        {{QStringLiteral("encoding"), QStringLiteral("1")}},
        {{QStringLiteral("detectEncoding"), QStringLiteral("1")}},
    };
    // Each entry is copied, as the thread count is set in it for every read.
    for (Settings settings : encodings)
    {
        settings[QStringLiteral("threads")] = QStringLiteral("1");
        const ReadOutcome reference = readYxdbFile(path, settings);
        ASSERT_FALSE(reference.failed) << reference.lastMessage().toStdString();
        ASSERT_EQ(reference.rowCount(), 8000);
        // Confirms that the long value of record 999 really arrives, so the comparisons below
        // cover it.
        EXPECT_EQ(reference.cell(999, 1).text.size(), 30000);
        for (const char* threads : {"3", "5"})
        {
            settings[QStringLiteral("threads")] = QString::fromLatin1(threads);
            const ReadOutcome read = readYxdbFile(path, settings);
            EXPECT_FALSE(read.failed) << threads;
            EXPECT_EQ(firstDifference(reference, read), -1) << threads << ' ' << settings.keys().join(' ').toStdString();
        }
    }
}

TEST(ReadAhead, ARefusedTextOrLengthInAnImagedBlockStopsTheRunAtItsRecord)
{
    FixtureFiles files;
    const Layout layout(columnsOf(everyText));
    const struct
    {
        const char* label;
        // Lambdas without captures convert to this plain function pointer, which lets each case
        // bring its own damage.
        void (*spoil)(Record&);
        const char* message;
    } cases[] = {
        {"invalid entry", [](Record& r) { r.setEntry(1, 0x7FFFFFF0u); },
         "Error: invalid variable field (entry 2147483632) at line 2345, column 1"},
        {"negative length", [](Record& r) { r.setVariableLength(-5); },
         "Error: invalid variable part length (-5) at line 2345"},
    };
    for (const auto& c : cases)
    {
        // Built anew for each case, so the damage done by one doesn't remain in the next. The
        // entry 0x7FFFFFF0 is the 2147483632 of the message.
        QVector<Record> records = recordsOf(layout, 5000, textRecord);
        c.spoil(records[2345]);
        const QString path = files.write(fileBytes(layout, records, textBlocks()));
        for (const char* threads : {"1", "2", "4"})
        {
            const ReadOutcome read = readYxdbFile(path, withThreads(threads));
            EXPECT_TRUE(read.failed) << c.label;
            EXPECT_EQ(read.rowCount(), 2345) << c.label << " threads " << threads;
            ASSERT_EQ(read.log.size(), 1) << c.label << " threads " << threads;
            // Only the beginning is compared, so the message may go on after the text given in the
            // case.
            EXPECT_TRUE(read.log.first().startsWith(QLatin1String(c.message))) << read.log.first().toStdString();
        }
    }
}

TEST(ReadAhead, SeveralImagingReadersStoppedOrDeletedInTheMiddle)
{
    const Layout layout(numbersLayout(false));
    QVector<Record> records = recordsOf(layout, 30000, numbersRecord);
    FixtureFiles files;
    const QString path = files.write(fileBytes(layout, records, oddBlocks()));
    const int stopAfter[] = {0, 1, 4000, 17777, 30000};
    const int readers = int(sizeof stopAfter / sizeof stopAfter[0]);
    // Made here, as the host makes its actions on one thread.
    std::vector<std::unique_ptr<SteppedRun>> runs;
    for (int i = 0; i < readers; ++i)
    {
        // The last three also image their Int64 texts.
        Settings settings = withThreads(i % 2 ? "4" : "3");
        if (i >= 2)
            settings[QStringLiteral("int64AsText")] = QStringLiteral("True");
        runs.push_back(std::make_unique<SteppedRun>(path, settings));
    }
    std::vector<int> outcome(size_t(readers), -2);
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
    {
        threads.emplace_back([&, i] {
            // A reference to the owning pointer, so that the reset below really deletes the run on
            // this thread.
            std::unique_ptr<SteppedRun>& run = runs[size_t(i)];
            run->start();
            int rows = 0;
            while (rows < stopAfter[i] && !run->step())
            {
                // Column 3 holds 7 n, missing every thirteenth record.
                const CellValue cell = run->outputCell(3);
                // Record 17776 must hold 7 * 17776 = 124432, and record 17771, which is 13 * 1367,
                // must be missing. A wrong cell leaves the loop early, so the outcome shows the
                // row where it happened.
                if (rows % 13 ? cell.number != 7.0 * rows : !cell.isMissing())
                    break;
                ++rows;
            }
            // Odd readers free their run memory first and are deleted afterwards; even ones are
            // deleted straight away with the run still going. The last stops at 30000 by count,
            // before any step has reported the end.
            if (i % 2)
                run->action().freeRunMemory();
            run.reset();
            outcome[size_t(i)] = rows;
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(outcome, (std::vector<int>{0, 1, 4000, 17777, 30000}));
    EXPECT_TRUE(MainUI::takeLog().isEmpty());
}
