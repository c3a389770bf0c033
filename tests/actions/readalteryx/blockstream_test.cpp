// The block stream: records across blocks of every kind, growth, truncation, corruption.

#include "readerharness.h"
#include "tests/support/blockfiles.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// Records of an Int32 and a V_String whose value length is chosen per record.
const QVector<Column> textColumns = columnsOf({"n:Int32", "s:V_String:2147483647"});

// The letters start at the record's own number and step through the alphabet, so a value that has
// lost, gained or swapped bytes at a block boundary no longer matches. For n = 2 and length 3 the
// value is "cde".
QByteArray valueOf(int n, int length)
{
    QByteArray value(length, '\0');
    for (int i = 0; i < length; ++i)
        value[i] = char('a' + (n + i) % 26);
    return value;
}

// The record's position goes into the Int32 and also seeds its text, so expectTextRecords can
// rebuild every expected cell from the same list of lengths. Short and empty values take the
// LongLength form too.
QByteArray textFile(const QVector<int>& lengths, const Options& options)
{
    const Layout layout(textColumns);
    QVector<Record> records;
    for (int n = 0; n < lengths.size(); ++n)
    {
        Record record(layout);
        record.setInteger(0, n).setBytes(1, valueOf(n, lengths.at(n)), VarForm::LongLength);
        records.append(record);
    }
    return fileBytes(layout, records, options);
}

// The row count is checked before any cell, so that the loop asks only for rows that were
// delivered. A failed ASSERT leaves this function alone: the calling test goes on with its next
// layout.
void expectTextRecords(const ReadOutcome& read, const QVector<int>& lengths)
{
    ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
    ASSERT_EQ(read.rowCount(), lengths.size());
    for (int n = 0; n < lengths.size(); ++n)
    {
        ASSERT_EQ(read.cell(n, 0).number, double(n));
        ASSERT_EQ(read.cell(n, 1).text, QString::fromLatin1(valueOf(n, lengths.at(n)))) << "record " << n;
    }
}

// Both lists are used in turn over the blocks of a file, so a single entry serves for all of them.
Options blocksOf(QVector<int> sizes, QVector<BlockKind> kinds)
{
    Options options;
    options.blockSizes = sizes;
    options.blockKinds = kinds;
    return options;
}
} // namespace

TEST(BlockStream, RecordEndingExactlyAtTheValidBytesReadsNoBlock)
{
    // Ten 10-byte records per block, and nothing after the last block: a read
    // past a record that ends at the end of the valid bytes would find no block.
    const Layout layout(columnsOf({"a:Int32", "b:Int32"}));
    // Each Int32 takes 4 bytes and a null byte, so 30 records fill exactly three blocks of 100
    // bytes.
    QVector<Record> records;
    for (int n = 0; n < 30; ++n)
        records.append(Record(layout).setInteger(0, n).setInteger(1, -n));
    for (const BlockKind kind : {BlockKind::Compressed, BlockKind::Stored})
    {
        const ReadOutcome read = readYxdbBytes(fileBytes(layout, records, blocksOf({100}, {kind})));
        ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
        ASSERT_EQ(read.rowCount(), 30);
        // Row 29 is the one that ends with the file's last valid byte, so it is the row lost if
        // the reader asks for another block too early.
        EXPECT_EQ(read.cell(29, 1).number, -29.0);
    }
}

TEST(BlockStream, RecordOverThreeOrMoreBlocksOfMixedKinds)
{
    // A 600,000-byte value over blocks of 0x40000 bytes and small ones, stored and compressed in turn.
    const QVector<int> lengths{10, 600000, 7, 300000, 5};
    // Two blocks of 0x40000 hold 524,288 bytes, so the 600,000-byte value needs at least a third;
    // the 300,000-byte one needs at least two. The short values between them show that the reader
    // finds the next record's start again after each long one.
    const QVector<Options> layouts{
        blocksOf({0x40000}, {BlockKind::Compressed, BlockKind::Stored}),
        blocksOf({0x40000}, {BlockKind::Stored, BlockKind::Compressed, BlockKind::Compressed}),
        blocksOf({1000, 50000, 0x40000}, {BlockKind::Stored, BlockKind::Compressed}),
        blocksOf({0x40000}, {BlockKind::Compressed}),
    };
    for (const Options& options : layouts)
        expectTextRecords(readYxdbBytes(textFile(lengths, options)), lengths);
}

