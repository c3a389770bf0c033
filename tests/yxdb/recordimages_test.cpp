// Records imaged ahead of the run thread, alone: the slot of every fixed number,
// where the read-ahead workers place each block's images, and the framer taking
// imaged records from wherever the next record starts.

#include "yxdb/blockreadahead.h"
#include "yxdb/recordframer.h"
#include "yxdb/recordimages.h"
#include "yxdb/yxdbheader.h"
#include "yxdbwriter/yxdbwriter.h"
#include "tests/support/blockfiles.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace YxdbWriter;

namespace
{
// Values are given as ints so that bytes above 0x7F, such as 0xFE, can be listed without a cast
// each.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes.append(char(v));
    return bytes;
}

// Slots are compared as bits, not as doubles: a NaN is unequal to itself, and 0 equals -0, so
// comparing values could fail wrongly or hide a difference.
quint64 bitsOf(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

// Copied out with memcpy, so the image needs no particular alignment.
quint64 slotOf(const char* image)
{
    quint64 bits;
    std::memcpy(&bits, image, 8);
    return bits;
}

// The slot of a missing number. The cases below expect it for a missing Int16 or Int64 kept as Key
// too, while a missing Bool has missingKeyBits.
const quint64 missing = FixedNumbers::missingFloatBits;

// A record of an Int32 (offset 0), a Bool (5) and an Int16 kept as Key (6): 9 bytes.
const qint32 recordSize = 9;
// Each field gives its kind, its offset in the record and its offset in the image. Each of the
// three gets an 8-byte slot, so a 9-byte record becomes a 24-byte image. That growth is why the
// limit on image bytes, twice the block's, leaves some whole records without images in the tests
// below.
ImagePlan threeFields()
{
    ImagePlan plan;
    plan.recordSize = recordSize;
    plan.imageSize = 24;
    plan.fields = {{FixedNumber::Int32AsFloat, 0, 0}, {FixedNumber::Bool, 5, 8}, {FixedNumber::Int16AsKey, 6, 16}};
    return plan;
}

QByteArray recordOf(int n)
{
    QByteArray r;
    r += le32(quint32(n)) + char(n % 11 == 0); // every eleventh Int32 missing
    r += char(n % 3);                           // Bool 0, 1, or 2 (missing)
    // Kept from 0 to 999, so that no record is refused for a negative Key unless a test spoils it.
    const qint16 key = qint16(n % 1000);
    // Low byte first: for record 300, Key 0x012C is stored as 2C 01. The high byte is at offset 7
    // of the record, which is the one the tests change to make a Key negative.
    r += char(key & 0xFF);
    r += char(key >> 8);
    r += char(0);
    return r;
}

QByteArray streamOf(int records)
{
    QByteArray stream;
    for (int n = 0; n < records; ++n)
        stream += recordOf(n);
    return stream;
}

// Block one: record 0 and 4 bytes of record 1. Block two: the rest of record 1
// and records 2 to 7, images for records 2 to 6. Then the stream ends.
class TwoBlocks : public ImagedBlockSource
{
public:
    TwoBlocks()
    {
        const QByteArray stream = streamOf(8);
        // 13 bytes are record 0 and the first 4 of record 1. The other block has 59: 5 to finish
        // record 1, then six whole records.
        contents[0] = stream.left(13);
        contents[1] = stream.mid(13);
        for (int i = 0; i < 2; ++i)
        {
            blocks[i].bytes = contents[i].data();
            blocks[i].length = contents[i].size();
        }
        made[1].images = images;
        // The images start after the 5 bytes that end record 1. There are five for six whole
        // records, so record 7 has to be read without one.
        made[1].imagesFrom = 5;
        made[1].imageCount = 5;
        blocks[2].status = BlockStatus::TruncatedLength;
    }
    // The bytes and images belong to this class's own arrays, so the pointers are cleared before
    // the blocks and their images are destroyed.
    ~TwoBlocks() override
    {
        for (StreamBlock& b : blocks)
            b.bytes = nullptr;
        made[1].images = nullptr;
    }
    // From the third call on, the failed block is handed out again and again.
    const StreamBlock* nextBlock() override { return &blocks[std::min(handed++, 2)]; }
    // Goes with the block nextBlock() gave last, so it may be called only after the first
    // nextBlock(): before that the index would be -1.
    const BlockImages& imagesOfLastBlock() const override { return made[std::min(handed - 1, 2)]; }
    QByteArray contents[2];
    // Left at zero, as the tests using it compare where the images lie, not what they hold.
    char images[5 * 24] = {};
    StreamBlock blocks[3];
    BlockImages made[3];
    int handed = 0;
};

// The images the plan gives for record n.
void expectImageOf(int n, const char* image)
{
    // The same rules as in recordOf(), applied to the slots: record 11 has a missing Int32, a
    // missing Bool (11 % 3 = 2) and Key 11, and record 4 has 4.0, 1 and 4.
    EXPECT_EQ(slotOf(image), n % 11 == 0 ? missing : bitsOf(n)) << n;
    EXPECT_EQ(slotOf(image + 8), n % 3 == 2 ? FixedNumbers::missingKeyBits : quint64(n % 3)) << n;
    EXPECT_EQ(slotOf(image + 16), quint64(n % 1000)) << n;
}
} // namespace

