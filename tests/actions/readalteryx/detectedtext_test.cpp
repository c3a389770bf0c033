// detectedTextToStringCell against Qt's UTF-8 and Windows-1252 codecs, on every
// input of up to three bytes that can start a sequence and on longer mixed texts.

#include "host/cells.h"
#include "actions/readalteryx/detectedtext.h"
#include "tests/support/qtdetectedtext.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
class Converter
{
public:
    // The cell's text, written into exactly the room the contract asks for (which
    // AddressSanitizer guards).
    QString text(const QByteArray& bytes)
    {
        // The longest result has one unit per input byte, so 2 bytes each are enough, plus 4 in
        // front for the length prefix. The 0x55 fill keeps unwritten room from passing as zeros,
        // and shrinking asks for no spare capacity that would hide an overrun.
        room.assign(size_t(2 * bytes.size() + 4), char(0x55));
        room.shrink_to_fit();
        // The function gets the place 4 bytes into the room and returns where the cell starts,
        // which is why the prefix is read from the result.
        char* cell = detectedTextToStringCell(bytes.constData(), bytes.size(), room.data() + 4);
        quint32 n;
        const int prefix = Cells::readPrefix(cell, &n);
        EXPECT_LE(room.data(), cell);
        // The prefix value n is the unit count plus one, so the text takes 2 * (n - 1) bytes after
        // the prefix and must end within the room.
        EXPECT_LE(cell + prefix + 2 * qint64(n - 1), room.data() + 4 + 2 * bytes.size());
        return Cells::stringCellText(cell);
    }

private:
    std::vector<char> room;
};

// Runs all inputs, stopping at the first few differences.
void expectSameAsQt(const std::vector<QByteArray>& inputs)
{
    Converter converter;
    int failures = 0;
    for (const QByteArray& bytes : inputs)
    {
        const QString ours = converter.text(bytes);
        const QString qt = qtDetectedText(bytes);
        if (ours != qt)
        {
            ADD_FAILURE() << "bytes " << bytes.toHex(' ').toStdString() << ": " << QByteArray(reinterpret_cast<const char*>(ours.utf16()), 2 * ours.size()).toHex(' ').toStdString()
                          << " against Qt's " << QByteArray(reinterpret_cast<const char*>(qt.utf16()), 2 * qt.size()).toHex(' ').toStdString();
            // Inputs run into the millions, and one mistake can touch a great many of them, so
            // five reports are enough.
            if (++failures == 5)
                return;
        }
    }
}
} // namespace

TEST(DetectedText, EveryShortInputAsQtReadsIt)
{
    // Starts with the empty input, then adds the 256 single bytes and 65536 pairs.
    std::vector<QByteArray> inputs{QByteArray()};
    for (int a = 0; a < 256; ++a)
    {
        inputs.push_back(QByteArray(1, char(a)));
        for (int b = 0; b < 256; ++b)
            inputs.push_back(QByteArray(1, char(a)) + char(b));
    }
    expectSameAsQt(inputs);
}

TEST(DetectedText, EveryThreeByteInputWithALeadByteAsQtReadsIt)
{
    std::vector<QByteArray> inputs;
    inputs.reserve(64 * 65536);
    // Bytes below 0xC0 are ASCII or continuation bytes and can't open a longer sequence, which
    // leaves 64 first bytes with 65536 endings each.
    for (int a = 0xC0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int c = 0; c < 256; ++c)
                inputs.push_back(QByteArray(1, char(a)) + char(b) + char(c));
    expectSameAsQt(inputs);
}

TEST(DetectedText, FourByteInputsAtEveryBoundaryAsQtReadsThem)
{
    // The second byte takes all 256 values. The last two come from these edges, on both sides of
    // the continuation range 0x80 to 0xBF, which keeps the count at 16 * 256 * 144 = 589824.
    const int edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC3, 0xFF};
    std::vector<QByteArray> inputs;
    for (int a = 0xF0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int c : edges)
                for (int d : edges)
                    inputs.push_back(QByteArray(1, char(a)) + char(b) + char(c) + char(d));
    expectSameAsQt(inputs);
}

TEST(DetectedText, LongerMixedTextsAsQtReadsThem)
{
    // Pieces of every kind strung together, with a fixed seed.
    const QByteArray pieces[] = {"a", "Zq ", "ordinary ASCII words", QByteArray(1, '\0'), "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                 "\xe9", "\x96", "\x81", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80",
                                 "\xef\xbb\xbf"};
    // The standard fixes this generator's output for a given seed, so a failing text comes back on
    // each run.
    std::mt19937 random(1252);
    std::vector<QByteArray> inputs;
    for (int i = 0; i < 100000; ++i)
    {
        QByteArray bytes;
        const int count = int(random() % 12);
        // Neighbouring pieces can join into something new: "\xc3" followed by "\x96" is a valid
        // two-byte sequence, though neither is valid alone.
        for (int p = 0; p < count; ++p)
            bytes += pieces[random() % std::size(pieces)];
        // About a quarter of the texts end in one to three extra zero bytes, to compare the
        // handling of trailing zeros with Qt's.
        if (random() % 4 == 0)
            bytes += QByteArray(int(random() % 3) + 1, '\0');
        inputs.push_back(bytes);
    }
    expectSameAsQt(inputs);
}
