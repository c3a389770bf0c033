// A record block expanded in part (expandE2RecordsPrefix through
// DirectE2BlockSource's firstRecords): its bytes are the whole expansion's first
// ones and hold the records asked for; the rest comes when a record past them
// is read, and the blocks after it are read as without; damage past the part
// shows once it is read.

#include "e2read.h"
#include "yxdb/e2blocks.h"
#include "yxdb/e2layout.h"
#include "yxdb/e2records.h"
#include "yxdbwriter/e2writer.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
const qint64 recordCount = 3000;

// Two record blocks of records of 100 to 300 bytes of text that does not
// compress, so that each block's stream is several times the first part read.
QByteArray largeBlocksFile()
{
    const QVector<E2Writer::Column> columns{{QStringLiteral("i"), QStringLiteral("Int32")},
                                            {QStringLiteral("v"), QStringLiteral("V_String"), 1000}};
    QRandomGenerator random(34);
    QVector<QByteArray> records;
    for (qint64 n = 0; n < recordCount; ++n)
    {
        QByteArray text(int(100 + random.bounded(200)), Qt::Uninitialized);
        for (char& c : text)
            c = char('!' + random.bounded(90));
        records.append(E2Writer::Values::integer(quint64(n)) + E2Writer::Values::text(text));
    }
    E2Writer::Options options;
    options.blockSize = 400 * 1024;
    return E2Writer::fileBytes(columns, records, options);
}

struct Opened
{
    explicit Opened(const QByteArray& bytes)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QString message;
        failed = readE2Description(buffer, QStringLiteral("large.yxdb"), &description, &message);
    }
    QBuffer buffer;
    E2Description description;
    bool failed = true;
};

QByteArray blockBytes(const E2Block* block)
{
    return QByteArray(block->bytes, int(block->length));
}

// The whole expansion of every block, in order.
QVector<QByteArray> wholeBlocks(const QByteArray& bytes)
{
    Opened file(bytes);
    DirectE2BlockSource blocks(&file.buffer, file.description.firstBlockAt, file.description.indexAt);
    QVector<QByteArray> all;
    for (const E2Block* block = blocks.nextBlock(); block->status == E2BlockStatus::Ok; block = blocks.nextBlock())
        all.append(blockBytes(block));
    return all;
}

// The end of the first records records of a decoded record block.
qint64 recordsEnd(const QByteArray& block, qint64 records)
{
    qint64 at = E2Layout::recordBlockPrefix;
    for (qint64 i = 0; i < records; ++i)
    {
        quint32 word;
        std::memcpy(&word, block.constData() + at, 4);
        at += E2Layout::recordPrefix + (qFromLittleEndian(word) & E2Layout::lengthMask);
    }
    return at;
}
} // namespace

TEST(E2BlockPrefix, APartHoldsTheRecordsAskedForAndTheRestComesWhole)
{
    const QByteArray bytes = largeBlocksFile();
    const QVector<QByteArray> whole = wholeBlocks(bytes);
    ASSERT_GE(whole.size(), 2);
    const qint64 firstCount = Opened(bytes).description.blocks.at(0).count;
    ASSERT_GT(firstCount, 1000);
    for (const qint64 records : {qint64(0), qint64(1), qint64(17), qint64(400), firstCount / 2, firstCount - 1, firstCount})
    {
        SCOPED_TRACE(records);
        Opened file(bytes);
        ASSERT_FALSE(file.failed);
        DirectE2BlockSource blocks(&file.buffer, file.description.firstBlockAt, file.description.indexAt, records);
        const E2Block* first = blocks.nextBlock();
        ASSERT_EQ(first->status, E2BlockStatus::Ok);
        const QByteArray part = blockBytes(first);
        EXPECT_EQ(part, whole.at(0).left(part.size()));
        EXPECT_GE(part.size(), recordsEnd(whole.at(0), records));
        // A few records are a small part of a large block; all of them, the whole.
        if (records <= 17)
        {
            EXPECT_TRUE(first->partial);
        }
        if (records == firstCount)
        {
            EXPECT_FALSE(first->partial);
        }
        EXPECT_EQ(first->partial, part.size() < whole.at(0).size());
        const E2Block* completed = blocks.wholeBlock(first);
        ASSERT_EQ(completed->status, E2BlockStatus::Ok);
        EXPECT_FALSE(completed->partial);
        EXPECT_EQ(blockBytes(completed), whole.at(0));
        for (int i = 1; i < whole.size(); ++i)
        {
            const E2Block* next = blocks.nextBlock();
            ASSERT_EQ(next->status, E2BlockStatus::Ok);
            EXPECT_EQ(blockBytes(next), whole.at(i));
        }
        EXPECT_EQ(blocks.nextBlock()->status, E2BlockStatus::End);
    }
}