// Fields are little-endian, and all but Bool end in a byte that marks a missing value when it is
// not 0. That mark comes before any refusal: FE FF as Key is refused as -2, but with the mark set
// it is missing. Keys from Int64 are accepted up to 0xFFFFFFFD, and 0xFFFFFFFE is too large. An
// Int64 kept as Float is rounded to a double: 2^53 + 1 becomes 2^53.
TEST(RecordImages, EveryKindGivesTheSlotOfItsColumn)
{
    const struct
    {
        FixedNumber kind;
        QByteArray field;
        FixedNumbers::Refusal refusal;
        quint64 bits;       // when not refused
        qint64 refused;     // when refused
    } cases[] = {
        {FixedNumber::Bool, bytesOf({0}), FixedNumbers::Refusal::None, 0, 0},
        {FixedNumber::Bool, bytesOf({1}), FixedNumbers::Refusal::None, 1, 0},
        {FixedNumber::Bool, bytesOf({7}), FixedNumbers::Refusal::None, 0xFFFFFFFFu, 0},
        {FixedNumber::Byte, bytesOf({200, 0}), FixedNumbers::Refusal::None, 200, 0},
        {FixedNumber::Byte, bytesOf({200, 1}), FixedNumbers::Refusal::None, missing, 0},
        {FixedNumber::Int16AsFloat, bytesOf({0xFE, 0xFF, 0}), FixedNumbers::Refusal::None, bitsOf(-2), 0},
        {FixedNumber::Int16AsFloat, bytesOf({0xFE, 0xFF, 1}), FixedNumbers::Refusal::None, missing, 0},
        {FixedNumber::Int16AsKey, bytesOf({0x34, 0x12, 0}), FixedNumbers::Refusal::None, 0x1234, 0},
        {FixedNumber::Int16AsKey, bytesOf({0xFE, 0xFF, 0}), FixedNumbers::Refusal::NegativeKey, 0, -2},
        {FixedNumber::Int16AsKey, bytesOf({0xFE, 0xFF, 1}), FixedNumbers::Refusal::None, missing, 0},
        {FixedNumber::Int32AsFloat, bytesOf({0, 0, 0, 0x80, 0}), FixedNumbers::Refusal::None, bitsOf(-2147483648.0), 0},
        {FixedNumber::Int32AsKey, bytesOf({0xFF, 0xFF, 0xFF, 0x7F, 0}), FixedNumbers::Refusal::None, 0x7FFFFFFF, 0},
        {FixedNumber::Int32AsKey, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0}), FixedNumbers::Refusal::NegativeKey, 0, -1},
        {FixedNumber::Int64AsFloat, bytesOf({1, 0, 0, 0, 0, 0, 0x20, 0, 0}), FixedNumbers::Refusal::None,
         bitsOf(double(0x20000000000001LL)), 0},
        {FixedNumber::Int64AsKey, bytesOf({0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}), FixedNumbers::Refusal::None,
         0xFFFFFFFDu, 0},
        {FixedNumber::Int64AsKey, bytesOf({0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}), FixedNumbers::Refusal::LargeKey, 0,
         0xFFFFFFFELL},
        {FixedNumber::Int64AsKey, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}),
         FixedNumbers::Refusal::NegativeKey, 0, -1},
        {FixedNumber::Int64AsKey, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1}), FixedNumbers::Refusal::None,
         missing, 0},
        {FixedNumber::Float, bytesOf({0, 0, 0xC0, 0x3F, 0}), FixedNumbers::Refusal::None, bitsOf(1.5), 0},
        {FixedNumber::Float, bytesOf({0, 0, 0xC0, 0x3F, 1}), FixedNumbers::Refusal::None, missing, 0},
        {FixedNumber::Double, bytesOf({1, 2, 3, 4, 5, 6, 7, 8, 0}), FixedNumbers::Refusal::None, 0x0807060504030201ull, 0},
        {FixedNumber::Double, bytesOf({1, 2, 3, 4, 5, 6, 7, 8, 2}), FixedNumbers::Refusal::None, missing, 0},
    };
    for (const auto& c : cases)
    {
        // A value no case expects, so the check below can tell that a refusal left the slot
        // unwritten.
        quint64 bits = 42;
        qint64 refused = 0;
        const FixedNumbers::Refusal refusal = FixedNumbers::slotBits(c.kind, c.field.constData(), &bits, &refused);
        const int kind = int(c.kind);
        EXPECT_EQ(refusal, c.refusal) << kind;
        if (c.refusal == FixedNumbers::Refusal::None)
        {
            EXPECT_EQ(bits, c.bits) << kind;
        }
        else
        {
            EXPECT_EQ(bits, 42u) << kind;
            EXPECT_EQ(refused, c.refused) << kind;
        }
    }
}

