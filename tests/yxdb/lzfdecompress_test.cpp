// lzfDecompress against liblzf: results, bytes, and the bounds of input and room.
#include "yxdb/liblzfdecompress.h"
#include "yxdb/lzfdecompress.h"

#include <QByteArray>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <lzf.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// The extra sixteenth and 64 bytes leave room for data that does not compress: literal runs add
// one control byte per 32, so 6000 bytes of noise need about 6188 and get 6439. lzf_compress
// returns 0 when its output does not fit, which would give an empty array here.
QByteArray compress(const QByteArray& plain)
{
    QByteArray packed(plain.size() + plain.size() / 16 + 64, '\0');
    const unsigned n = lzf_compress(plain.constData(), unsigned(plain.size()), packed.data(), unsigned(packed.size()));
    packed.resize(int(n));
    return packed;
}

// The numbers 0 to 96 repeat over and over, so the compressed form is rich in back references.
QByteArray sample()
{
    QByteArray plain;
    for (int i = 0; i < 5000; ++i)
        plain += QByteArray::number(i % 97) + ',';
    return plain;
}

// One expansion: the input copied to a heap block of its own size, so that a
// sanitizer sees any read past it; the bytes behind the room are watched.
struct Expansion
{
    // The expanded length, or a negative code: -1 for too little room, -2 for corrupt input.
    int result = 0;
    QByteArray bytes; // the written bytes on success
    bool wroteBehindRoom = false;
};

using Decoder = int (*)(const void*, quint32, void*, quint32);

Expansion expand(Decoder decoder, const QByteArray& stream, quint32 room)
{
    const size_t guard = 64;
    std::unique_ptr<char[]> input(new char[size_t(stream.size()) + (stream.isEmpty() ? 1 : 0)]);
    std::memcpy(input.get(), stream.constData(), size_t(stream.size()));
    // Kept between calls and only ever grown, because the sweeps call this a great many times.
    // Memory behind the room may therefore belong to the vector, where a sanitizer sees no
    // overrun; the guard bytes are there to show it.
    static std::vector<char> output;
    output.resize(std::max(output.size(), room + guard));
    std::memset(output.data(), 0x5A, room + guard);
    Expansion e;
    e.result = decoder(input.get(), quint32(stream.size()), output.data(), room);
    if (e.result > 0)
        e.bytes = QByteArray(output.data(), e.result);
    // Checked whatever the result, so a failing expansion must keep within its room too.
    for (size_t i = room; i < room + guard; ++i)
        e.wroteBehindRoom = e.wroteBehindRoom || output[i] != 0x5A;
    return e;
}

// Ours and liblzf's agree on the result, and on the bytes when it succeeds.
::testing::AssertionResult sameAsLiblzf(const QByteArray& stream, quint32 room)
{
    // Both decoders write into the same static buffer, so expand has to take its own copy of the
    // bytes before the second run overwrites them.
    const Expansion ours = expand(lzfDecompress, stream, room);
    const Expansion theirs = expand(liblzfDecompress, stream, room);
    if (ours.wroteBehindRoom)
        return ::testing::AssertionFailure() << "wrote behind a room of " << room;
    if (ours.result != theirs.result)
        return ::testing::AssertionFailure() << "room " << room << ": " << ours.result << " where liblzf gives " << theirs.result;
    // After a failure both are empty and compare equal, so what a failed expansion left in the
    // room does not matter.
    if (ours.bytes != theirs.bytes)
        return ::testing::AssertionFailure() << "room " << room << ": other bytes than liblzf's";
    return ::testing::AssertionSuccess();
}

// Exact room, one byte short, the widest copies' margin, and plenty.
::testing::AssertionResult sameAsLiblzfAroundItsSize(const QByteArray& stream)
{
    // The densest operation is a long reference, 3 bytes giving 264, or 88 for each byte of input.
    // A room of 90 times the stream thus holds whatever it expands to, and a failure here means
    // the stream is corrupt.
    const int size = expand(liblzfDecompress, stream, quint32(stream.size()) * 90 + 64).result;
    // A corrupt stream has no size of its own, so the rooms are then chosen around 300.
    const quint32 exact = size > 0 ? quint32(size) : 300;
    for (const quint32 room : {exact, exact - 1, exact + 1, exact + 15, exact + 16, exact + 40, exact * 2 + 300})
    {
        const ::testing::AssertionResult same = sameAsLiblzf(stream, room);
        if (!same)
            return same;
    }
    return ::testing::AssertionSuccess();
}

// The control byte is the length less one: "abc" becomes 02 61 62 63. Only 1 to 32 bytes can be
// given, since 33 would produce 0x20, which starts a back reference.
QByteArray literalRun(const QByteArray& bytes)
{
    return char(bytes.size() - 1) + bytes;
}