TEST(BlockStream, BlocksThatExpandPastTheRoomMakeTheBufferGrow)
{
    // The first block leaves a tail of 0x20000 bytes of the second record; the next
    // block expands to 0x40000 behind it, more than the 0x30000 of room left.
    const int head = 4 + 1 + 4; // fixed part and variable length
    const int firstRecord = 0x40000 - 0x20000;
    // The second record starts halfway through the first block, takes the whole second block and
    // ends about 1000 bytes into the third. One growth is thus not the end of it: the record must
    // also survive the reading of a further block. The last, 20-byte record checks the position
    // after all that.
    const QVector<int> lengths{firstRecord - head - 4, 0x20000 + 0x40000 + 1000 - head - 4, 20};
    for (const BlockKind kind : {BlockKind::Compressed, BlockKind::Stored})
        expectTextRecords(readYxdbBytes(textFile(lengths, blocksOf({0x40000}, {kind}))), lengths);
    // The kinds stay empty because blocks of an uncompressed file are not marked as stored or
    // compressed.
    Options plain = blocksOf({0x40000}, {});
    plain.compressed = false;
    expectTextRecords(readYxdbBytes(textFile(lengths, plain)), lengths);
}

TEST(BlockStream, MixedBlocksGiveTheSameRecordsAsCompressedOnes)
{
    // Lengths 0 and 1 are the smallest values, while 250000 bytes run over more than sixty blocks
    // of 4096.
    const QVector<int> lengths{0, 1, 100, 5000, 70000, 3, 250000, 12};
    const ReadOutcome compressed = readYxdbBytes(textFile(lengths, blocksOf({4096}, {BlockKind::Compressed})));
    const ReadOutcome mixed = readYxdbBytes(textFile(lengths, blocksOf({4096, 777}, {BlockKind::Stored, BlockKind::Compressed})));
    // Both outcomes are held against the lengths, not against each other: an error common to both
    // would otherwise pass.
    expectTextRecords(compressed, lengths);
    expectTextRecords(mixed, lengths);
}

TEST(BlockStream, UncompressedFilesUseAll32BitsOfTheLengthWord)
{
    // With blocks of 5000 bytes the 40000-byte value covers at least eight of them.
    const QVector<int> lengths{3, 40000, 9};
    Options plain = blocksOf({5000}, {});
    plain.compressed = false;
    expectTextRecords(readYxdbBytes(textFile(lengths, plain)), lengths);

    // The same bit 31 that marks a stored block of 16 bytes in a compressed file
    // asks for 2 GiB + 16 bytes in an uncompressed one.
    const Layout layout(columnsOf({"a:Int32"}));
    // Two records of 5 bytes and 6 bytes of padding make the 16 bytes that the low 31 bits of the
    // length word announce. The record count of 2 keeps the padding from being read as a third
    // record.
    const QByteArray payload = Record(layout).setInteger(0, 5).bytes() + Record(layout).setInteger(0, 6).bytes() +
                               QByteArray(6, '\0');
    for (const bool compressed : {true, false})
    {
        Options options;
        options.compressed = compressed;
        options.recordCount = 2;
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        FileWriter writer(&buffer, layout, options);
        // The raw block carries the length word as given, so both files have the same block and
        // differ in the header's compressed setting alone.
        writer.addRawBlock(0x80000010u, payload);
        writer.finish();
        FixtureFiles files;
        const QString path = files.write(buffer.data());
        const ReadOutcome read = readYxdbFile(path);
        if (compressed)
        {
            ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
            EXPECT_EQ(read.cell(1, 0).number, 6.0);
        }
        else
        {
            EXPECT_TRUE(read.failed);
            // 0x80000010 is 2147483664 when bit 31 counts as part of the length. The size is
            // refused as such, not reported as a truncation, although the file holds only 16 bytes
            // of payload.
            EXPECT_EQ(read.lastMessage(), QStringLiteral("File '%1': block of 2147483664 bytes is too large").arg(path));
        }
    }
}