TEST(RecordImages, ImagingStopsBeforeTheFirstRecordWithARefusedValue)
{
    const QByteArray stream = streamOf(40);
    std::vector<char> images(40 * 24);
    // The return value is the number of records imaged from the first on, and the images lie one
    // after another, 24 bytes apart.
    EXPECT_EQ(imageRecords(threeFields(), stream.constData(), 40, images.data()), 40);
    for (int n = 0; n < 40; ++n)
        expectImageOf(n, images.data() + 24 * n);

    QByteArray refusing = stream;
    // Offset 7 is the Key's high byte: 17 (0x0011) becomes 0x8011, which is -32751 as an Int16.
    refusing[17 * recordSize + 7] = char(0x80); // record 17's Key is negative
    EXPECT_EQ(imageRecords(threeFields(), refusing.constData(), 40, images.data()), 17);
    // Ten records end before the spoiled one, so its value has no effect.
    EXPECT_EQ(imageRecords(threeFields(), refusing.constData(), 10, images.data()), 10);
    EXPECT_EQ(imageRecords(threeFields(), refusing.constData(), 0, images.data()), 0);
}

// Runs imaged in a worker's buffer and streamed into the block: the same images
// and count as imaged in place, whatever the count and wherever a value is refused.
TEST(RecordImages, StagedImagesAreThoseImagedInPlace)
{
    const ImagePlan plan = threeFields();
    // 16 bytes more than needed, so that the start can be moved up to a 16-byte boundary and still
    // leave the full size.
    std::vector<char> stagingRoom(imageStagingBytes(plan) + 16, 0);
    // An address ending in 0x8 moves up by 8. The outer % 16 turns the 16 of an already aligned
    // address into 0.
    char* staging = stagingRoom.data() + (16 - reinterpret_cast<uintptr_t>(stagingRoom.data()) % 16) % 16;
    // Counts and refusals just below, at and above 256, and a refusal in the very first record.
    // 600 records are 5400 bytes, with room for 10800 / 24 = 450 images, so a refusal at 449 costs
    // exactly the last one.
    const struct
    {
        int records;
        int refused; // -1: none
    } cases[] = {{3, -1}, {5, -1}, {255, -1}, {256, -1}, {257, -1}, {600, -1}, {600, 0}, {600, 255}, {600, 256}, {600, 449}};
    for (const auto& c : cases)
    {
        QByteArray stream = streamOf(c.records);
        if (c.refused >= 0)
            stream[c.refused * recordSize + 7] = char(0x80); // a negative Key
        qint64 imaged[2];
        QByteArray images[2];
        for (int staged = 0; staged < 2; ++staged)
        {
            StreamBlock block;
            BlockImages made;
            block.bytes = stream.data();
            block.length = stream.size();
            imageBlock(plan, 0, block, &made, staged ? staging : nullptr);
            imaged[staged] = made.imageCount;
            // A copy, as `made` and its images do not outlive this pass while the comparison comes
            // after both.
            images[staged] = QByteArray(made.images, int(made.imageCount * plan.imageSize));
            block.bytes = nullptr; // the stream's own
        }
        // At most twice the block's bytes go to images.
        const qint64 expected = std::min<qint64>(c.refused >= 0 ? c.refused : c.records, 2 * stream.size() / plan.imageSize);
        // Only the images made in place are checked against the expected count; the staged ones
        // are then held to those, in count and in bytes.
        EXPECT_EQ(imaged[0], expected) << c.records << ' ' << c.refused;
        EXPECT_EQ(imaged[1], imaged[0]) << c.records << ' ' << c.refused;
        EXPECT_EQ(images[1], images[0]) << c.records << ' ' << c.refused;
    }
}

