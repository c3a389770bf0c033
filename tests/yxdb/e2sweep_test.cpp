// Cut and flipped copies of the real e2 files (and of a hand-made one with blob
// and spatial blocks): each is refused with a message or read whole, never past
// its bytes (run under AddressSanitizer), and the records before a failure are
// the file's own.
#include "e2read.h"
#include "yxdbwriter/e2writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace
{
// The bytes the checks of one file may read in all.
constexpr qint64 cutBudget = 24 << 20;
// Each position is read twice, once per mask, so the bytes really read can come to about double
// this figure.
constexpr qint64 flipBudget = 3 << 20;

// The name only labels failures; the reads themselves use the path test.yxdb.
struct Sample
{
    QString name;
    QByteArray bytes;
};

// Mixes inline values, nulls, an empty text and a value kept in a blob block, with spatial blocks
// between and after the records, so that cuts and flips can land in each of these.
QByteArray handMade()
{
    namespace V = E2Writer::Values;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    E2Writer::FileWriter writer(&out, {{"t", "V_String", 100000}, {"g", "SpatialObj"}, {"m", "FixedDecimal", 10, 2}});
    writer.addRecord(V::text("one") + V::spatial(QByteArray::fromHex("0100000000")) + V::decimal("-1.25", 2));
    // The blob block has to be written before its record, which refers to it by the position
    // returned here.
    const qint64 blob = writer.addBlobBlock(QByteArray("long text ").repeated(40));
    writer.addRecord(V::inBlobBlock(0x11, blob) + V::null(0x43) + V::null(0x44), true);
    writer.addSpatialBlock(3, QByteArray::fromHex("00000200"));
    writer.addRecord(V::text("") + V::null(0x43) + V::decimal("0.00", 2));
    writer.addSpatialBlock(4, QByteArray(20, 'i'));
    writer.finish();
    return out.data();
}

std::vector<Sample> samples()
{
    // The hand-made file comes first, so the sweeps have something to read even when the folder
    // yields no files.
    std::vector<Sample> all{{QStringLiteral("hand-made"), handMade()}};
    const QDir folder(QStringLiteral(VOSTREL_SHARED_FIXTURES "/e2"));
    for (const QString& name : folder.entryList({QStringLiteral("*.yxdb")}, QDir::Files, QDir::Name))
    {
        QFile file(folder.filePath(name));
        // Files named as damaged are left out because the sweeps need an intact whole to compare
        // with.
        if (name.startsWith(QLatin1String("damaged")) || !file.open(QIODevice::ReadOnly))
            continue;
        all.push_back({name, file.readAll()});
    }
    return all;
}

// The positions of a file to try: all of them, or evenly spread within the budget.
std::vector<qint64> positions(qint64 budget, qint64 size, qint64 from = 0)
{
    // Each try costs about one reading of the file, so the budget divided by the size gives the
    // count. With 24 MiB, a file of 1,000,000 bytes gets 25 positions, 40,000 apart, while one of
    // up to about 5,000 bytes is tried at every position. The inner maximum avoids dividing by
    // zero for an empty file.
    const qint64 n = qMax<qint64>(1, qMin<qint64>(size - from, budget / qMax<qint64>(size, 1)));
    std::vector<qint64> at;
    // As i stays below n, the end itself is not returned unless from equals size, so a cut at a
    // returned position really shortens the file.
    for (qint64 i = 0; i < n; ++i)
        at.push_back(from + (size - from) * i / n);
    return at;
}

// The ASSERT macros return from this helper only; the calling test goes on to its next position.
void expectPrefixOf(const E2ReadResult& cut, const E2ReadResult& whole, const std::string& what)
{
    ASSERT_LE(cut.records.size(), whole.records.size()) << what;
    for (int i = 0; i < cut.records.size(); ++i)
        ASSERT_EQ(cut.records.at(i), whole.records.at(i)) << what << ": record " << i + 1;
}

TEST(E2CutSweep, EveryCutIsRefusedAtOpening)
{
    for (const Sample& sample : samples())
        for (qint64 n : positions(cutBudget, sample.bytes.size()))
        {
            const E2ReadResult r = readE2(sample.bytes.left(int(n)));
            EXPECT_FALSE(r.opened) << sample.name.toStdString() << " cut at " << n;
            EXPECT_TRUE(r.message.startsWith(QStringLiteral("File 'test.yxdb'"))) << r.message.toStdString();
        }
}

TEST(E2CutSweep, BlocksCutBeforeTheIndexEndWithAMessageAfterTheRecordsBefore)
{
    for (const Sample& sample : samples())
    {
        const E2ReadResult whole = readE2(sample.bytes);
        ASSERT_TRUE(whole.message.isEmpty()) << whole.message.toStdString();
        const qint64 first = whole.description.firstBlockAt, index = whole.description.indexAt;
        // The index and what follows are put back after the shortened blocks, so the file still
        // has its end but lacks index - n bytes before it.
        const QByteArray tail = sample.bytes.mid(int(index));
        for (qint64 n : positions(cutBudget, index, first))
        {
            // Happens only when there are no bytes between the first block and the index; nothing
            // would be cut then.
            if (n == index)
                continue;
            const E2ReadResult r = readE2(sample.bytes.left(int(n)) + tail);
            const std::string what = sample.name.toStdString() + " blocks cut at " + std::to_string(n);
            // Whether the file opened is not checked: a refusal at opening also passes, with no
            // records, which are a prefix of any file's.
            EXPECT_FALSE(r.message.isEmpty()) << what;
            expectPrefixOf(r, whole, what);
        }
    }
}

TEST(E2ByteFlips, EachFlipIsRefusedOrReadWhole)
{
    for (const Sample& sample : samples())
    {
        // Values are not converted, since a flip inside a value can go unnoticed by the reader;
        // only the number of records is compared.
        const E2ReadResult whole = readE2(sample.bytes, QStringLiteral("test.yxdb"), false);
        for (qint64 at : positions(flipBudget, sample.bytes.size()))
            for (char mask : {'\x01', '\xff'})
            {
                QByteArray bytes = sample.bytes;
                // The masks change the lowest bit or all eight, so 0x41 becomes 0x40 or 0xBE and
                // the byte is different each time.
                bytes[int(at)] = char(bytes.at(int(at)) ^ mask);
                const E2ReadResult r = readE2(bytes, QStringLiteral("test.yxdb"), false);
                const std::string what = sample.name.toStdString() + " flipped at " + std::to_string(at);
                if (r.message.isEmpty())
                    EXPECT_EQ(r.records.size(), whole.records.size()) << what;
                else
                    EXPECT_TRUE(r.message.startsWith(QStringLiteral("File 'test.yxdb'")) ||
                                r.message.startsWith(QStringLiteral("Could not parse metaInfos of file 'test.yxdb'")))
                        << what << ": " << r.message.toStdString();
            }
    }
}
} // namespace
