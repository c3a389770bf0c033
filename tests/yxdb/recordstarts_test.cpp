// Where records of a layout with a variable part start, followed block by block
// as read-ahead workers follow them: for every way of cutting the stream, the
// starts the framer would find.

#include "yxdb/recordstarts.h"
#include "yxdbwriter/yxdbwriter.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
const qint32 fixedSize = 6;

// Records of a 6-byte fixed part and variable parts of 0 to 40 bytes; the
// record spoiled, if any, gets a negative length.
QByteArray streamOf(int records, std::vector<qint64>* starts, int spoiled = -1)
{
    QByteArray stream;
    for (int n = 0; n < records; ++n)
    {
        starts->push_back(stream.size());
        const int variable = (n * 7) % 41;
        stream += QByteArray(fixedSize, char(n));
        stream += YxdbWriter::le32(n == spoiled ? quint32(-3) : quint32(variable));
        stream += QByteArray(variable, 'v');
    }
    return stream;
}

// The first start in [from, to), -1 for none.
qint64 firstIn(const std::vector<qint64>& starts, qint64 from, qint64 to)
{
    for (const qint64 s : starts)
        if (s >= from && s < to)
            return s - from;
    return -1;
}
} // namespace

TEST(RecordStarts, EveryCutOfTheStreamGivesEachBlocksFirstRecord)
{
    std::vector<qint64> starts;
    const QByteArray stream = streamOf(300, &starts);
    // Blocks shorter than a length word, empty ones, and ones holding many records.
    const std::vector<std::vector<int>> cuts = {{1}, {2}, {3}, {5}, {9}, {10}, {11}, {64}, {1000},
                                                {0, 7, 0, 3}, {4, 1, 1, 2}, {13, 0, 0, 29}};
    for (const std::vector<int>& sizes : cuts)
    {
        RecordStarts follower(fixedSize);
        qint64 at = 0;
        for (size_t i = 0; at < stream.size(); ++i)
        {
            const qint64 length = std::min<qint64>(sizes[i % sizes.size()], stream.size() - at);
            ASSERT_EQ(follower.follow(stream.constData() + at, length), firstIn(starts, at, at + length))
                << "block at " << at << " of " << sizes.size() << " sizes from " << sizes.front();
            at += length;
        }
    }
}

TEST(RecordStarts, ARefusedLengthOrAFailedBlockLosesEveryRecordAfterIt)
{
    std::vector<qint64> starts;
    const QByteArray stream = streamOf(100, &starts, 50);
    for (const int size : {1, 7, 64})
    {
        RecordStarts follower(fixedSize);
        for (qint64 at = 0; at < stream.size(); at += size)
        {
            const qint64 length = std::min<qint64>(size, stream.size() - at);
            // The spoiled record is the last one found.
            const qint64 first = firstIn(starts, at, at + length);
            const qint64 expected = first >= 0 && at + first <= starts[50] ? first : -1;
            ASSERT_EQ(follower.follow(stream.constData() + at, length), expected) << at << " in blocks of " << size;
        }
    }
    RecordStarts follower(fixedSize);
    EXPECT_EQ(follower.follow(stream.constData(), 100), 0);
    EXPECT_EQ(follower.follow(nullptr, -1), -1);
    EXPECT_EQ(follower.follow(stream.constData() + 100, 100), -1);
}