// A back reference copying `length` (3 to 264) bytes from `distance` (1 to 8192) back.
QByteArray reference(int length, int distance)
{
    // Lengths up to 8 fit in the control byte's top three bits; from 9 on these are all set and an
    // extra byte holds the rest. Length 3 at distance 1 gives 20 00, length 9 at distance 1 gives
    // E0 00 00, and length 264 at distance 8192 gives FF FF FF.
    const int offset = distance - 1, l = length - 2;
    QByteArray r;
    if (l < 7)
        r += char((l << 5) | (offset >> 8));
    else
        r += char((7 << 5) | (offset >> 8)) + QByteArray(1, char(l - 7));
    return r + char(offset & 0xFF);
}

// `count` bytes of literal runs of varied bytes.
QByteArray literals(int count)
{
    QByteArray stream;
    for (int done = 0; done < count;)
    {
        // A run holds at most 32 bytes, so a count of 40 becomes runs of 32 and 8, and a count of
        // 0 an empty stream.
        const int n = std::min(32, count - done);
        QByteArray run(n, '\0');
        // Multiplying by 37 alone would repeat every 256 bytes; the term that grows every 251
        // breaks this up, so a copy from the wrong distance gives different bytes.
        for (int i = 0; i < n; ++i)
            run[i] = char((done + i) * 37 + (done + i) / 251);
        stream += literalRun(run);
        done += n;
    }
    return stream;
}

// Blocks as the writer makes them, from data of varied kinds.
QVector<QByteArray> compressedBlocks()
{
    // The fixed seed makes the noise, and so its compressed block, the same in every run.
    std::mt19937 random(8);
    QByteArray text, numbers, zeros(20000, '\0'), noise, records;
    for (int i = 0; i < 2000; ++i)
        text += "customer " + QByteArray::number(i) + (i % 3 ? " alpha" : " bravo of the north") + '\n';
    for (int i = 0; i < 3000; ++i)
    {
        const qint32 v = i * 7919;
        numbers += QByteArray(reinterpret_cast<const char*>(&v), 4);
        // The middle part is empty whenever i is a multiple of 11, and the pattern as a whole
        // repeats every 715 rounds, which gives matches of varied length and distance.
        records += QByteArray::number(i % 13) + QByteArray(i % 11, char(i % 5)) + "ab";
    }
    for (int i = 0; i < 6000; ++i)
        noise += char(random());
    QVector<QByteArray> blocks;
    for (const QByteArray* plain : {&text, &numbers, &zeros, &noise, &records})
        blocks.append(compress(*plain));
    return blocks;
}
} // namespace

TEST(LzfDecompress, ExpandsIntoEnoughRoom)
{
    const QByteArray plain = sample();
    const QByteArray packed = compress(plain);
    ASSERT_GT(packed.size(), 0);
    // The room is exactly the expanded size, so success must not depend on spare bytes behind it.
    QByteArray out(plain.size(), '\0');
    EXPECT_EQ(lzfDecompress(packed.constData(), quint32(packed.size()), out.data(), quint32(out.size())), plain.size());
    EXPECT_EQ(out, plain);
}

TEST(LzfDecompress, TooLittleRoomIsMinusOne)
{
    const QByteArray plain = sample();
    const QByteArray packed = compress(plain);
    // One byte short, so everything but the end of the expansion would fit.
    QByteArray out(plain.size() - 1, '\0');
    EXPECT_EQ(lzfDecompress(packed.constData(), quint32(packed.size()), out.data(), quint32(out.size())), -1);
    EXPECT_EQ(lzfDecompress(packed.constData(), quint32(packed.size()), out.data(), 0), -1);
}

TEST(LzfDecompress, CorruptInputIsMinusTwo)
{
    // Larger than any of these streams would need, so room cannot be the reason for a refusal.
    char out[64];
    // Empty block.
    EXPECT_EQ(lzfDecompress("", 0, out, sizeof out), -2);
    // A back reference before the start of the expansion: length 3, distance 1.
    const char backFirst[] = {char(0x20), char(0x00)};
    EXPECT_EQ(lzfDecompress(backFirst, 2, out, sizeof out), -2);
    // A literal run of 5 bytes with only 2 present.
    const char shortLiteral[] = {char(0x04), 'a', 'b'};
    EXPECT_EQ(lzfDecompress(shortLiteral, 3, out, sizeof out), -2);
    // A back reference missing its offset byte.
    const char cutReference[] = {char(0x00), 'a', char(0x20)};
    EXPECT_EQ(lzfDecompress(cutReference, 3, out, sizeof out), -2);
}

