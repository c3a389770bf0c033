// A file's facts without its records: the expanded size of LZF blocks from their
// control bytes, and the blocks that a classic file's records need.
#include "yxdb/filefacts.h"
#include "yxdb/lzfdecompress.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <vector>

using namespace YxdbWriter;

namespace
{
// Text with repeats near and far, so that every form of back reference occurs.
QByteArray compressible(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes;
    while (bytes.size() < size)
    {
        if (bytes.size() > 300 && random.bounded(3) == 0)
            bytes += bytes.mid(int(random.bounded(bytes.size() - 300)), int(random.bounded(3, 300)));
        else
            bytes += char(random.bounded(256));
    }
    return bytes.left(size);
}
} // namespace

TEST(YxdbHeader, FactsLzfLengthIsWhatExpansionGivesAndACorruptStreamIsRefusedAlike)
{
    for (quint32 seed = 1; seed <= 20; ++seed)
    {
        const QByteArray payload = compressible(int(seed) * 997, seed);
        const QByteArray block = compressedBlock(payload).mid(4);
        ASSERT_EQ(lzfExpandedLength(block.constData(), block.size()), payload.size());
        std::vector<char> room(size_t(payload.size()) + 64);
        // Every cut: where the scan gives a length, expansion gives the same; where it refuses, expansion does too.
        for (int cut = 0; cut < block.size(); cut += 1 + block.size() / 97)
        {
            const qint64 scanned = lzfExpandedLength(block.constData(), cut);
            const int expanded = lzfDecompress(block.constData(), quint32(cut), room.data(), quint32(room.size()));
            EXPECT_EQ(scanned, expanded < 0 ? -1 : expanded) << "seed " << seed << ", cut " << cut;
        }
    }
    // A back reference before the first byte.
    EXPECT_EQ(lzfExpandedLength("\x20\x00", 2), -1);
}

TEST(YxdbHeader, FactsClassicBlocksAreThoseTheRecordsNeed)
{
    const Layout layout({{QStringLiteral("n"), QStringLiteral("Int64")}, {QStringLiteral("t"), QStringLiteral("V_String"), 100}});
    Options options;
    options.blockSizes = {50, 80};
    options.blockKinds = {BlockKind::Compressed, BlockKind::Stored};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FileWriter writer(&buffer, layout, options);
    qint64 stream = 0;
    for (int n = 0; n < 25; ++n)
    {
        const Record record = Record(layout).setInteger(0, n).setBytes(1, QByteArray(n * 3, 'q'));
        stream += record.bytes().size();
        writer.addRecord(record);
    }
    writer.finish();
    // Bytes after the blocks the records need are not blocks of theirs.
    const QByteArray bytes = buffer.data() + le32(7) + QByteArray(3, '\xFF');
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    YxdbFacts facts;
    QString message;
    ASSERT_FALSE(readYxdbFacts(file, QStringLiteral("f.yxdb"), &facts, &message)) << message.toStdString();
    EXPECT_FALSE(facts.e2);
    EXPECT_EQ(facts.recordCount, 25);
    EXPECT_EQ(facts.blocks.expandedBytes, stream);
    // Blocks of 50 then 80 bytes (the last one repeating) up to the stream's end.
    qint64 blocks = 1;
    for (qint64 covered = 50; covered < stream; covered += 80)
        ++blocks;
    EXPECT_EQ(facts.blocks.count, blocks);
    EXPECT_GT(facts.blocks.stored, 0);
    ASSERT_EQ(facts.columns.size(), 2);
    EXPECT_EQ(facts.columns.at(1).size, QStringLiteral("100"));

    // Cut before the last block: the records are not all there.
    QBuffer cut;
    cut.setData(buffer.data().left(buffer.data().size() - 10));
    cut.open(QIODevice::ReadOnly);
    EXPECT_TRUE(readYxdbFacts(cut, QStringLiteral("f.yxdb"), &facts, &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("File 'f.yxdb' is damaged at byte "))) << message.toStdString();
}

TEST(YxdbHeader, FactsFixedRecordsCountTheirCompressedBlocksUnexpanded)
{
    const Layout layout({{QStringLiteral("n"), QStringLiteral("Int64")}, {QStringLiteral("d"), QStringLiteral("Double")}});
    Options options;
    options.blockSizes = {333};
    QVector<Record> records;
    for (int n = 0; n < 200; ++n)
        records.append(Record(layout).setInteger(0, n % 7).setDouble(1, n % 3));
    QBuffer file;
    file.setData(fileBytes(layout, records, options) + le32(12) + QByteArray(12, '\x01'));
    file.open(QIODevice::ReadOnly);
    YxdbFacts facts;
    QString message;
    ASSERT_FALSE(readYxdbFacts(file, QStringLiteral("f.yxdb"), &facts, &message)) << message.toStdString();
    // 200 records of 18 bytes in blocks of 333: 11 blocks, none stored, the bytes after them not counted.
    EXPECT_EQ(facts.blocks.expandedBytes, 200 * 18);
    EXPECT_EQ(facts.blocks.count, 11);
    EXPECT_EQ(facts.blocks.stored, 0);
    EXPECT_LT(facts.blocks.compressedBytes, facts.blocks.expandedBytes);
}
