// The file layout the writer library makes: header, metadata, blocks of the
// record stream with records across them, stored blocks, and the block index,
// each checked on the bytes and by the real reader.
#include "writtenfile.h"

#include "yxdbwriter/recordencoder.h"
#include "yxdbwriter/streamwriter.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace
{
// Writes into out a file of count records: an Int32 counting up, and from
// record noisyFrom on (0: never) a blob of random bytes.
void writeRecords(QIODevice* out, qint64 count, int threads, qint64 noisyFrom, QString* problem)
{
    const QVector<YxdbFieldDeclaration> fields{{QStringLiteral("n"), QStringLiteral("Int32")},
                                               {QStringLiteral("b"), QStringLiteral("Blob")}};
    YxdbWriter::RecordEncoder record(fields);
    YxdbWriter::StreamWriter writer(out, fields, threads);
    QRandomGenerator random(7);
    QByteArray noise(3000, '\0');
    for (qint64 i = 0; i < count; ++i)
    {
        record.clear();
        EXPECT_EQ(record.setInteger(0, i), nullptr);
        if (noisyFrom && i >= noisyFrom)
        {
            for (char& c : noise)
                c = char(random.generate());
            QString hex = QStringLiteral("0x");
            for (const char c : noise)
            {
                hex += QLatin1Char("0123456789ABCDEF"[quint8(c) & 15]);
                hex += QLatin1Char("0123456789ABCDEF"[quint8(c) >> 4]);
            }
            EXPECT_EQ(record.setText(1, hex), nullptr);
        }
        EXPECT_TRUE(writer.addRecord(record.data(), record.size()));
    }
    EXPECT_TRUE(writer.finish());
    if (problem)
        *problem = writer.errorString();
}

QByteArray writtenFile(qint64 count, int threads, qint64 noisyFrom, QString* problem = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    writeRecords(&buffer, count, threads, noisyFrom, problem);
    return buffer.data();
}

// The same bytes as they are after going through a file the writer starts
// towards the disk as it goes.
QByteArray writtenThroughFile(qint64 count, int threads, qint64 noisyFrom)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("through.yxdb")));
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    writeRecords(&file, count, threads, noisyFrom, nullptr);
    file.close();
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}
} // namespace

TEST(YxdbStreamWriter, BlocksRecordsAndIndexFollowTheLayout)
{
    const qint64 count = 200000;
    const QByteArray file = writtenFile(count, 1, 0);
    EXPECT_TRUE(file.startsWith("Alteryx Database File"));
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 64), 0x00440204u);
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 112), 1u);
    const BlockWalk walk = walkBlocks(file);
    ASSERT_TRUE(walk.problem.isEmpty()) << walk.problem.toStdString();
    EXPECT_EQ(walk.recordCount, count);
    EXPECT_EQ(walk.indexEnd, file.size());
    // Records of 9 bytes: the fixed part, then the variable part's length word.
    const qint64 recordBytes = 5 + 4 + 4;
    // A block ends before every 65,536th record, and at 0x40000 bytes of stream otherwise.
    ASSERT_EQ(walk.index.size(), 4);
    qint64 streamAt = 0;
    int entry = 0;
    for (int b = 0; b < walk.blockOffsets.size(); ++b)
    {
        EXPECT_LE(walk.streamBytes.at(b), 0x40000);
        if (streamAt % (recordBytes * 65536) == 0 && entry < walk.index.size())
        {
            EXPECT_EQ(walk.index.at(entry), walk.blockOffsets.at(b)) << "entry " << entry;
            ++entry;
        }
        else
            EXPECT_EQ(walk.streamBytes.at(b - 1), 0x40000) << "block " << b << " ends early";
        streamAt += walk.streamBytes.at(b);
    }
    EXPECT_EQ(entry, 4);
    EXPECT_EQ(streamAt, count * recordBytes);

    // The real reader takes every record, those across blocks too.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("layout.yxdb"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    const RunOutcome read = readBack(path);
    ASSERT_FALSE(read.result.failed) << read.result.log.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(read.table.rows.size(), count);
    for (qint64 i = 0; i < count; ++i)
        ASSERT_EQ(read.table.rows.at(int(i)).at(0).number, double(i));
}

TEST(YxdbStreamWriter, IncompressibleBlocksAreStoredAndThreadsWriteTheSameBytes)
{
    const QByteArray one = writtenFile(3000, 1, 1500);
    const BlockWalk walk = walkBlocks(one);
    ASSERT_TRUE(walk.problem.isEmpty()) << walk.problem.toStdString();
    int stored = 0;
    for (bool s : walk.stored)
        stored += s;
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, walk.stored.size());
    for (int threads : {2, 5})
    {
        SCOPED_TRACE(threads);
        QByteArray many = writtenFile(3000, threads, 1500);
        // The creation time is the only byte that may differ.
        ASSERT_EQ(many.size(), one.size());
        many.replace(68, 4, one.mid(68, 4));
        EXPECT_TRUE(many == one);
    }
}

TEST(YxdbStreamWriter, AFileOfManyMegabytesHoldsTheBytesOfTheBuffer)
{
    // Blobs of 3,000 random bytes: some 18 MB, past the writer's steps towards the disk.
    const QByteArray expected = writtenFile(6000, 1, 1);
    ASSERT_GT(expected.size(), 16 << 20);
    for (int threads : {1, 3})
    {
        SCOPED_TRACE(threads);
        QByteArray written = writtenThroughFile(6000, threads, 1);
        ASSERT_EQ(written.size(), expected.size());
        written.replace(68, 4, expected.mid(68, 4));
        EXPECT_TRUE(written == expected);
    }
}

TEST(YxdbStreamWriter, AWriteErrorIsReported)
{
    const QVector<YxdbFieldDeclaration> fields{{QStringLiteral("n"), QStringLiteral("Int64")}};
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    YxdbWriter::StreamWriter writer(&buffer, fields, 2);
    YxdbWriter::RecordEncoder record(fields);
    for (int i = 0; i < 100000 && writer.addRecord(record.data(), record.size()); ++i)
        ;
    EXPECT_FALSE(writer.finish());
    EXPECT_FALSE(writer.errorString().isEmpty());
}

TEST(YxdbStreamWriter, TablesThatCannotBeWrittenAreRefused)
{
    using YxdbWriter::RecordEncoder;
    EXPECT_TRUE(RecordEncoder::tableProblem({{QStringLiteral("a"), QStringLiteral("Int32")}}).isEmpty());
    EXPECT_FALSE(RecordEncoder::tableProblem({{QStringLiteral("a"), QStringLiteral("Number")}}).isEmpty());
    EXPECT_FALSE(RecordEncoder::tableProblem({{QStringLiteral("a"), QStringLiteral("String")}}).isEmpty());
    EXPECT_FALSE(RecordEncoder::tableProblem({{QStringLiteral("a"), QStringLiteral("FixedDecimal"), 4, 4}}).isEmpty());
    EXPECT_FALSE(RecordEncoder::tableProblem({{QStringLiteral("a"), QStringLiteral("WString"), 2000000000}}).isEmpty());
}
