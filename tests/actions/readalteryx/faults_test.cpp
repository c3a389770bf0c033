// Offsets and lengths of a file are untrusted: broken files stop the run with a
// clear message, never a read outside the record or a wrapped size.

#include "readerharness.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace YxdbWriter;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC defines macros for its sanitizers and Clang answers through __has_feature. The Clang test
// sits in a nested #if because a preprocessor without __has_feature could not parse the call, even
// behind a defined().
const bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
const bool sanitized = true;
#else
const bool sanitized = false;
#endif
#else
const bool sanitized = false;
#endif

// One Int32 then a V_String: the entry sits at offset 5, the variable part begins at 13.
const QVector<Column> varColumns = columnsOf({"n:Int32", "v:V_String:100"});

// One damaged record: the raw 32-bit entry as stored in the fixed part, and the bytes that form
// its variable part. A plain distance counts from the entry's own offset, so with the entry at 5,
// distance 8 names byte 13, the first variable byte.
struct BrokenRecord
{
    const char* label;
    quint32 entry;
    QByteArray variable;
};

// Line and column count from 0, so the fourth record's second column is reported as 3 and 1. The
// path goes in last: a percent sign followed by a digit in it would otherwise be taken for a
// placeholder by a later arg().
QString entryMessage(quint32 entry, int line, int column, const QString& path)
{
    return QStringLiteral("Error: invalid variable field (entry %1) at line %2, column %3 of file '%4'")
        .arg(entry)
        .arg(line)
        .arg(column)
        .arg(path);
}

// A header and metadata for the columns, followed by the given stream bytes as written.
QByteArray headerAndMetadata(const Layout& layout, qint64 count, bool compressed = true)
{
    Options options;
    // The header states this count although no record is added, which lets a test promise records
    // that are not there or give a negative number.
    options.recordCount = count;
    options.compressed = compressed;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    FileWriter writer(&buffer, layout, options);
    // Finishing without a record leaves nothing after the metadata, so whatever a caller appends
    // is read as the first block's length word.
    writer.finish();
    return buffer.data();
}

// In a child process: reads with an address space of only 512 MiB more than in use.
int readWithLittleMemory(const QString& path, const QString& expected)
{
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    long pages = 0;
    QFile statm(QStringLiteral("/proc/self/statm"));
    // The first number in statm is the process's whole address space in pages, the same quantity
    // that RLIMIT_AS bounds. The limit has to start from it, since a fixed figure could already be
    // below what the process has mapped.
    if (statm.open(QIODevice::ReadOnly))
        pages = statm.readAll().split(' ').value(0).toLong();
    // Only the soft limit changes, which needs no privilege. The 512 MiB of headroom leave room
    // for ordinary work, while a single buffer of 1.5 GiB cannot be had.
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
    setrlimit(RLIMIT_AS, &limit);
    const ReadOutcome read = readYxdbFile(path);
    // Expectations that fail in a child process do not reach the parent's results, so the outcome
    // is folded into one number: 0 when the run failed with status 5 and the expected message, 1
    // otherwise.
    return read.failed && read.runStatus == 5 && read.lastMessage() == expected ? 0 : 1;
}