TEST(BlockReadAhead, WorkersImageTheWholeRecordsOfEveryBlock)
{
    const int records = 5000;
    const QByteArray stream = streamOf(records);
    // The stream's bytes are written as they are, so this layout need not describe them. The
    // workers image by the plan they are given.
    const Layout layout(QVector<Column>{{QStringLiteral("a"), QStringLiteral("Byte")}});
    // Block sizes that cut records at every offset.
    const QByteArray file = fileOfStream(layout, stream, {1000, 7, 1, 333, 9, 4096});
    ASSERT_FALSE(file.isEmpty());
    for (const int workers : {1, 3})
    {
        QBuffer device;
        ASSERT_TRUE(openAtFirstBlock(file, &device));
        BlockReadAhead source(&device, true, workers, threeFields());
        qint64 start = 0;
        qint64 imaged = 0;
        for (const StreamBlock* block = source.nextBlock(); block->status == BlockStatus::Ok; block = source.nextBlock())
        {
            const BlockImages& made = source.imagesOfLastBlock();
            // Bytes before the first record that starts in this block. A block at 1000 begins 1
            // byte into record 111, so its first start is 8 bytes on, at 1008. At a multiple of 9
            // the outer remainder makes it 0, not 9.
            const qint64 first = (recordSize - start % recordSize) % recordSize;
            // A block of 7 bytes at 1000 ends before that start and so holds no whole record.
            const qint64 whole = first < block->length ? (block->length - first) / recordSize : 0;
            // Twice the block's bytes at most: 24-byte images of 9-byte records.
            const qint64 expected = std::min(whole, 2 * block->length / 24);
            EXPECT_EQ(made.imageCount, expected) << start;
            // Without images there is no start to check.
            if (expected > 0)
            {
                EXPECT_EQ(made.imagesFrom, first) << start;
            }
            for (qint64 i = 0; i < made.imageCount; ++i)
                expectImageOf(int((start + first) / recordSize + i), made.images + 24 * i);
            imaged += made.imageCount;
            start += block->length;
        }
        // Shows that the loop ended at the end of the stream and not at an earlier failure.
        EXPECT_EQ(start, stream.size());
        // The counts above would also agree if hardly any record were expected to have an image;
        // this makes sure that many did.
        EXPECT_GT(imaged, records / 2);
    }
}

TEST(BlockReadAhead, NoBlockAfterACorruptOneIsImaged)
{
    const Layout layout(QVector<Column>{{QStringLiteral("a"), QStringLiteral("Byte")}});
    Options options;
    // 900 bytes are exactly 100 records, so the 300 records added first fill three blocks and each
    // block starts with a record.
    options.blockSizes = {900};
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    FileWriter writer(&file, layout, options);
    writer.addStreamBytes(streamOf(300));
    writer.addRawBlock(3, QByteArray("\xE0\x10\x05", 3)); // a reference before the start
    writer.addStreamBytes(streamOf(300));
    ASSERT_TRUE(writer.finish());
    QBuffer device;
    ASSERT_TRUE(openAtFirstBlock(file.data(), &device));
    BlockReadAhead source(&device, true, 3, threeFields());
    for (int i = 0; i < 3; ++i)
    {
        const StreamBlock* block = source.nextBlock();
        ASSERT_EQ(block->status, BlockStatus::Ok);
        // 100 records, of which the images may take twice the block's 900 bytes.
        EXPECT_EQ(source.imagesOfLastBlock().imageCount, 75) << i;
    }
    EXPECT_EQ(source.nextBlock()->status, BlockStatus::Corrupt);
    // Where records start after it is unknown: later blocks come without images.
    const StreamBlock* later = source.nextBlock();
    // The block itself is still delivered: only its images are given up, and its records can be
    // read without them.
    ASSERT_EQ(later->status, BlockStatus::Ok);
    EXPECT_EQ(source.imagesOfLastBlock().imageCount, 0);
}

