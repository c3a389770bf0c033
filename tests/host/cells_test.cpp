/*
 * Checks the string cells that the decoders hand to the host: a length prefix of one to four bytes
 * followed by UTF-16 units, low byte first. The prefix counts one more than the units, which
 * leaves zero for a missing string. The helpers take a cell apart through Cells::readPrefix, and
 * convert runs utf8ToStringCell in a reused buffer with room for the longest prefix in front. The
 * tests then compare prefixes byte by byte, decoded units with fixed values or with Qt's own
 * decoding, and reads at the end of the input against a protected page.
 */
#include "host/cells.h"
#include "host/rowbuffer.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// readPrefix returns how many bytes the prefix takes and stores the count in n.
QByteArray prefixOf(const char* cell)
{
    quint32 n;
    const int length = Cells::readPrefix(cell, &n);
    return QByteArray(cell, length);
}

QVector<ushort> unitsOf(const char* cell)
{
    quint32 n;
    const int prefix = Cells::readPrefix(cell, &n);
    QVector<ushort> units;
    // Written as i + 1 < n because n is unsigned: for a missing cell n is 0, and n - 1 would wrap.
    // Missing and empty cells both give no units here.
    for (quint32 i = 0; i + 1 < n; ++i)
        units.append(ushort(quint8(cell[prefix + 2 * i]) | quint8(cell[prefix + 2 * i + 1]) << 8));
    return units;
}

// Runs utf8ToStringCell the way the decoders call it: worst-case room, prefix room before the units.
QVector<ushort> convert(const QByteArray& bytes)
{
    static RowBuffer arena(1 << 16);
    arena.reset();
    // A byte of UTF-8 yields at most one unit of two bytes; four more bytes hold the longest
    // prefix.
    char* room = arena.alloc(2 * bytes.size() + 4);
    const char* cell = utf8ToStringCell(bytes.constData(), bytes.size(), room + 4);
    // The prefix is placed so that it ends at room + 4. The cell therefore begins at or after
    // room, and later the shorter the prefix is.
    EXPECT_GE(cell, room);
    return unitsOf(cell);
}
} // namespace

// The count, units plus one, is stored in groups of seven bits, lowest first, and the high bit
// marks the last byte. In these cases the last group never exceeds 0x7E; a top group of 0x7F is
// followed by an extra 0x80. So 16254 units give 16255 = 127 + 126 * 128, bytes 7F FE, while 16255
// units already need three bytes.
TEST(StringCell, PrefixLengthsAtEveryBoundary)
{
    struct Case
    {
        int units;
        QByteArray prefix;
    };
    const Case cases[] = {
        {0, QByteArray("\x81", 1)},
        {125, QByteArray("\xFE", 1)},
        {126, QByteArray("\x7F\x80", 2)},
        {16254, QByteArray("\x7F\xFE", 2)},
        {16255, QByteArray("\x00\x7F\x80", 3)},
        {16256, QByteArray("\x01\x7F\x80", 3)},
        {2080766, QByteArray("\x7F\x7F\xFE", 3)},
        {2080767, QByteArray("\x00\x00\x7F\x80", 4)},
    };
    RowBuffer arena(1 << 20);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.units);
        const QString text(c.units, QLatin1Char('x'));
        const char* cell = bytesFromQString(&arena, text);
        EXPECT_EQ(prefixOf(cell), c.prefix);
        EXPECT_EQ(Cells::stringCellText(cell), text);

        // The UTF-8 conversion writes the same prefix right before the units.
        const QByteArray ascii = text.toLatin1();
        char* room = arena.alloc(2 * ascii.size() + 4);
        const char* converted = utf8ToStringCell(ascii.constData(), ascii.size(), room + 4);
        // The units stay at room + 4 whatever the prefix length: for 126 units the two prefix
        // bytes begin at room + 2.
        EXPECT_EQ(converted + c.prefix.size(), room + 4);
        EXPECT_EQ(prefixOf(converted), c.prefix);
        arena.reset();
    }
}

// The constants are single prefix bytes: 0x80 holds the count 0, missing, and 0x81 the count 1, no
// units.
TEST(StringCell, MissingAndEmptyAreDistinctConstants)
{
    EXPECT_EQ(quint8(Cells::missingString[0]), 0x80);
    EXPECT_EQ(quint8(Cells::emptyString[0]), 0x81);
    EXPECT_TRUE(Cells::stringCellText(Cells::missingString).isNull());
    const QString empty = Cells::stringCellText(Cells::emptyString);
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    RowBuffer arena(64);
    // A null QString becomes the empty cell, not the missing one, so a caller that means missing
    // has to use Cells::missingString itself. The comparison is of addresses: the constant is
    // returned, not a copy.
    EXPECT_EQ(bytesFromQString(&arena, QString()), Cells::emptyString);
    EXPECT_EQ(Cells::keyCellValue(Cells::keyMissing), Cells::missingKey);
    EXPECT_EQ(Cells::keyCellValue(Cells::keyOne), 1u);
    EXPECT_EQ(Cells::keyCellValue(Cells::keyZero), 0u);
}