// A file whose apparent size is large without taking the disk: the tail is a hole.
QString sparseFile(FixtureFiles& files, const QByteArray& start, qint64 size)
{
    const QString path = files.write(start, QStringLiteral("sparse.yxdb"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    // Growing the file reads back as zeros after the written start, so a length check against the
    // file's size passes although almost no data was stored.
    EXPECT_TRUE(file.resize(size));
    return path;
}
} // namespace

// The cases differ in where the reader has to notice the fault. Distance 4 lands on byte 9, the
// length word; distance 12 lands on 17, the end of a record with four variable bytes. A set low
// bit marks a one-byte length: 0x0b says 5 bytes where 3 follow. With the bit clear the length
// takes four bytes, and distance 10 leaves one. The last case has a valid distance of 8, so bit 31
// alone must cause the refusal.
TEST(Faults, VariableEntriesOutsideTheirRecordStopTheRun)
{
    const Layout layout(varColumns);
    // Entry at 5; the variable part runs from 13 to the record's end.
    const BrokenRecord broken[] = {
        {"distance past the record", 5000, QByteArray("\x07" "abc", 4)},
        {"distance into the fixed part", 4, QByteArray("\x07" "abc", 4)},
        {"distance to the record's last byte + 1", 12, QByteArray("\x07" "abc", 4)},
        {"one-byte length past the end", 8, QByteArray("\x0b" "abc", 4)},
        {"four-byte length word cut by the end", 10, QByteArray("\x00\x00\x00", 3)},
        {"four-byte length past the end", 8, le32(40 << 1) + "abc"},
        {"huge four-byte length", 8, le32(0xFFFFFFFEu) + "abc"},
        {"tiny count 5", 0x50000041u, QByteArray()},
        {"tiny count 6", 0x60000041u, QByteArray()},
        {"tiny count 7", 0x70000041u, QByteArray()},
        {"count 4 is a distance outside", 0x40000041u, QByteArray()},
        {"bit 31 set", 0x80000008u, QByteArray("\x07" "abc", 4)},
    };
    for (const BrokenRecord& b : broken)
    {
        // Three good records come first, so the test also shows that rows before the fault are
        // delivered and that the message names the record by its index, 3.
        QVector<Record> records;
        for (int n = 0; n < 3; ++n)
            records.append(Record(layout).setInteger(0, n).setBytes(1, "fine value"));
        Record bad(layout);
        bad.setInteger(0, 3).setEntry(1, b.entry).appendVariableBytes(b.variable);
        records.append(bad);
        FixtureFiles files;
        const QString path = files.write(fileBytes(layout, records));
        const ReadOutcome read = readYxdbFile(path);
        EXPECT_TRUE(read.failed) << b.label;
        EXPECT_EQ(read.runStatus, 5) << b.label;
        EXPECT_EQ(read.rowCount(), 3) << b.label;
        EXPECT_EQ(read.lastMessage(), entryMessage(b.entry, 3, 1, path)) << b.label;
    }
}

// The decoder used depends on the column type and on the settings, so the types are crossed with
// the defaults, with an encoding plus doBlob, and with spatialAsGeoJSON. A decoder that skipped
// the check would show up in its own combination.
TEST(Faults, EveryVariableDecoderChecksItsEntry)
{
    for (const char* type : {"V_String", "V_WString", "Blob", "SpatialObj"})
    {
        for (const Settings& settings : {Settings(),
                                         Settings{{QStringLiteral("encoding"), QStringLiteral("1")},
                                                  {QStringLiteral("doBlob"), QStringLiteral("1")}},
                                         Settings{{QStringLiteral("spatialAsGeoJSON"), QStringLiteral("1")}}})
        {
            const Layout layout(QVector<Column>{{QStringLiteral("v"), QString::fromLatin1(type), 10}});
            Record record(layout);
            // With a single column the entry is at 0, the length word at 4 and the variable part
            // at 8. One byte follows, so the record ends at 9 and distance 9 points just past it.
            record.setEntry(0, 9).appendVariableBytes(QByteArray("\x7f", 1));
            FixtureFiles files;
            const QString path = files.write(fileBytes(layout, {record}));
            const ReadOutcome read = readYxdbFile(path, settings);
            const bool blob = QByteArray(type).startsWith('B');
            const bool spatial = QByteArray(type).startsWith('S');
            // doBlob makes the reader decode both Blob and SpatialObj, spatialAsGeoJSON only
            // SpatialObj. A Blob column is therefore expected to pass under two of the three
            // settings, and a SpatialObj column only under the defaults.
            const bool decoded = settings.contains(QStringLiteral("doBlob")) ||
                                 (spatial && settings.contains(QStringLiteral("spatialAsGeoJSON")));
            if ((blob || spatial) && !decoded)
            {
                // Blobs left unread are never looked at.
                EXPECT_FALSE(read.failed) << type;
                continue;
            }
            EXPECT_TRUE(read.failed) << type;
            EXPECT_EQ(read.lastMessage(), entryMessage(9, 0, 0, path)) << type;
        }
    }
}

TEST(Faults, VariablePartLengthsThatCannotBeRightStopTheRun)
{
    const Layout layout(varColumns);
    // Two lengths are negative and two are positive but near the top of the 32-bit range. The
    // positive ones must be refused as invalid lengths too, not followed until the file turns out
    // to be truncated. The smallest int is written as a subtraction because its magnitude does not
    // fit an int.
    for (const qint32 length : {-1, -2147483647 - 1, 2147483647, 2147483647 - 0x40000 - 12})
    {
        Record record(layout);
        record.setInteger(0, 1).setBytes(1, "abc").setVariableLength(length);
        FixtureFiles files;
        const QString path = files.write(fileBytes(layout, {Record(layout).setInteger(0, 0), record}));
        const ReadOutcome read = readYxdbFile(path);
        EXPECT_TRUE(read.failed) << length;
        EXPECT_EQ(read.runStatus, 5);
        EXPECT_EQ(read.rowCount(), 1);
        EXPECT_EQ(read.lastMessage(),
                  QStringLiteral("Error: invalid variable part length (%1) at line 1 of file '%2'").arg(length).arg(path));
    }
}

TEST(Faults, SizesThatDoNotFitAreRefusedBeforeAnyAllocation)
{
    FixtureFiles files;
    // 2 x M + 2 does not fit a 32-bit length.
    QByteArray h(512, '\0');
    // Offset 80 holds the number of UTF-16 units. Here 2 x 2147483647 + 2 is 4294967296, which
    // wraps to 0 in 32 bits and would ask for an empty buffer. Only 64 bytes follow, so the
    // expected message also shows that the size is judged before the read is tried.
    h.replace(80, 4, le32(0x7FFFFFFF));
    const QString big = files.write(h + QByteArray(64, 'x'), QStringLiteral("m.yxdb"));
    EXPECT_EQ(readYxdbFile(big).lastMessage(),
              QStringLiteral("Metadata of file '%1' is too large (2147483647 units)").arg(big));

    // Fixed widths adding up past 32 bits.
    const Layout wide(columnsOf({"a:String:2000000000", "b:WString:1000000000"}));
    // Column a takes 2000000000 bytes plus its null flag, and b two bytes a unit plus a flag,
    // again 2000000001. The sum of 4000000002 exceeds the signed maximum of 2147483647 at b, the
    // column the message must name. No block follows, so the refusal has to come before one is
    // fetched.
    const QString widePath = files.write(headerAndMetadata(wide, 1), QStringLiteral("w.yxdb"));
    EXPECT_EQ(readYxdbFile(widePath).lastMessage(),
              QStringLiteral("Records of file '%1' are too wide at column 'b'").arg(widePath));
    const Layout huge(columnsOf({"a:WString:2147483647"}));
    // One column is enough here: 2 x 2147483647 + 1 is 4294967295, which would turn into -1 in a
    // signed 32-bit width.
    const QString hugePath = files.write(headerAndMetadata(huge, 1), QStringLiteral("h.yxdb"));
    EXPECT_EQ(readYxdbFile(hugePath).lastMessage(),
              QStringLiteral("Records of file '%1' are too wide at column 'a'").arg(hugePath));

    // A negative record count would never be reached.
    const Layout one(columnsOf({"a:Int32"}));
    const QString negative = files.write(headerAndMetadata(one, -3), QStringLiteral("n.yxdb"));
    EXPECT_EQ(readYxdbFile(negative).lastMessage(),
              QStringLiteral("Invalid record count (-3) in the header of file '%1'").arg(negative));
}

TEST(Faults, BlocksOf2GiBOrCapacitiesPast32BitsAreRefused)
{
    const Layout one(columnsOf({"a:Int32"}));
    struct HugeBlock
    {
        bool compressed;
        // The raw length word. In a compressed file its top bit marks a stored block and the other
        // 31 bits are the length, so 0xFFFFFFF0 means 2147483632 stored bytes. In an uncompressed
        // file the whole word is the length, which is how 2147483648 can appear in a message.
        quint32 length;
        QString message;
    };
    const HugeBlock blocks[] = {
        {false, 0x80000000u, QStringLiteral("File '%1': block of 2147483648 bytes is too large")},
        {false, 0xFFFFFFFFu, QStringLiteral("File '%1': block of 4294967295 bytes is too large")},
        {true, 0x7FFFFFF0u, QStringLiteral("File '%1': block of 2147483632 bytes is too large")},
        {true, 0xFFFFFFF0u, QStringLiteral("File '%1': record of more than 2147483632 bytes is too large")},
        {false, 0x7FFFFFF0u, QStringLiteral("File '%1': record of more than 2147483632 bytes is too large")},
    };
    for (const HugeBlock& b : blocks)
    {
        // The file is as long as the block says, so only the size itself is wrong.
        FixtureFiles files;
        const QByteArray start = headerAndMetadata(one, 1, b.compressed) + le32(b.length);
        // The mask removes the stored flag before the tail is sized: for 0xFFFFFFF0 the file gets
        // 2147483632 bytes after the length word, and 16 more.
        const QString path = sparseFile(files, start, start.size() + qint64(b.length & 0x7FFFFFFF) + 16);
        const ReadOutcome read = readYxdbFile(path);
        EXPECT_TRUE(read.failed);
        EXPECT_EQ(read.runStatus, 5);
        EXPECT_EQ(read.lastMessage(), b.message.arg(path));
    }
    // Blocks longer than the rest of the file are cut off: found before any memory is sought.
    for (const bool compressed : {true, false})
    {
        FixtureFiles files;
        const QString path = files.write(headerAndMetadata(one, 1, compressed) + le32(compressed ? 0x7FFFFFF0u : 0x7FFFFFF0u));
        const ReadOutcome read = readYxdbFile(path);
        // The same length word gave a "too large" message above, where the file was long enough.
        // Here the file ends right after the word, and truncation must win. The number in the
        // message tells the compressed path (3) from the uncompressed one (4).
        EXPECT_EQ(read.lastMessage(), fileMessage(compressed ? "File '%1' is truncated(3)" : "File '%1' is truncated(4)", path));
    }
}

TEST(Faults, FailedAllocationsStopTheRunWithAMessage)
{
    if (sanitized)
        GTEST_SKIP() << "address space limits and a sanitizer's shadow memory do not mix";
    // Each case runs in a child whose address space leaves no room for the buffer asked for.
    const Layout one(columnsOf({"a:Int32"}));
    struct Shortage
    {
        const char* label;
        QByteArray start;
        // The file's apparent size. It has to cover the promised buffer, or the run would stop
        // with a truncation message before it asked for memory.
        qint64 size;
        QString message;
    };
    QByteArray metadataHeader(512, '\0');
    // The field counts units of two bytes: 0x30000000 units are 0x60000000, or 1610612736, bytes.
    metadataHeader.replace(80, 4, le32(0x30000000)); // 1.5 GiB of metadata
    const QByteArray blockStart = headerAndMetadata(one, 1) + le32(0x60000000u);                  // 1.5 GiB compressed block
    const QByteArray storedStart = headerAndMetadata(one, 1) + le32(0x60000000u | 0x80000000u); // 1.5 GiB stored block
    const QByteArray plainStart = headerAndMetadata(one, 1, false) + le32(0x60000000u);
    const Shortage shortages[] = {
        {"metadata", metadataHeader, 512 + 0x60000000LL + 64, QStringLiteral("Not enough memory for the metadata of file '%1'")},
        {"block buffer", blockStart, blockStart.size() + 0x60000000LL, QStringLiteral("Not enough memory for a block of 1610612736 bytes of file '%1'")},
        {"stored block", storedStart, storedStart.size() + 0x60000000LL, QStringLiteral("Not enough memory for a block of 1610612736 bytes of file '%1'")},
        {"uncompressed block", plainStart, plainStart.size() + 0x60000000LL, QStringLiteral("Not enough memory for a block of 1610612736 bytes of file '%1'")},
    };
    for (const Shortage& s : shortages)
    {
        FixtureFiles files;
        const QString path = sparseFile(files, s.start, s.size);
        const QString expected = s.message.arg(path);
        // Called before the death test so that its work is done while the address space is still
        // unlimited.
        testPlugin();
        // _exit ends the child without running exit handlers or the destructors of this test's
        // objects, which belong to the parent. The empty pattern accepts whatever the child
        // prints.
        EXPECT_EXIT(_exit(readWithLittleMemory(path, expected)), ::testing::ExitedWithCode(0), "") << s.label;
    }
}

TEST(Faults, SizedTypesNeedAUsableSize)
{
    for (const char* type : {"String", "WString", "FixedDecimal"})
    {
        // A null pointer leaves the attribute out, which is a different case from an attribute
        // that is present but empty. 0 and -4 do parse as numbers and must be refused all the
        // same.
        const char* const sizes[] = {nullptr, "", "0", "-4"};
        for (const char* size : sizes)
        {
            QString field = QStringLiteral("<Field name='col' type='%1'").arg(QLatin1String(type));
            if (size)
                field += QStringLiteral(" size='%1'").arg(QLatin1String(size));
            Options options;
            // This text replaces the metadata that the layout would give. The records still follow
            // the one-column layout, which does not matter because the run has to stop while it
            // walks the columns.
            options.metadata = QStringLiteral("<RecordInfo><Field name='ok' type='Byte'/>") + field + QStringLiteral("/></RecordInfo>");
            const Layout layout(columnsOf({"ok:Byte"}));
            const ReadOutcome read = readYxdbBytes(fileBytes(layout, {Record(layout)}, options));
            EXPECT_TRUE(read.failed) << type << " " << (size ? size : "(none)");
            EXPECT_EQ(read.lastMessage(), QStringLiteral("Could not read size for column 'col'"));
        }
    }
}

TEST(Faults, ARunAfterAFailedOneReopensTheFile)
{
    const Layout layout(varColumns);
    QVector<Record> records;
    for (int n = 0; n < 3; ++n)
        records.append(Record(layout).setInteger(0, n).setBytes(1, "value"));
    // Four records promised, three present: every run fails at the fourth.
    Options promise;
    promise.recordCount = 4;
    FixtureFiles files;
    SteppedRun run(files.write(fileBytes(layout, records, promise)));
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // No freeRunMemory between the runs: the opening releases what the failed run left.
        run.start();
        // Status and stop flag are reset by hand between attempts. Without this, the status of 5
        // checked below could be left over from the attempt before.
        run.parameters().runStatus = 0;
        run.action().stopFlag = false;
        for (int n = 0; n < 3; ++n)
            ASSERT_FALSE(run.step()) << "attempt " << attempt;
        EXPECT_TRUE(run.step());
        EXPECT_EQ(run.parameters().runStatus, 5);
    }
    // The table collects rows across the attempts, three from each. Row 6 is the first of the
    // third attempt, and its value 0 shows that reading began again at the first record.
    EXPECT_EQ(run.table().rows.size(), 9);
    EXPECT_EQ(run.table().rows.at(6).at(0).number, 0.0);
}

TEST(Faults, AColumnKeepsNoHostTypeOfAnEarlierLayout)
{
    // The same action reads a file that changed between runs: column 0 goes from Key to text.
    FixtureFiles files;
    const Layout keyed(columnsOf({"a:Byte"}));
    const QString path = files.write(fileBytes(keyed, {Record(keyed).setInteger(0, 5)}));
    SteppedRun run(path);
    run.start();
    EXPECT_FALSE(run.step());
    EXPECT_EQ(run.outputCell(0).key, 5u);
    // The run's memory is released before the file is rewritten under the same path, so the second
    // start has to open it anew and see the new layout.
    run.action().freeRunMemory();
    const Layout text(columnsOf({"a:V_String:10"}));
    files.write(fileBytes(text, {Record(text).setBytes(0, "now text")}));
    run.start();
    EXPECT_FALSE(run.step());
    // The type is checked as well as the text: a column still marked as a key from the first run
    // would be wrong for whatever reads the row next.
    EXPECT_EQ(run.action().getOutputRowForOutputPin(0)->getMetaType(0).type, MetaTypeString);
    EXPECT_EQ(run.outputCell(0).text, QStringLiteral("now text"));
}