TEST(RecordFramer, ImagedRecordsAreTakenFromWhereTheNextRecordStarts)
{
    ImagePlan plan;
    // Only the image size is set: the framer knows the record size from start(), and no field is
    // imaged here.
    plan.imageSize = 24;
    // How many of the five imaged records are read with next() first: none, one, all but the last,
    // and all.
    for (const int inPlace : {0, 1, 4, 5})
    {
        TwoBlocks source;
        RecordFramer framer;
        ASSERT_FALSE(framer.start(&source, recordSize, false));
        const char *start, *end, *records = nullptr, *images = nullptr;
        EXPECT_EQ(framer.takeImagedRecords(plan, &records, &images), 0) << "no block held yet";
        ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
        EXPECT_EQ(framer.takeImagedRecords(plan, &records, &images), 0) << "a block without images";
        // This brings in block two and leaves the framer at its byte 5, where the images begin.
        ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record); // record 1, gathered
        EXPECT_EQ(QByteArray(start, recordSize), recordOf(1));
        for (int i = 0; i < inPlace; ++i)
        {
            ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
            EXPECT_EQ(QByteArray(start, recordSize), recordOf(2 + i));
        }
        const qint64 taken = framer.takeImagedRecords(plan, &records, &images);
        // Records already read with next() are not offered again: after 4 of them, just record 6
        // is left to take.
        EXPECT_EQ(taken, 5 - inPlace) << inPlace;
        if (taken > 0)
        {
            // Both pointers lead into the source's own memory, and they advance together: after 4
            // records, the record is at byte 5 + 36 = 41 and its image at 96.
            EXPECT_EQ(records, source.contents[1].constData() + 5 + inPlace * recordSize);
            EXPECT_EQ(images, source.images + 24 * inPlace);
        }
        // The last record has no image; then the stream ends.
        EXPECT_EQ(framer.takeImagedRecords(plan, &records, &images), 0);
        // Taking records also moves the framer past them, so the next one here is record 7
        // whatever the split was.
        ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
        EXPECT_EQ(QByteArray(start, recordSize), recordOf(7));
        EXPECT_EQ(framer.takeImagedRecords(plan, &records, &images), 0);
        EXPECT_EQ(framer.next(&start, &end), RecordFramer::Frame::BlockFailed);
        EXPECT_EQ(framer.takeImagedRecords(plan, &records, &images), 0);
    }

    // A layout with a variable part takes no images of fixed records.
    TwoBlocks source;
    RecordFramer framer;
    ASSERT_FALSE(framer.start(&source, 5, true));
    const char *records = nullptr, *images = nullptr;
    EXPECT_EQ(framer.takeImagedRecords(plan, &records, &images), 0);
}

TEST(RecordFramer, WholeRecordsAreTheCurrentBlocksFromTheNextRecordOn)
{
    TwoBlocks source;
    RecordFramer framer;
    ASSERT_FALSE(framer.start(&source, recordSize, false));
    const char *start, *end, *records = nullptr;
    EXPECT_EQ(framer.wholeRecords(100, &records), 0) << "no block held yet";
    ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
    EXPECT_EQ(framer.wholeRecords(100, &records), 0) << "record 1 crosses into the next block";
    ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
    EXPECT_EQ(QByteArray(start, recordSize), recordOf(1));
    // Records 2 to 7: the 54 bytes after byte 5 of block two. Unlike takeImagedRecords(), this
    // counts record 7, as no images are needed.
    EXPECT_EQ(framer.wholeRecords(100, &records), 6);
    EXPECT_EQ(records, source.contents[1].constData() + 5);
    // Asking does not move the framer: the same records are offered again until skipRecords()
    // passes them.
    EXPECT_EQ(framer.wholeRecords(4, &records), 4) << "at most as many as asked";
    // Passes records 2, 3 and 4. The number skipped may be smaller than the number offered.
    framer.skipRecords(3);
    ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
    EXPECT_EQ(QByteArray(start, recordSize), recordOf(5));
    EXPECT_EQ(framer.wholeRecords(100, &records), 2);
    EXPECT_EQ(QByteArray(records, recordSize), recordOf(6));
    framer.skipRecords(2);
    EXPECT_EQ(framer.wholeRecords(100, &records), 0);
    EXPECT_EQ(framer.next(&start, &end), RecordFramer::Frame::BlockFailed);

    // A layout with a variable part has no whole records to give.
    TwoBlocks variable;
    // The same framer is started again after a failure, so start() must clear what the earlier
    // source left behind.
    ASSERT_FALSE(framer.start(&variable, 5, true));
    // Read with 5 fixed bytes and a length, record 0 of the stream is still 9 bytes: the four
    // bytes after its Int32 and mark are all 0, a length of 0.
    ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
    EXPECT_EQ(framer.wholeRecords(100, &records), 0);
}