TEST(BlockStream, EveryTruncationHasItsMessage)
{
    const Layout layout(columnsOf({"a:Int32", "b:V_String:100"}));
    QVector<Record> records;
    for (int n = 0; n < 40; ++n)
        records.append(Record(layout).setInteger(0, n).setBytes(1, valueOf(n, 30)));
    struct Cut
    {
        BlockKind kind;
        bool compressed;
        int keep; // bytes of the last block kept
        const char* message;
    };
    // A block starts with a 4-byte length word. Keeping 2 bytes cuts the word itself; keeping 10
    // leaves the word and 6 bytes of payload, and then the message depends on how the payload
    // would have been read: stored, compressed, or plain in an uncompressed file.
    const Cut cuts[] = {
        {BlockKind::Compressed, true, 2, "File '%1' is truncated(1)"},
        {BlockKind::Stored, true, 10, "File '%1' is truncated(2)"},
        {BlockKind::Compressed, true, 10, "File '%1' is truncated(3)"},
        {BlockKind::Stored, false, 10, "File '%1' is truncated(4)"},
    };
    for (const Cut& cut : cuts)
    {
        Options options = blocksOf({400}, {cut.kind});
        options.compressed = cut.compressed;
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        FileWriter writer(&buffer, layout, options);
        for (const Record& record : records)
            writer.addRecord(record);
        // Closing the block here puts the extra record into a block of its own, and the position
        // taken next is where that block's length word begins. All 40 records before it lie in
        // whole blocks.
        writer.cutBlock();
        const qint64 lastBlock = buffer.pos();
        writer.addRecord(records.first());
        writer.finish();
        FixtureFiles files;
        // The cut is made after finish(), so what remains is the front of a well-formed file whose
        // header counts the extra record as well.
        const QString path = files.write(buffer.data().left(int(lastBlock) + cut.keep));
        const ReadOutcome read = readYxdbFile(path);
        EXPECT_TRUE(read.failed) << cut.message;
        EXPECT_EQ(read.runStatus, 5);
        // Rows from the whole blocks are still delivered before the failure is reported.
        EXPECT_EQ(read.rowCount(), 40) << cut.message;
        EXPECT_EQ(read.lastMessage(), fileMessage(cut.message, path));
    }
}

TEST(BlockStream, AHeaderPromisingMoreRecordsEndsInATruncation)
{
    const Layout layout(columnsOf({"a:Int32"}));
    Options options;
    // The header says five where two records follow. After the second there is not one byte of a
    // further length word, which gives the same message as a cut inside that word.
    options.recordCount = 5;
    FixtureFiles files;
    const QString path = files.write(fileBytes(layout, {Record(layout).setInteger(0, 1), Record(layout)}, options));
    const ReadOutcome read = readYxdbFile(path);
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.rowCount(), 2);
    EXPECT_EQ(read.lastMessage(), fileMessage("File '%1' is truncated(1)", path));
}

TEST(BlockStream, CorruptCompressedBlocksStopTheRun)
{
    const Layout layout(columnsOf({"a:Int32"}));
    const QByteArray backBeforeStart("\x20\x00\x00\x00", 4); // a back reference at the very start
    const QByteArray literalCut("\x1f" "abc", 4);             // 32 literal bytes announced, 3 present
    // The empty payload is a block of length 0: it counts as corrupt, neither skipped nor taken
    // for the end of the file.
    for (const QByteArray& payload : {QByteArray(), backBeforeStart, literalCut})
    {
        Options options;
        options.recordCount = 1;
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        FileWriter writer(&buffer, layout, options);
        // The length word matches the payload's real size, so that the failure comes from
        // expanding the bytes and not from a truncation.
        writer.addRawBlock(quint32(payload.size()), payload);
        writer.finish();
        const ReadOutcome read = readYxdbBytes(buffer.data());
        EXPECT_TRUE(read.failed) << payload.toHex().toStdString();
        EXPECT_EQ(read.runStatus, 5);
        EXPECT_EQ(read.lastMessage(), QStringLiteral(".yxdb Error (error in compressed stream in block 1 at offset %1)")
                                          .arg(blockOffset(buffer.data(), 1)));
    }
}

TEST(BlockStream, EachBlockExpandsOnItsOwn)
{
    // The second block's back reference would reach the first block's bytes: corrupt.
    const Layout layout(columnsOf({"a:Int32", "b:Int32"}));
    Options options;
    options.recordCount = 1;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    FileWriter writer(&buffer, layout, options);
    // The leading 4 announces five literal bytes, just as 0x1f above announces 32. A record here
    // takes 10 bytes, so the reader has half of one and must go on to the second block.
    writer.addRawBlock(6, QByteArray("\x04" "abcde", 6));
    writer.addRawBlock(2, QByteArray("\x20\x02", 2));
    writer.finish();
    const ReadOutcome read = readYxdbBytes(buffer.data());
    EXPECT_TRUE(read.failed);
    // The second block, its two bytes the file's last.
    EXPECT_EQ(blockOffset(buffer.data(), 2), buffer.data().size() - 6);
    // Six bytes from the end: the block's 2 payload bytes and the 4 of its length word, where the
    // reported offset points.
    EXPECT_EQ(read.lastMessage(), QStringLiteral(".yxdb Error (error in compressed stream in block 2 at offset %1)")
                                      .arg(buffer.data().size() - 6));
}
