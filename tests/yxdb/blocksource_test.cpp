// The block sources alone: blocks of every kind read and expanded in order, on the
// calling thread and ahead of it on workers, and each way a block fails.

#include "yxdb/blockreadahead.h"
#include "yxdb/yxdbheader.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

using namespace YxdbWriter;

namespace
{
// A device positioned at the first block of the file's bytes.
struct StreamDevice
{
    // Reading the description moves the buffer past everything before the first block, so a source
    // built on it afterwards starts at a length word.
    explicit StreamDevice(const QByteArray& file)
    {
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        YxdbDescription d;
        QString message;
        // A false return is the success case; the check does not stop the test if it fails.
        EXPECT_FALSE(readYxdbDescription(buffer, QStringLiteral("f"), &d, &message));
        compressed = d.header.compressed;
    }
    // The sources hold a pointer to this buffer, so a StreamDevice has to outlive its source; the
    // tests declare it first for that reason.
    QBuffer buffer;
    bool compressed = true;
};

// A stream of n bytes that differ from block to block.
QByteArray streamBytes(int n)
{
    // The first term repeats every 256 bytes, so alone it would make all 0x40000-byte blocks
    // identical and hide a swapped order. The second adds one per 1000 bytes: byte 262144, the
    // start of the second such block, is 262 & 0xFF = 6, where byte 0 is 0.
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i)
        bytes[i] = char((i * 7 + i / 1000) & 0xFF);
    return bytes;
}

// The stream goes in as raw bytes, not as records, so block contents and boundaries follow from
// the stream and the options. The bytes are taken from the buffer only after finish().
QByteArray fileOf(const QByteArray& stream, const Options& options)
{
    const Layout layout(QVector<Column>{{QStringLiteral("a"), QStringLiteral("Byte")}});
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    FileWriter writer(&out, layout, options);
    writer.addStreamBytes(stream);
    writer.finish();
    return out.data();
}

// Every block up to the first failure, joined; *status is the failure, and
// *place (when given) the failed block's number and offset.
QByteArray drain(BlockSource& source, BlockStatus* status, int* blocks = nullptr, BlockPlace* place = nullptr)
{
    // A failing status is the only way out of the loop, so the source must eventually report one;
    // the plain end of the stream counts as such.
    QByteArray joined;
    for (int n = 0;; ++n)
    {
        const StreamBlock* block = source.nextBlock();
        if (block->status != BlockStatus::Ok)
        {
            *status = block->status;
            // n grows only after a good block, so here it is the number of good blocks before the
            // failure.
            if (blocks)
                *blocks = n;
            if (place)
                *place = {block->number, block->offset};
            return joined;
        }
        // Appending copies the bytes before the next block is asked for.
        joined.append(block->bytes, int(block->length));
    }
}

std::unique_ptr<BlockSource> sourceFor(StreamDevice& device, int workers)
{
    // Zero workers selects the source that reads on the calling thread, so one loop over worker
    // counts covers both classes.
    if (workers == 0)
        return std::make_unique<DirectBlockSource>(&device.buffer, device.compressed);
    return std::make_unique<BlockReadAhead>(&device.buffer, device.compressed, workers);
}

Options blocks(QVector<int> sizes, QVector<BlockKind> kinds, bool compressed = true)
{
    Options options;
    options.blockSizes = sizes;
    options.blockKinds = kinds;
    options.compressed = compressed;
    return options;
}
} // namespace

TEST(BlockSource, EveryKindOfBlockGivesTheStreamInOrder)
{
    const QByteArray stream = streamBytes(1000000);
    const Options layouts[] = {
        blocks({0x40000}, {BlockKind::Compressed}),
        blocks({0x40000, 1000, 77}, {BlockKind::Stored, BlockKind::Compressed, BlockKind::Compressed}),
        blocks({5000}, {}, false),
        blocks({700000}, {BlockKind::Compressed}), // expansions past the first room
    };
    for (const Options& options : layouts)
    {
        const QByteArray file = fileOf(stream, options);
        for (const int workers : {0, 1, 2, 4})
        {
            // Draining moves the device's position, so each run needs a fresh one.
            StreamDevice device(file);
            BlockStatus end;
            std::unique_ptr<BlockSource> source = sourceFor(device, workers);
            EXPECT_EQ(drain(*source, &end), stream) << workers;
            // The stream ends where a length word would start.
            EXPECT_EQ(end, BlockStatus::TruncatedLength) << workers;
        }
    }
}