TEST(LzfDecompress, KeepsNoStateBetweenBlocks)
{
    const QByteArray a = compress(QByteArray(1000, 'a'));
    const QByteArray b = compress(QByteArray(1000, 'b'));
    // The second block expands over the first one's output, so a reference that picked up bytes
    // left from before would put an 'a' in the result.
    QByteArray out(1000, '\0');
    EXPECT_EQ(lzfDecompress(a.constData(), quint32(a.size()), out.data(), 1000), 1000);
    EXPECT_EQ(lzfDecompress(b.constData(), quint32(b.size()), out.data(), 1000), 1000);
    EXPECT_EQ(out, QByteArray(1000, 'b'));
}

// Where a stream is both short of room and corrupt, the first operation that
// fails decides, as liblzf finds it.
TEST(LzfDecompress, FirstFailingOperationDecidesAsInLiblzf)
{
    const QByteArray a = literalRun("a");
    // The cases fix the order of the checks. A literal run is checked for room before input: 5
    // bytes announced, 2 present and room for 1 give -1. A reference is checked for its missing
    // bytes first, then for room, and last for reaching before the start: at distance 6 after one
    // byte, a room of 2 gives -1 but a room of 10 gives -2.
    const struct
    {
        const char* what;
        QByteArray stream;
        quint32 room;
        int result;
    } cases[] = {
        {"empty block", QByteArray(), 10, -2},
        {"empty block without room", QByteArray(), 0, -2},
        {"literal cut, room enough", literalRun("abcde").left(3), 10, -2},
        {"literal cut, room short", literalRun("abcde").left(3), 1, -1},
        {"control byte alone, no room", QByteArray(1, '\0'), 0, -1},
        {"reference without offset, no room", QByteArray(1, char(0x20)), 0, -2},
        {"reference without extension, no room", a + char(0xE0), 1, -2},
        {"reference without offset after extension, room short", a + char(0xE0) + char(0), 2, -2},
        {"reference before the start, room enough", a + reference(3, 6), 10, -2},
        {"reference before the start, room short", a + reference(3, 6), 2, -1},
        {"reference at distance one before the start", reference(3, 1), 10, -2},
        {"reference reaching exactly the start", a + reference(3, 1), 4, 4},
        {"reference one byte short of room", a + reference(3, 1), 3, -1},
        {"valid run, then a cut literal", a + reference(3, 1) + char(4), 100, -2},
        {"longest reference into exact room", a + reference(264, 1), 265, 265},
        {"longest reference one short", a + reference(264, 1), 264, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(expand(lzfDecompress, c.stream, c.room).result, c.result) << c.what;
        // Confirms that the result listed in the table is liblzf's as well.
        EXPECT_TRUE(sameAsLiblzf(c.stream, c.room)) << c.what;
    }
}

TEST(LzfDecompress, EveryLiteralLengthAsLiblzf)
{
    for (int length = 1; length <= 32; ++length)
    {
        // Up to 32 bytes this is a single run, so each length is tested as one operation.
        const QByteArray run = literals(length);
        // Alone (exact input), and followed by more runs (room for the wide copies).
        EXPECT_TRUE(sameAsLiblzfAroundItsSize(run)) << "literal of " << length;
        EXPECT_TRUE(sameAsLiblzfAroundItsSize(run + literals(40))) << "literal of " << length << " before more";
        EXPECT_TRUE(sameAsLiblzfAroundItsSize(literals(40) + run)) << "literal of " << length << " at the end";
    }
}

TEST(LzfDecompress, EveryReferenceLengthAtShortAndLongDistancesAsLiblzf)
{
    // Distances shorter than the length make the copy overlap its own output. The others lie
    // around 8, 16 and 32, around 256, where the offset spills into the control byte, and at the
    // greatest distance, 8192.
    for (const int distance : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 31, 32, 33, 100, 255, 256, 257, 8191, 8192})
    {
        // At least as many bytes as the distance, so that the reference stays within the output.
        const QByteArray before = literals(std::max(33, distance));
        for (int length = 3; length <= 264; ++length)
        {
            const QByteArray stream = before + reference(length, distance);
            ASSERT_TRUE(sameAsLiblzfAroundItsSize(stream)) << "length " << length << ", distance " << distance;
            ASSERT_TRUE(sameAsLiblzfAroundItsSize(stream + literals(3))) << "length " << length << ", distance " << distance;
        }
    }
}

