// The record framer alone: records cut from blocks of any size, whether they lie
// in one block or cross several, with and without a variable part.

#include "yxdb/blockreadahead.h"
#include "yxdb/recordframer.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <deque>

using namespace YxdbWriter;

namespace
{
// Hands out the given blocks, then a failure.
class ListedBlocks : public BlockSource
{
public:
    ListedBlocks(const QVector<QByteArray>& contents, BlockStatus end = BlockStatus::TruncatedLength) : end(end)
    {
        for (const QByteArray& c : contents)
            pending.push_back(c);
    }
    const StreamBlock* nextBlock() override
    {
        // Requests made after the list has run out count too, so a test can tell whether the
        // framer asks again after a failure.
        ++calls;
        // Set before the queue is checked: once it is empty, this and later calls report `end`,
        // with no new bytes behind it.
        current.status = end;
        if (pending.empty())
            return &current;
        // `held` keeps the bytes alive while `current` points into them. The next block handed out
        // replaces them, so a block's bytes last only until then.
        held = pending.front();
        pending.pop_front();
        current.status = BlockStatus::Ok;
        current.bytes = held.data();
        current.length = held.size();
        return &current;
    }
    // The bytes belong to `held`, so the pointer is cleared before `current` is destroyed.
    ~ListedBlocks() override { current.bytes = nullptr; }
    int calls = 0;

private:
    std::deque<QByteArray> pending;
    QByteArray held;
    StreamBlock current;
    BlockStatus end;
};

// Records of a fixed part of `fixed` bytes and, when variable, a length and that many bytes.
QVector<QByteArray> recordsOf(int count, int fixed, bool variable)
{
    QVector<QByteArray> records;
    for (int n = 0; n < count; ++n)
    {
        QByteArray r(fixed, char('a' + n % 26));
        if (variable)
        {
            // Lengths under 300 that jump about: record 0 has none, record 8 has 296, record 9 has
            // 333 % 300 = 33. An empty variable part still has its length word.
            const int v = (n * 37) % 300;
            r += le32(quint32(v)) + QByteArray(v, char('A' + n % 26));
        }
        records.append(r);
    }
    return records;
}

// The stream cut into blocks of the sizes, cycled.
QVector<QByteArray> cut(const QByteArray& stream, const QVector<int>& sizes)
{
    QVector<QByteArray> blocks;
    for (int at = 0, i = 0; at < stream.size(); ++i)
    {
        // A size of 0 gives an empty block and moves nothing, so at least one size must be
        // positive or the loop would not end. Sizes 7, 0, 13 cut 30 bytes into 7, 0, 13, 7, 0 and
        // 3, as mid() stops at the stream's end.
        const int n = sizes.at(i % sizes.size());
        blocks.append(stream.mid(at, n));
        at += n;
    }
    return blocks;
}
} // namespace

TEST(RecordFramer, RecordsComeOutWholeWhateverTheBlocksAre)
{
    for (const bool variable : {false, true})
    {
        const QVector<QByteArray> records = recordsOf(200, 13, variable);
        QByteArray stream;
        for (const QByteArray& r : records)
            stream += r;
        // One-byte blocks split even the length word over four blocks, and the 0 puts empty blocks
        // in the middle of records. 5000 holds the whole fixed stream of 2600 bytes but cuts the
        // variable one; 100000 holds either in one block.
        for (const QVector<int>& sizes : {QVector<int>{1}, QVector<int>{7, 0, 13}, QVector<int>{100}, QVector<int>{5000}, QVector<int>{100000}})
        {
            ListedBlocks source(cut(stream, sizes));
            RecordFramer framer;
            ASSERT_FALSE(framer.start(&source, 13, variable));
            for (int n = 0; n < records.size(); ++n)
            {
                const char *start, *end;
                ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record) << n;
                ASSERT_EQ(QByteArray(start, int(end - start)), records.at(n)) << "record " << n << " blocks of " << sizes[0];
            }
            const char *start, *end;
            // With the records used up, the framer passes on the source's failure and gives no
            // empty or partial record.
            EXPECT_EQ(framer.next(&start, &end), RecordFramer::Frame::BlockFailed);
            EXPECT_EQ(framer.failedBlock()->status, BlockStatus::TruncatedLength);
        }
    }
}

TEST(RecordFramer, ARecordEndingAtTheBlockEndReadsNoFurtherBlock)
{
    ListedBlocks source({QByteArray(20, 'x'), QByteArray(10, 'y')});
    RecordFramer framer;
    ASSERT_FALSE(framer.start(&source, 10, false));
    const char *start, *end;
    ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
    ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
    // Both records fill the 20 bytes exactly. A framer that fetched as soon as a block was used up
    // would already have made a second call here.
    EXPECT_EQ(source.calls, 1);
    ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
    EXPECT_EQ(*start, 'y');
    EXPECT_EQ(source.calls, 2);
}

TEST(RecordFramer, RecordsOfNoByteReadNothing)
{
    RecordFramer framer;
    // With no fixed bytes and no variable part there is nothing to fetch, so the null source must
    // not be touched.
    ASSERT_FALSE(framer.start(nullptr, 0, false));
    const char *start, *end;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::Record);
        EXPECT_EQ(start, end);
    }
}

TEST(RecordFramer, InvalidVariableLengthsAndFailedBlocksStopIt)
{
    // A negative length, the largest one, and one that is too long only with the rest of its
    // record: with 4 fixed bytes and the 4-byte length word, it comes to one more than 0x7FFFFFFF
    // - 0x40000.
    for (const qint32 length : {-1, qint32(0x7FFFFFFF), qint32(0x7FFFFFFF - 0x40000 - 7)})
    {
        // Just three bytes follow the length, so it must be refused on its value alone. Trying to
        // gather that many bytes would end in BlockFailed instead.
        ListedBlocks source({QByteArray(4, 'f') + le32(quint32(length)) + "abc"});
        RecordFramer framer;
        ASSERT_FALSE(framer.start(&source, 4, true));
        const char *start, *end;
        ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::InvalidLength);
        EXPECT_EQ(framer.invalidLength(), length);
    }
    // A record half gathered when its next block fails: the bytes gathered are known.
    ListedBlocks source({QByteArray(6, 'f')}, BlockStatus::Corrupt);
    RecordFramer framer;
    ASSERT_FALSE(framer.start(&source, 10, false));
    const char *start, *end;
    ASSERT_EQ(framer.next(&start, &end), RecordFramer::Frame::BlockFailed);
    EXPECT_EQ(framer.failedBlock()->status, BlockStatus::Corrupt);
    EXPECT_EQ(framer.gatheredBytes(), 6);
    // The failure stays: the source is not asked again.
    const int calls = source.calls;
    EXPECT_EQ(framer.next(&start, &end), RecordFramer::Frame::BlockFailed);
    EXPECT_EQ(source.calls, calls);
}