TEST(BlockSource, AFailingBlockComesInItsTurnAndNothingAfterIt)
{
    const QByteArray good = streamBytes(1000);
    // Cut in a literal run after more bytes than a worker's first room holds.
    const QByteArray lateCut = compressedBlock(streamBytes(700000)).mid(4) + "\x1F" "abc";
    struct Case
    {
        const char* label;
        QByteArray tail; // raw bytes after three good blocks
        bool compressed;
        BlockStatus status;
        // Zero means the size is not checked for this case.
        qint64 size;
    };
    // The top bit of a length word depends on the file: in a compressed one 0x80000010 is a stored
    // block of 16 bytes, of which 3 are present, while in a plain one 0x80000000 is simply a
    // length of 2 GiB. The corrupt cases declare exactly the bytes they have, so they fail in
    // expansion and not as truncated. The good block behind the empty one must never be delivered.
    const Case cases[] = {
        {"cut length word", QByteArray("\x05\x00", 2), true, BlockStatus::TruncatedLength, 0},
        {"cut stored block", le32(0x80000010u) + "abc", true, BlockStatus::TruncatedStored, 0},
        {"cut compressed block", le32(100) + "abc", true, BlockStatus::TruncatedCompressed, 0},
        {"cut plain block", le32(100) + "abc", false, BlockStatus::TruncatedPlain, 0},
        {"empty compressed block", le32(0) + compressedBlock("later"), true, BlockStatus::Corrupt, 0},
        {"reference before the start", le32(3) + QByteArray("\xE0\x10\x05", 3), true, BlockStatus::Corrupt, 0},
        {"corrupt past the first room", le32(quint32(lateCut.size())) + lateCut, true, BlockStatus::Corrupt, 0},
        {"plain block of 2 GiB", le32(0x80000000u), false, BlockStatus::BlockTooLarge, 0x80000000LL},
    };
    for (const Case& c : cases)
    {
        for (const int workers : {0, 3})
        {
            QByteArray file = fileOf(good + good + good, blocks({1000}, {BlockKind::Compressed, BlockKind::Stored}, c.compressed));
            // Taken before the tail is added, so it is the offset of the fourth block's length
            // word.
            const qint64 tailAt = file.size();
            file += c.tail;
            StreamDevice device(file);
            std::unique_ptr<BlockSource> source = sourceFor(device, workers);
            BlockStatus status;
            int count = 0;
            BlockPlace place;
            EXPECT_EQ(drain(*source, &status, &count, &place), good + good + good) << c.label;
            EXPECT_EQ(count, 3) << c.label;
            EXPECT_EQ(status, c.status) << c.label << " workers " << workers;
            // The fourth block, its length word where the three good blocks end.
            EXPECT_EQ(place.number, 4) << c.label << " workers " << workers;
            EXPECT_EQ(place.offset, tailAt) << c.label << " workers " << workers;
            if (c.size)
            {
                // Asks again after the failure: the source must still report the failed block's
                // size.
                EXPECT_EQ(source->nextBlock()->size, c.size) << c.label;
            }
        }
    }
}

TEST(BlockSource, FailuresReadAsTheRunReportsThem)
{
    StreamBlock block;
    const struct
    {
        BlockStatus status;
        qint64 size;
        const char* message;
    } cases[] = {
        {BlockStatus::TruncatedLength, 0, "File 'f' is truncated(1)"},
        {BlockStatus::TruncatedStored, 0, "File 'f' is truncated(2)"},
        {BlockStatus::TruncatedCompressed, 0, "File 'f' is truncated(3)"},
        {BlockStatus::TruncatedPlain, 0, "File 'f' is truncated(4)"},
        {BlockStatus::Corrupt, 0, ".yxdb Error (error in compressed stream in block 3 at offset 123456)"},
        {BlockStatus::ExpansionTooLarge, 0, ".yxdb File Structure Error (block too large)"},
        {BlockStatus::BlockTooLarge, 2147483648LL, "File 'f': block of 2147483648 bytes is too large"},
        {BlockStatus::StoredTooLarge, 2147483000LL, "File 'f': record of more than 2147483010 bytes is too large"},
        {BlockStatus::NoMemory, 99, "Not enough memory for a block of 99 bytes of file 'f'"},
    };
    // Set once for all cases; only the corrupt message shows them.
    block.number = 3;
    block.offset = 123456;
    for (const auto& c : cases)
    {
        block.status = c.status;
        block.size = c.size;
        // The last argument is added to the size in the record message alone: 2147483000 + 10
        // gives 2147483010.
        EXPECT_EQ(blockFailureMessage(block, QStringLiteral("f"), 10), QString::fromLatin1(c.message));
    }
}

TEST(BlockReadAhead, StoppingWithBlocksInFlightEndsEveryWorker)
{
    // 4000000 bytes in blocks of 65536 make 62 blocks, so even after 30 are taken there is more to
    // read ahead.
    const QByteArray file = fileOf(streamBytes(4000000), blocks({0x10000}, {BlockKind::Compressed}));
    for (const int taken : {0, 1, 5, 30})
    {
        StreamDevice device(file);
        // Declared after the device, so it is destroyed first and its workers end while the buffer
        // still exists. A worker that never ended would hang the test here.
        BlockReadAhead source(&device.buffer, device.compressed, 4);
        for (int i = 0; i < taken; ++i)
            ASSERT_EQ(source.nextBlock()->status, BlockStatus::Ok);
        // The destructor joins the workers, whatever they hold.
    }
}

TEST(BlockReadAhead, WorkersFollowTheThreadCount)
{
    // The calling thread counts as one, so n threads leave n - 1 workers, and a single thread
    // leaves none.
    EXPECT_EQ(BlockReadAhead::workersFor(1), 0);
    EXPECT_EQ(BlockReadAhead::workersFor(2), 1);
    EXPECT_EQ(BlockReadAhead::workersFor(5), 4);
    // Zero asks for an automatic count, which depends on the machine, so only its bounds are
    // checked.
    const int automatic = BlockReadAhead::workersFor(0);
    EXPECT_GE(automatic, 0);
    EXPECT_LE(automatic, 4);
    // hardware_concurrency() may return 0 when the count is unknown; the max then makes the bound
    // 1, which forces zero workers, as on a single core.
    EXPECT_LT(automatic, std::max(1, int(std::thread::hardware_concurrency())));
}