TEST(LzfDecompress, EveryDistanceAsLiblzf)
{
    // With 8192 bytes written first, even the longest distance reaches no further than the first
    // byte.
    const QByteArray before = literals(8192);
    for (int distance = 1; distance <= 8192; ++distance)
        for (const int length : {3, 9, 25, 264})
            ASSERT_TRUE(sameAsLiblzf(before + reference(length, distance), 8192 + quint32(length) + 16))
                << "length " << length << ", distance " << distance;
}

TEST(LzfDecompress, ReferencesBeforeTheStartAsLiblzf)
{
    // The reference starts `beyond` bytes before the output; the last value of `beyond` stretches
    // it to the greatest distance, 8192.
    for (const int written : {0, 1, 7, 8, 15, 16, 100, 8191})
        for (const int length : {3, 8, 9, 17, 264})
            for (const int beyond : {1, 2, 8, 8192 - written})
            {
                // Such distances cannot be encoded: with 8191 bytes written only a reach of 1 is
                // left.
                if (written + beyond > 8192 || beyond < 1)
                    continue;
                const QByteArray stream = literals(written) + reference(length, written + beyond);
                // The room exceeds the 8191 + 264 bytes that could be asked for, so the refusal
                // can only come from the distance.
                EXPECT_EQ(expand(lzfDecompress, stream, 20000).result, -2) << written << " " << length << " " << beyond;
                EXPECT_TRUE(sameAsLiblzfAroundItsSize(stream)) << written << " " << length << " " << beyond;
            }
}

TEST(LzfDecompress, ReferencesAmidLongStreamsReachNoFurtherThanTheStart)
{
    // With input and room to spare after it, on both sides of the longest distance's worth of output.
    for (const int written : {1, 7, 8, 100, 8184, 8185, 8191, 8192, 8193, 9000})
        for (const int length : {3, 8, 9, 264})
        {
            // Every reference in this tail is valid, being preceded by at least as many literals
            // as its distance, so only the one placed before the tail can fail.
            const QByteArray after = literals(100) + reference(length, 100) + literals(8192) + reference(length, 8192) + literals(100);
            for (const int beyond : {1, 2, 8192 - written})
            {
                // From 8192 bytes written on, no distance can reach before the start, and only the
                // valid stream below is tested.
                if (beyond < 1 || written + beyond > 8192)
                    continue;
                const QByteArray stream = literals(written) + reference(length, written + beyond) + after;
                EXPECT_EQ(expand(lzfDecompress, stream, 40000).result, -2) << written << " " << length << " " << beyond;
                EXPECT_TRUE(sameAsLiblzfAroundItsSize(stream)) << written << " " << length << " " << beyond;
            }
            // The furthest valid reference: after 100 bytes it copies from the first one, after
            // 9000 from byte 808, as the distance is capped at 8192.
            const QByteArray reaching = literals(written) + reference(length, std::min(written, 8192)) + after;
            EXPECT_GT(expand(lzfDecompress, reaching, 40000).result, 0) << written << " " << length;
            EXPECT_TRUE(sameAsLiblzfAroundItsSize(reaching)) << written << " " << length;
        }
}

TEST(LzfDecompress, RealBlocksCutAtEveryByteAsLiblzf)
{
    for (const QByteArray& block : compressedBlocks())
    {
        const quint32 full = quint32(expand(liblzfDecompress, block, 1 << 20).result);
        ASSERT_GT(full, 0u);
        // Starts with the empty stream. Blocks over 3000 bytes are cut at every third byte only,
        // to limit the number of expansions.
        for (int cut = 0; cut <= block.size(); cut += (block.size() > 3000 ? 3 : 1))
            ASSERT_TRUE(sameAsLiblzf(block.left(cut), full)) << "cut at " << cut << " of " << block.size();
    }
}

TEST(LzfDecompress, RealBlocksInEveryRoomNearTheirSizeAsLiblzf)
{
    for (const QByteArray& block : compressedBlocks())
    {
        const int full = expand(liblzfDecompress, block, 1 << 20).result;
        ASSERT_GT(full, 0);
        EXPECT_EQ(expand(lzfDecompress, block, quint32(full)).result, full);
        EXPECT_EQ(expand(lzfDecompress, block, quint32(full - 1)).result, -1);
        // 300 bytes below the full size is more than the longest reference, 264, so the room runs
        // out at different places within the last operations; the 40 above give the wide copies a
        // growing margin.
        for (int room = std::max(0, full - 300); room <= full + 40; ++room)
            ASSERT_TRUE(sameAsLiblzf(block, quint32(room))) << "room " << room << " of " << full;
        // Smaller rooms are sampled in steps of 97, so that the expansion also stops early and
        // midway through the block.
        for (int room = 0; room < full; room += 97)
            ASSERT_TRUE(sameAsLiblzf(block, quint32(room))) << "room " << room << " of " << full;
    }
}