TEST(Utf8ToStringCell, DecodesByTheLeadingByte)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QVector<ushort> units;
    };
    // Values with zero bytes are given with their length, since QByteArray would otherwise stop at
    // the first zero.
    const Case cases[] = {
        {"two-byte e acute", QByteArray("\xC3\xA9"), {0x00E9}},
        {"lone 0xFF is ill-formed", QByteArray("\xFF"), {0xFFFD}},
        {"lone continuation byte", QByteArray("\x80"), {0xFFFD}},
        {"four-byte U+1F600", QByteArray("\xF0\x9F\x98\x80"), {0xD83D, 0xDE00}},
        {"three-byte euro", QByteArray("\xE2\x82\xAC"), {0x20AC}},
        {"trailing zeros dropped", QByteArray("a\0\0", 3), {'a'}},
        {"a single zero byte stays", QByteArray("\0", 1), {0x0000}},
        {"inner zero stays", QByteArray("a\0b", 3), {'a', 0, 'b'}},
        {"empty", QByteArray(), {}},
        {"a lead without its continuation keeps the next character", QByteArray("\xC3\x29"), {0xFFFD, ')'}},
        {"Windows-1252 o umlaut keeps the letters after it", QByteArray("G\xF6tz"), {'G', 0xFFFD, 't', 'z'}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.bytes), c.units);
    }
}

// Ill-formed sequences as QString::fromUtf8 decodes them: one U+FFFD for each
// byte that begins no well-formed sequence, every other character kept.
TEST(Utf8ToStringCell, IllFormedSequencesAsQtDecodesThem)
{
    // Some literals are split because a hex escape takes in every hex digit after it: without the
    // split, the b after \x80 would belong to the escape.
    const QByteArray cases[] = {
        "moritz.g\xF6tz@example.com", // Windows-1252
        "G\xF6tz",
        "\xC0\x80",             // overlong NUL
        "\xC1\xBF",             // overlong
        "\xE0\x80\xAF",         // overlong slash
        "\xE0\x9F\xBF",         // overlong, three bytes
        "\xED\xA0\x80",         // high surrogate
        "\xED\xBF\xBF",         // low surrogate
        "\xED\x9F\xBF",         // U+D7FF, well-formed
        "\xF0\x8F\xBF\xBF",     // overlong, four bytes
        "\xF0\x90\x80\x80",     // U+10000
        "\xF4\x8F\xBF\xBF",     // U+10FFFF
        "\xF4\x90\x80\x80",     // past U+10FFFF
        "\xF5\x80\x80\x80",     // past U+10FFFF by its lead
        "\xF8\x88\x80\x80\x80", // five bytes
        "\xFE\xFF",
        "\xE2\x82",             // cut by the end
        "\xE2\x82" "x",          // cut by an ASCII letter
        "\xF0\x9F\x98",
        "\xF0\x9F\x98\xC3\xA9", // cut by a whole character
        "\xE2\x82\xAC\x80\x80",  // euro, then two stray continuations
        "\xC3\xA9\xC3",
        "a\x80" "b\xBF" "c",
    };
    for (const QByteArray& bytes : cases)
    {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // The expectation is computed by the Qt in use and not written down, so the two decoders
        // are compared directly.
        const QString qt = QString::fromUtf8(bytes.constData(), bytes.size());
        QVector<ushort> expected;
        for (const QChar unit : qt)
            expected.append(unit.unicode());
        EXPECT_EQ(convert(bytes), expected);
    }
    // Unlike QString::fromUtf8, a leading byte order mark is kept: it is the value's.
    EXPECT_EQ(convert("\xEF\xBB\xBF" "a"), QVector<ushort>({0xFEFF, 'a'}));
}

TEST(Utf8ToStringCell, NeverReadsPastLengthOfACutSequence)
{
    // The input ends right before a page that may not be read.
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages are mapped and the second is then closed to all access, so reading a single byte
    // too far ends the test with a fault.
    char* region = static_cast<char*>(mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    ASSERT_EQ(mprotect(region + page, size_t(page), PROT_NONE), 0);
    const QByteArray cuts[] = {QByteArray("\xF0\x9F\x98"), QByteArray("\xE2\x82"), QByteArray("\xC3"),
                               QByteArray("a\xF0")};
    char out[64];
    for (const QByteArray& cut : cuts)
    {
        // The last byte of the cut sequence is the last readable byte of the first page.
        char* input = region + page - cut.size();
        memcpy(input, cut.constData(), size_t(cut.size()));
        const char* cell = utf8ToStringCell(input, cut.size(), out + 4);
        quint32 n;
        Cells::readPrefix(cell, &n);
        EXPECT_GE(n, 2u) << "the cut character still gives a unit";
    }
    munmap(region, size_t(2 * page));
}