TEST(E2BlockPrefix, RecordsReadPastThePartAreTheFullReadsAndTheBlocksAfterItToo)
{
    const QByteArray bytes = largeBlocksFile();
    const E2ReadResult full = readE2(bytes, QStringLiteral("large.yxdb"), true);
    ASSERT_TRUE(full.message.isEmpty()) << full.message.toStdString();
    ASSERT_EQ(full.records.size(), recordCount);
    for (const qint64 skipped : {qint64(0), qint64(5), qint64(1500)})
    {
        SCOPED_TRACE(skipped);
        Opened file(bytes);
        DirectE2BlockSource blocks(&file.buffer, file.description.firstBlockAt, file.description.indexAt, 3);
        E2RecordReader reader(file.description, QStringLiteral("large.yxdb"), &blocks);
        ASSERT_EQ(reader.skip(skipped), skipped);
        qint64 n = skipped;
        while (const E2Value* values = reader.next())
        {
            ASSERT_LT(n, recordCount);
            EXPECT_EQ(referenceValue(values[0]), full.records.at(int(n)).toArray().at(0));
            EXPECT_EQ(referenceValue(values[1]), full.records.at(int(n)).toArray().at(1));
            ++n;
        }
        EXPECT_FALSE(reader.failed()) << reader.message().toStdString();
        EXPECT_EQ(n, recordCount);
    }
}

TEST(E2BlockPrefix, DamagePastThePartShowsOnceItIsRead)
{
    // One large block whose last record's length runs past the block's end.
    const QVector<E2Writer::Column> columns{{QStringLiteral("v"), QStringLiteral("V_String"), 1000}};
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    E2Writer::FileWriter writer(&out, columns);
    QRandomGenerator random(7);
    const qint64 good = 2000;
    for (qint64 n = 0; n < good; ++n)
    {
        QByteArray text(200, Qt::Uninitialized);
        for (char& c : text)
            c = char('!' + random.bounded(90));
        writer.addRecord(E2Writer::Values::text(text));
    }
    writer.addRawRecord(0x7FFFFF00u, QByteArray(10, 'x'));
    ASSERT_TRUE(writer.finish());
    Opened file(out.data());
    ASSERT_FALSE(file.failed);
    DirectE2BlockSource blocks(&file.buffer, file.description.firstBlockAt, file.description.indexAt, 10);
    E2RecordReader reader(file.description, QStringLiteral("damaged.yxdb"), &blocks);
    EXPECT_EQ(reader.skip(5), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(reader.next(), nullptr);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(reader.skip(good + 1), good - 10);
    EXPECT_TRUE(reader.failed());
    EXPECT_TRUE(reader.message().contains(QStringLiteral("runs past the end of its record block")))
        << reader.message().toStdString();
}

// The records a partial block was walked for are passed in one step: where they
// end, and whether one of them is marked as referring to a blob block, are those
// of passing them one by one.
TEST(E2BlockPrefix, TheRecordsWalkedForThePartArePassedAsOneByOne)
{
    const QVector<E2Writer::Column> columns{{QStringLiteral("v"), QStringLiteral("V_String"), 1000}};
    const qint64 count = 2000;
    struct Case
    {
        qint64 marked; // the record marked as referring to a blob block (-1: none), one of the passed

        qint64 passed;
    };
    // A marked record is passed, never read: its values refer to no blob block.
    for (const Case c : {Case{-1, 1}, Case{0, 1}, Case{-1, 1000}, Case{5, 1000}, Case{999, 1000}})
    {
        SCOPED_TRACE(testing::Message() << "marked " << c.marked << ", passed " << c.passed);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        E2Writer::FileWriter writer(&out, columns);
        QRandomGenerator random(11);
        QVector<QByteArray> texts;
        for (qint64 n = 0; n < count; ++n)
        {
            QByteArray text(200, Qt::Uninitialized);
            for (char& ch : text)
                ch = char('!' + random.bounded(90));
            texts.append(text);
            writer.addRecord(E2Writer::Values::text(text), n == c.marked);
        }
        ASSERT_TRUE(writer.finish());
        Opened file(out.data());
        ASSERT_FALSE(file.failed);
        ASSERT_EQ(file.description.blocks.size(), 1);
        const QByteArray whole = wholeBlocks(out.data()).at(0);
        const qint64 firstRecords = qMin(c.passed + 3, count - 1);
        {
            Opened walked(out.data());
            DirectE2BlockSource blocks(&walked.buffer, walked.description.firstBlockAt, walked.description.indexAt,
                                       firstRecords, c.passed);
            const E2Block* first = blocks.nextBlock();
            ASSERT_EQ(first->status, E2BlockStatus::Ok);
            ASSERT_TRUE(first->partial);
            EXPECT_EQ(first->passRecords, c.passed);
            EXPECT_EQ(first->passEnd, recordsEnd(whole, c.passed));
            EXPECT_EQ(first->passRefers, c.marked >= 0 && c.marked < c.passed);
        }
        DirectE2BlockSource blocks(&file.buffer, file.description.firstBlockAt, file.description.indexAt, firstRecords,
                                   c.passed);
        E2RecordReader reader(file.description, QStringLiteral("marked.yxdb"), &blocks);
        ASSERT_EQ(reader.skip(c.passed), c.passed);
        qint64 n = c.passed;
        while (const E2Value* values = reader.next())
        {
            ASSERT_LT(n, count);
            EXPECT_EQ(referenceValue(values[0]), QJsonValue(QString::fromUtf8(texts.at(int(n)))));
            ++n;
        }
        EXPECT_FALSE(reader.failed()) << reader.message().toStdString();
        EXPECT_EQ(n, count);
    }
}
