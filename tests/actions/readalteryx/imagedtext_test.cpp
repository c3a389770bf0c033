// The text cells that read-ahead workers image for a layout with a variable
// part, made by the action's text imager, as the run thread takes them.

#include "actions/readalteryx/decoders.h"
#include "host/cells.h"
#include "yxdb/blockreadahead.h"
#include "yxdb/recordframer.h"
#include "yxdb/recordimages.h"
#include "yxdb/yxdbheader.h"
#include "yxdbwriter/yxdbwriter.h"
#include "tests/support/blockfiles.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using namespace YxdbWriter;

namespace
{
quint64 bitsOf(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

quint64 slotOf(const char* image)
{
    quint64 bits;
    std::memcpy(&bits, image, 8);
    return bits;
}

// A layout with a variable part: an Int32, a V_String and a String of 8.
const QVector<Column> textColumns = {{QStringLiteral("i"), QStringLiteral("Int32")},
                                     {QStringLiteral("v"), QStringLiteral("V_String"), 100000},
                                     {QStringLiteral("s"), QStringLiteral("String"), 8}};

QByteArray variableValue(int n)
{
    // Tiny, empty, missing (null), short, long, and now and then more than a
    // staged run's room.
    switch (n % 6)
    {
    case 0:
        return "ab";
    case 1:
        return QByteArray("");
    case 2:
        return QByteArray();
    case 3:
        return "value " + QByteArray::number(n);
    default:
        return QByteArray(n % 50 == 4 ? 13000 : 200, char('a' + n % 26));
    }
}

QByteArray textRecordOf(const Layout& layout, int n)
{
    Record r(layout);
    r.setInteger(0, n);
    if (!variableValue(n).isNull())
        r.setBytes(1, variableValue(n));
    if (n % 4)
        r.setBytes(2, "s" + QByteArray::number(n % 1000));
    return r.bytes();
}

ImagePlan textPlan(const Layout& layout)
{
    ImagePlan plan;
    plan.variable = true;
    plan.recordSize = layout.fixedSize();
    plan.fields = {{FixedNumber::Int32AsFloat, 0, 0}};
    plan.slotsSize = 8;
    plan.texts = {{quint8(TextCells::Kind::VarLatin1), qint32(layout.fieldOffset(1)), -1},
                  {quint8(TextCells::Kind::Latin1), qint32(layout.fieldOffset(2)), 8}};
    plan.imageTexts = imageTextCells;
    plan.imageSize = variableImageSize(plan.slotsSize, plan.texts.size());
    return plan;
}
} // namespace

TEST(BlockReadAhead, WorkersImageTheWholeRecordsAndTextOfEveryBlock)
{
    const Layout layout(textColumns);
    const ImagePlan plan = textPlan(layout);
    ASSERT_EQ(plan.imageSize, 32);
    const int records = 3000;
    QByteArray stream;
    std::vector<qint64> starts;
    for (int n = 0; n < records; ++n)
    {
        starts.push_back(stream.size());
        stream += textRecordOf(layout, n);
    }
    starts.push_back(stream.size());
    const QByteArray file = fileOfStream(layout, stream, {1000, 7, 1, 333, 9, 4096, 40000});
    ASSERT_FALSE(file.isEmpty());
    for (const int workers : {1, 3})
    {
        QBuffer device;
        ASSERT_TRUE(openAtFirstBlock(file, &device));
        BlockReadAhead source(&device, true, workers, plan);
        qint64 at = 0, imaged = 0;
        size_t next = 0; // the first record starting at or after the block
        for (const StreamBlock* block = source.nextBlock(); block->status == BlockStatus::Ok; block = source.nextBlock())
        {
            const BlockImages& made = source.imagesOfLastBlock();
            while (next < starts.size() && starts[next] < at)
                ++next;
            // Every record from the first that starts in the block to the last that ends in it.
            qint64 whole = 0;
            while (next + whole + 1 < starts.size() && starts[next + whole + 1] <= at + block->length)
                ++whole;
            EXPECT_EQ(made.imageCount, std::min(whole, 4 * block->length / plan.imageSize)) << at;
            for (qint64 i = 0; i < made.imageCount; ++i)
            {
                const int n = int(next + i);
                const char* image = made.images + plan.imageSize * i;
                EXPECT_EQ(slotOf(image), bitsOf(n)) << n;
                const char* const* cells = imagedCells(plan, image);
                const QByteArray value = variableValue(n);
                EXPECT_EQ(Cells::stringCellText(cells[0]), value.isNull() ? QString() : QString::fromLatin1(value)) << n;
                EXPECT_EQ(Cells::stringCellText(cells[1]), n % 4 ? "s" + QString::number(n % 1000) : QString()) << n;
                EXPECT_EQ(imageEnd(plan, image), starts[size_t(n) + 1] - starts[next]) << n;
            }
            if (made.imageCount > 0)
            {
                EXPECT_EQ(made.imagesFrom, starts[next] - at);
            }
            imaged += made.imageCount;
            at += block->length;
        }
        EXPECT_EQ(at, stream.size());
        EXPECT_GT(imaged, records / 2);
    }
}

TEST(RecordFramer, EveryBlockOfAVariableLayoutIsTakenImagedFromItsFirstRecord)
{
    // Blocks that end where records do, as files often have them: the framer
    // fetches each block before its first record, the first block included.
    const Layout layout(textColumns);
    const ImagePlan plan = textPlan(layout);
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    FileWriter writer(&file, layout);
    for (int n = 0; n < 120; ++n)
    {
        writer.addRecord(textRecordOf(layout, n % 40 == 4 ? 5 : n)); // no record past a staged run's room
        if (n % 10 == 9)
            writer.cutBlock();
        if (n == 59)
            writer.cutBlock(); // an empty block between
    }
    ASSERT_TRUE(writer.finish());
    QBuffer device;
    ASSERT_TRUE(openAtFirstBlock(file.data(), &device));
    BlockReadAhead source(&device, true, 3, plan);
    RecordFramer framer;
    ASSERT_FALSE(framer.start(&source, layout.fixedSize(), true));
    for (int block = 0; block < 12; ++block)
    {
        const char *records = nullptr, *images = nullptr;
        ASSERT_EQ(framer.takeImagedRecords(plan, &records, &images), 10) << block;
        EXPECT_EQ(slotOf(images), bitsOf(10 * block)) << block;
    }
    const char *start, *end;
    EXPECT_EQ(framer.next(&start, &end), RecordFramer::Frame::BlockFailed) << "after the last record";
}
