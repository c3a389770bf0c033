#include "lzfdecompress.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <lzf.h>

namespace
{
QByteArray compress(const QByteArray& plain)
{
    QByteArray packed(plain.size() + 64, '\0');
    const unsigned n = lzf_compress(plain.constData(), unsigned(plain.size()), packed.data(), unsigned(packed.size()));
    packed.resize(int(n));
    return packed;
}

QByteArray sample()
{
    QByteArray plain;
    for (int i = 0; i < 5000; ++i)
        plain += QByteArray::number(i % 97) + ',';
    return plain;
}
} // namespace

TEST(LzfDecompress, ExpandsIntoEnoughRoom)
{
    const QByteArray plain = sample();
    const QByteArray packed = compress(plain);
    ASSERT_GT(packed.size(), 0);
    QByteArray out(plain.size(), '\0');
    EXPECT_EQ(lzfDecompress(packed.constData(), quint32(packed.size()), out.data(), quint32(out.size())), plain.size());
    EXPECT_EQ(out, plain);
}

TEST(LzfDecompress, TooLittleRoomIsMinusOne)
{
    const QByteArray plain = sample();
    const QByteArray packed = compress(plain);
    QByteArray out(plain.size() - 1, '\0');
    EXPECT_EQ(lzfDecompress(packed.constData(), quint32(packed.size()), out.data(), quint32(out.size())), -1);
    EXPECT_EQ(lzfDecompress(packed.constData(), quint32(packed.size()), out.data(), 0), -1);
}

TEST(LzfDecompress, CorruptInputIsMinusTwo)
{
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
    QByteArray out(1000, '\0');
    EXPECT_EQ(lzfDecompress(a.constData(), quint32(a.size()), out.data(), 1000), 1000);
    EXPECT_EQ(lzfDecompress(b.constData(), quint32(b.size()), out.data(), 1000), 1000);
    EXPECT_EQ(out, QByteArray(1000, 'b'));
}
