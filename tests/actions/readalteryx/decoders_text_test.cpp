// Fixed and variable text, wide text and blobs, read through the plug-in.

#include "readerharness.h"
#include "host/cells.h"

#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
const Settings latin1{{QStringLiteral("encoding"), QStringLiteral("1")}};
const Settings blobs{{QStringLiteral("doBlob"), QStringLiteral("1")}};

// Builds text from UTF-16 units, so expectations can hold zero characters, surrogate pairs and
// control characters that are awkward in a literal.
QString units(std::initializer_list<ushort> values)
{
    QString out;
    for (ushort v : values)
        out.append(QChar(v));
    return out;
}

// One column of that type; its field gets the raw bytes, the variable part the extra bytes.
ReadOutcome readField(const QString& type, int size, const QByteArray& field, const QByteArray& variable = QByteArray(),
                      const Settings& settings = Settings())
{
    const Layout layout(QVector<Column>{{QStringLiteral("t"), type, size}});
    Record record(layout);
    // The raw field is written as given, flag or variable entry included, so a case can hold byte
    // patterns of its own choosing.
    record.setRawField(0, field);
    record.appendVariableBytes(variable);
    return readYxdbBytes(fileBytes(layout, {record}), settings);
}

struct TextCase
{
    const char* label;
    QString type;
    int size;
    QByteArray field;
    QByteArray variable;
    Settings settings;
    // QString() is null and means missing, while QStringLiteral("") is empty but not null and
    // means a present, empty value.
    QString expected; // null: the missing cell
};

// A variable field entry pointing at the first byte of the variable part.
QByteArray entryToStart(int fieldOffset, int fixedSize)
{
    // An entry counts from its own field, and 4 bytes lie between the fixed part and the first
    // variable byte. For a lone 4-byte field at offset 0 that gives 4 + 4 - 0 = 8.
    return le32(quint32(fixedSize + 4 - fieldOffset));
}
} // namespace

TEST(TextDecoders, FixedAndVariableTextBecomeStringCells)
{
    const QString s = QStringLiteral("String");
    const QString vs = QStringLiteral("V_String");
    const QString vw = QStringLiteral("V_WString");
    const QByteArray toStart = entryToStart(0, 4);
    // Entry 0 is empty and 1 is missing. A tiny value sits in the entry itself, with its byte
    // count in the high half of the last byte: 0x20 means two. Elsewhere a length byte holds count
    // * 2 + 1, so 0x0b announces 5 bytes, and a four-byte length holds count * 2, so 0x190
    // announces 200. Literals are split after such a byte where a following letter would be taken
    // as a hex digit, and sizes are explicit because the data contains zeros.
    const TextCase cases[] = {
        {"zero-ended String", s, 5, QByteArray("abc\0\0\0", 6), {}, {}, QStringLiteral("abc")},
        {"String filling its field", s, 5, QByteArray("abcde\0", 6), {}, {}, QStringLiteral("abcde")},
        {"String with its null flag", s, 5, QByteArray("abcde\x01", 6), {}, {}, QString()},
        {"Latin-1 String", s, 3, QByteArray("\xe9\0\0\0", 4), {}, latin1, units({0xE9})},
        {"UTF-8 String", s, 3, QByteArray("\xc3\xa9\0\0", 4), {}, {}, units({0xE9})},
        {"UTF-8 lone 0xFF is ill-formed", s, 3, QByteArray("\xff\0\0\0", 4), {}, {}, units({0xFFFD})},
        {"UTF-8 four bytes", s, 4, QByteArray("\xf0\x9f\x98\x80\0", 5), {}, {}, units({0xD83D, 0xDE00})},
        {"Date as Latin-1 whatever the encoding", QStringLiteral("Date"), 0, QByteArray("2020-01-0\xe9\0", 11), {}, {},
         QStringLiteral("2020-01-0") + units({0xE9})},
        {"Time", QStringLiteral("Time"), 0, QByteArray("04:05:06\0", 9), {}, {}, QStringLiteral("04:05:06")},
        {"DateTime", QStringLiteral("DateTime"), 0, QByteArray("2020-02-03 04:05:06\0", 20), {}, {},
         QStringLiteral("2020-02-03 04:05:06")},
        {"Date missing", QStringLiteral("Date"), 0, QByteArray("2020-01-01\x01", 11), {}, {}, QString()},
        {"WString one unit", QStringLiteral("WString"), 3, QByteArray("x\0\0\0\0\0\0", 7), {}, {}, QStringLiteral("x")},
        {"WString full", QStringLiteral("WString"), 3, QByteArray("x\0y\0z\0\0", 7), {}, {}, QStringLiteral("xyz")},
        {"WString missing", QStringLiteral("WString"), 3, QByteArray("x\0y\0z\0\x01", 7), {}, {}, QString()},
        {"V_String empty", vs, 10, le32(0), {}, {}, QStringLiteral("")},
        {"V_String missing", vs, 10, le32(1), {}, {}, QString()},
        {"V_String tiny", vs, 10, QByteArray("ab\0\x20", 4), {}, {}, QStringLiteral("ab")},
        {"V_String tiny Latin-1", vs, 10, QByteArray("\xe9\0\0\x10", 4), {}, latin1, units({0xE9})},
        {"V_String one-byte length", vs, 10, toStart, QByteArray("\x0b" "hello", 6), {}, QStringLiteral("hello")},
        {"V_String four-byte length", vs, 10, toStart, le32(0x190) + QByteArray(200, 'q'), {}, QString(200, QLatin1Char('q'))},
        {"V_String zero bytes at the end, UTF-8", vs, 10, toStart, QByteArray("\x09" "ab\0\0", 5), {}, QStringLiteral("ab")},
        {"V_String zero bytes at the end, Latin-1", vs, 10, toStart, QByteArray("\x09" "ab\0\0", 5), latin1,
         units({'a', 'b', 0, 0})},
        {"V_WString tiny of one byte", vw, 10, QByteArray("z\0\0\x10", 4), {}, {}, QStringLiteral("z")},
        {"V_WString tiny of three bytes", vw, 10, QByteArray("z\0w\x30", 4), {}, {}, QStringLiteral("z")},
        {"V_WString odd length", vw, 10, toStart, QByteArray("\x0b" "a\0b\0c", 6), {}, QStringLiteral("ab")},
        {"V_WString four-byte length", vw, 10, toStart, le32(8 << 1) + QByteArray("w\0x\0y\0z\0", 8), {},
         QStringLiteral("wxyz")},
    };
    for (const TextCase& c : cases)
    {
        const ReadOutcome read = readField(c.type, c.size, c.field, c.variable, c.settings);
        ASSERT_FALSE(read.failed) << c.label << ": " << read.lastMessage().toStdString();
        ASSERT_EQ(read.rowCount(), 1) << c.label;
        EXPECT_EQ(read.table.types.at(0), MetaTypeString) << c.label;
        const CellValue& cell = read.cell(0, 0);
        // QString's == treats null and empty as equal, so the text comparison below can't tell a
        // missing cell from an empty one. This check does.
        EXPECT_EQ(cell.isMissing(), c.expected.isNull()) << c.label;
        EXPECT_EQ(cell.text, c.expected) << c.label;
    }
}

TEST(TextDecoders, CellsCarryTheirLengthPrefix)
{
    // 125 units: one prefix byte 0xFE; 126 units: 0x7F 0x80; empty: 0x81.
    const QByteArray toStart = entryToStart(0, 4);
    // The prefix holds the unit count plus one, seven bits to a byte, with the high bit on the
    // last byte. 125 units give 126, which is 0x80 + 126 = 0xFE. 126 units give 127 and already
    // take two bytes.
    const ReadOutcome short125 = readField(QStringLiteral("V_String"), 500, toStart, le32(125 << 1) + QByteArray(125, 'a'));
    EXPECT_EQ(short125.cell(0, 0).raw.left(1), QByteArray("\xfe"));
    const ReadOutcome long126 = readField(QStringLiteral("V_String"), 500, toStart, le32(126 << 1) + QByteArray(126, 'a'));
    EXPECT_EQ(long126.cell(0, 0).raw.left(2), QByteArray("\x7f\x80"));
    const ReadOutcome empty = readField(QStringLiteral("V_String"), 500, le32(0));
    // The whole cell is compared, so an empty value must be its prefix and nothing more.
    EXPECT_EQ(empty.cell(0, 0).raw, QByteArray("\x81"));
}

TEST(TextDecoders, BlobsAreHexLowDigitFirstOrMissing)
{
    const QByteArray toStart = entryToStart(0, 4);
    // Length byte 0x05 announces two bytes. 0x01 and 0xAB are written low digit first, as "10" and
    // "BA". With "0x" in front that makes 6 units, hence the prefix 0x80 + 7 = 0x87.
    const ReadOutcome two = readField(QStringLiteral("Blob"), 100, toStart, QByteArray("\x05\x01\xab", 3), blobs);
    EXPECT_EQ(two.cell(0, 0).text, QStringLiteral("0x10BA"));
    EXPECT_EQ(two.cell(0, 0).raw.left(1), QByteArray("\x87"));

    // A SpatialObj is converted like a Blob. The last byte 0x30 marks a tiny value of three bytes,
    // giving 2 + 3 * 2 = 8 units and the prefix 0x89.
    const ReadOutcome tiny = readField(QStringLiteral("SpatialObj"), 100, QByteArray("\x01\xab\x3c\x30", 4), {}, blobs);
    EXPECT_EQ(tiny.cell(0, 0).text, QStringLiteral("0x10BAC3"));
    EXPECT_EQ(tiny.cell(0, 0).raw.left(1), QByteArray("\x89"));

    QByteArray big;
    for (int i = 0; i < 200; ++i)
        big.append(char(i));
    const ReadOutcome wide = readField(QStringLiteral("Blob"), 1000, toStart, le32(200 << 1) + big, blobs);
    // 200 bytes give 2 + 200 * 2 = 402 characters. The last two bytes, 198 and 199, are 0xC6 and
    // 0xC7, so the text ends in 6C7C.
    ASSERT_EQ(wide.cell(0, 0).text.size(), 402);
    EXPECT_TRUE(wide.cell(0, 0).text.startsWith(QStringLiteral("0x0010203040")));
    EXPECT_TRUE(wide.cell(0, 0).text.endsWith(QStringLiteral("6C7C")));

    // An empty blob becomes the empty string cell, without a lone "0x".
    EXPECT_EQ(readField(QStringLiteral("Blob"), 100, le32(0), {}, blobs).cell(0, 0).raw, QByteArray("\x81"));
    EXPECT_TRUE(readField(QStringLiteral("Blob"), 100, le32(1), {}, blobs).cell(0, 0).isMissing());

    // Without doBlob every cell of the column is missing, whatever its bytes.
    const ReadOutcome off = readField(QStringLiteral("Blob"), 100, toStart, QByteArray("\x05\x01\xab", 3));
    // Leaving blobs out is not an error: the run succeeds and the column still exists.
    ASSERT_FALSE(off.failed);
    EXPECT_TRUE(off.cell(0, 0).isMissing());
}

TEST(TextDecoders, ManyColumnsOfMixedFormsInOneRecord)
{
    // The writer places values; entries of later columns count from their own field.
    const Layout layout(columnsOf({"a:V_String:100", "b:Int32", "c:V_WString:100", "d:Blob:100", "e:String:4"}));
    Record record(layout);
    // The 300 bytes push the later variable values far from their entries, so an offset counted
    // from the wrong place would read the wrong data.
    record.setBytes(0, QByteArray(300, 'x'), VarForm::LongLength).setInteger(1, -9);
    record.setWide(2, QStringLiteral("wide text"), VarForm::ShortLength).setBytes(3, QByteArray("\x12\x34", 2), VarForm::ShortLength);
    record.setBytes(4, "abcd");
    // The same record is written twice, so the second row shows that positions are taken afresh
    // for each record.
    const ReadOutcome read = readYxdbBytes(fileBytes(layout, {record, record}), blobs);
    ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
    ASSERT_EQ(read.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
    {
        EXPECT_EQ(read.cell(r, 0).text, QString(300, QLatin1Char('x')));
        EXPECT_EQ(read.cell(r, 1).number, -9.0);
        EXPECT_EQ(read.cell(r, 2).text, QStringLiteral("wide text"));
        EXPECT_EQ(read.cell(r, 3).text, QStringLiteral("0x2143"));
        EXPECT_EQ(read.cell(r, 4).text, QStringLiteral("abcd"));
    }
}

TEST(TextDecoders, EveryLengthAndPlaceOfAWideCharacterConverts)
{
    // Lengths around the 8- and 16-byte steps of the conversions, with one
    // non-ASCII character at each place, in every 8-bit path.
    const Layout layout(columnsOf({"s:String:40", "v:V_String:100", "w:WString:40"}));
    for (int length = 0; length <= 40; ++length)
    {
        QVector<Record> records;
        QVector<QString> expected;
        // Place -1 puts no wide character in, which gives the pure ASCII text. A length of n
        // therefore makes n + 1 records.
        for (int at = -1; at < length; ++at)
        {
            QString text;
            // Steps of 7 through the alphabet repeat after 26 letters, so a block copied to the
            // wrong place or copied twice changes the text.
            for (int i = 0; i < length; ++i)
                text.append(i == at ? QChar(0xE9) : QChar('a' + (i * 7) % 26));
            // The wide character takes two bytes in UTF-8, so a text of 40 units can need 41
            // bytes. The String column gets at most 39 of them, a cut that may split the
            // character, while the other two columns hold the whole text.
            records.append(Record(layout).setBytes(0, text.toUtf8().left(39)).setBytes(1, text.toUtf8()).setWide(2, text));
            expected.append(text);
        }
        const ReadOutcome utf8 = readYxdbBytes(fileBytes(layout, records));
        const ReadOutcome latin = readYxdbBytes(fileBytes(layout, records), latin1);
        ASSERT_FALSE(utf8.failed);
        for (int r = 0; r < records.size(); ++r)
        {
            const QString& text = expected.at(r);
            // Texts that were cut for the String column are skipped here; the V_String and WString
            // checks below still cover them.
            if (text.toUtf8().size() <= 39)
            {
                ASSERT_EQ(utf8.cell(r, 0).text, text) << length << " " << r;
            }
            ASSERT_EQ(utf8.cell(r, 1).text, text) << length << " " << r;
            ASSERT_EQ(utf8.cell(r, 2).text, text) << length << " " << r;
            // Read as Latin-1, each UTF-8 byte becomes one character, so the wide character shows
            // up as the two units 0xC3 and 0xA9.
            ASSERT_EQ(latin.cell(r, 1).text, QString::fromLatin1(text.toUtf8())) << length << " " << r;
        }
    }
}

TEST(TextDecoders, FixedTextEndsAtItsFirstZeroWhateverFollowsIt)
{
    // Field widths below, at and beyond the 8- and 16-byte steps; the bytes after
    // the ending zero are not zero, and a wide byte before it must be seen as such.
    for (const int size : {1, 2, 6, 7, 8, 9, 14, 15, 16, 17, 23, 31, 32, 33})
    {
        const Layout layout(QVector<Column>{{QStringLiteral("s"), QStringLiteral("String"), size}});
        QVector<Record> records;
        QVector<QByteArray> texts;
        // Runs up to and including the full width, where no ending zero fits and the reader has to
        // stop at the field's end.
        for (int length = 0; length <= size; ++length)
        {
            for (const bool wide : {false, true})
            {
                QByteArray text;
                for (int i = 0; i < length; ++i)
                    text.append(char('A' + (i * 5) % 26));
                // Overwrites the last two bytes, so the length stays the same and the wide
                // character lies right before the ending zero. Below two bytes there is no room
                // and both variants are equal.
                if (wide && length >= 2)
                    text.replace(length - 2, 2, "\xc3\xa9");
                QByteArray field = text;
                if (length < size)
                    field.append('\0');
                // The filler alternates 0xE9 and 'z' by position. A reader that tests a whole
                // block for wide bytes, or runs past the zero, meets bytes that would change its
                // result.
                while (field.size() < size)
                    field.append(field.size() % 2 ? char(0xE9) : 'z');
                field.append('\0'); // the null flag: present
                Record record(layout);
                record.setRawField(0, field);
                records.append(record);
                texts.append(text);
            }
        }
        const ReadOutcome utf8 = readYxdbBytes(fileBytes(layout, records));
        const ReadOutcome latin = readYxdbBytes(fileBytes(layout, records), latin1);
        ASSERT_FALSE(utf8.failed) << utf8.lastMessage().toStdString();
        ASSERT_FALSE(latin.failed) << latin.lastMessage().toStdString();
        for (int r = 0; r < records.size(); ++r)
        {
            ASSERT_EQ(utf8.cell(r, 0).text, QString::fromUtf8(texts.at(r))) << size << " " << r;
            ASSERT_EQ(latin.cell(r, 0).text, QString::fromLatin1(texts.at(r))) << size << " " << r;
            // Latin-1 gives one unit for each byte, so the size follows from the text alone: 3
            // bytes need a 1-byte prefix and 6 bytes, 7 in all. Filler after the zero must not
            // lengthen the cell.
            ASSERT_EQ(latin.cell(r, 0).raw.size(), Cells::prefixLength(quint32(texts.at(r).size()) + 1) + 2 * texts.at(r).size())
                << size << " " << r;
        }
    }
}

TEST(TextDecoders, DetectedEncodingReadsEachValueAsUtf8OrElseWindows1252)
{
    struct DetectCase
    {
        const char* label;
        // Filled from plain literals, whose length ends at the first zero byte. Values containing
        // zeros are tested separately below, with explicit sizes.
        QByteArray bytes;
        QString expected;
    };
    // The choice is made for the whole value. In "\xe2\x82" the sequence is cut short, so both
    // bytes are read as Windows-1252 and give 0xE2 and 0x201A. The five bytes that Windows-1252
    // leaves undefined become the characters of the same number. Overlong forms, encoded
    // surrogates and values above U+10FFFF count as invalid UTF-8.
    const DetectCase cases[] = {
        {"ASCII", "plain", QStringLiteral("plain")},
        {"UTF-8 of 2 bytes", "caf\xc3\xa9", units({'c', 'a', 'f', 0xE9})},
        {"UTF-8 of 2 bytes, lowest", "\xc2\x80", units({0x80})},
        {"UTF-8 of 3 bytes", "\xe2\x82\xac", units({0x20AC})},
        {"UTF-8 of 3 bytes, lowest", "\xe0\xa0\x80", units({0x800})},
        {"UTF-8 of 3 bytes, last before the surrogates", "\xed\x9f\xbf", units({0xD7FF})},
        {"UTF-8 of 3 bytes, first after the surrogates", "\xee\x80\x80", units({0xE000})},
        {"UTF-8 byte order mark kept", "\xef\xbb\xbf" "a", units({0xFEFF, 'a'})},
        {"UTF-8 of 4 bytes", "\xf0\x9f\x98\x80", units({0xD83D, 0xDE00})},
        {"UTF-8 of 4 bytes, highest", "\xf4\x8f\xbf\xbf", units({0xDBFF, 0xDFFF})},
        {"Windows-1252 letter", "caf\xe9", units({'c', 'a', 'f', 0xE9})},
        {"Windows-1252 dash and quotes", "a\x96" "b\x93q\x94\x92", units({'a', 0x2013, 'b', 0x201C, 'q', 0x201D, 0x2019})},
        {"Windows-1252 euro and ellipsis", "\x80\x85", units({0x20AC, 0x2026})},
        {"the five undefined bytes", "\x81\x8d\x8f\x90\x9d", units({0x81, 0x8D, 0x8F, 0x90, 0x9D})},
        {"2-byte sequence cut by the end", "ab\xc3", units({'a', 'b', 0xC3})},
        {"3-byte sequence cut by the end", "\xe2\x82", units({0xE2, 0x201A})},
        {"4-byte sequence cut by the end", "x\xf0\x9f\x98", units({'x', 0xF0, 0x0178, 0x02DC})},
        {"sequence cut by an ASCII byte", "\xc3" "a", units({0xC3, 'a'})},
        {"overlong 2-byte form", "\xc0\xaf", units({0xC0, 0xAF})},
        {"overlong 2-byte form with C1", "\xc1\xbf", units({0xC1, 0xBF})},
        {"overlong 3-byte form", "\xe0\x80\xaf", units({0xE0, 0x20AC, 0xAF})},
        {"overlong 4-byte form", "\xf0\x8f\xbf\xbf", units({0xF0, 0x8F, 0xBF, 0xBF})},
        {"surrogate encoded in UTF-8", "\xed\xa0\x80", units({0xED, 0xA0, 0x20AC})},
        {"above U+10FFFF", "\xf4\x90\x80\x80", units({0xF4, 0x90, 0x20AC, 0x20AC})},
        {"lead byte F5", "\xf5\x80\x80\x80", units({0xF5, 0x20AC, 0x20AC, 0x20AC})},
        {"lone continuation byte", "a\x80", units({'a', 0x20AC})},
        // One byte that breaks UTF-8 makes the whole value Windows-1252.
        {"valid UTF-8 then a Windows-1252 byte", "\xc3\xa9\xe9", units({0xC3, 0xA9, 0xE9})},
    };
    // Every column holds all the cases, UTF-8 and Windows-1252 cells mixed; the
    // wide String is measured before it is widened.
    const Layout layout(columnsOf({"s:String:16", "v:V_String:100", "short:V_String:100", "long:V_String:100",
                                   "wide:String:5000", "date:Date"}));
    QVector<Record> records;
    for (const DetectCase& c : cases)
        records.append(Record(layout)
                           .setBytes(0, c.bytes)
                           .setBytes(1, c.bytes)
                           .setBytes(2, c.bytes, VarForm::ShortLength)
                           .setBytes(3, c.bytes, VarForm::LongLength)
                           .setBytes(4, c.bytes)
                           .setBytes(5, "2020-01-\xc3\xa9"));
    const QByteArray file = fileBytes(layout, records);
    const Settings detected{{QStringLiteral("detectEncoding"), QStringLiteral("1")}};
    // With both settings on, detection must win: the same expectations hold for this pair as for
    // detectEncoding alone.
    const Settings detectedOverLatin1{{QStringLiteral("detectEncoding"), QStringLiteral("1")},
                                      {QStringLiteral("encoding"), QStringLiteral("1")}};
    for (const Settings& settings : {detected, detectedOverLatin1})
    {
        const ReadOutcome read = readYxdbBytes(file, settings);
        ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
        ASSERT_EQ(read.rowCount(), int(std::size(cases)));
        for (int r = 0; r < read.rowCount(); ++r)
        {
            // The first five columns hold the same bytes in different storage forms and must
            // agree. The Date column is checked apart, because its valid UTF-8 pair stays two
            // characters.
            for (int column = 0; column < 5; ++column)
            {
                EXPECT_EQ(read.cell(r, column).text, cases[r].expected)
                    << cases[r].label << ", column " << read.table.names.at(column).toStdString();
                // Hides the units() helper inside this loop body; the Date check after the loop
                // uses the helper again.
                const int units = cases[r].expected.size();
                EXPECT_EQ(read.cell(r, column).raw.size(), Cells::prefixLength(quint32(units) + 1) + 2 * units)
                    << cases[r].label;
            }
            // Dates, times and date-times stay as their bytes are, whatever the setting.
            EXPECT_EQ(read.cell(r, 5).text, QStringLiteral("2020-01-") + units({0xC3, 0xA9}));
        }
    }
}

TEST(TextDecoders, DetectedEncodingDropsZeroBytesAtTheEndOfAVariableValue)
{
    const Settings detected{{QStringLiteral("detectEncoding"), QStringLiteral("1")}};
    const QByteArray toStart = entryToStart(0, 4);
    struct ZeroCase
    {
        const char* label;
        QByteArray field;
        QByteArray variable;
        QString expected;
    };
    // Length byte 0x0b covers 5 bytes with the zeros among them. Zeros at the end go in both
    // encodings, whereas those followed by a letter stay. A value that is a single zero byte keeps
    // it as one zero character and does not become empty.
    const ZeroCase cases[] = {
        {"UTF-8", toStart, QByteArray("\x0b\xc3\xa9\0\0\0", 6), units({0xE9})},
        {"Windows-1252", toStart, QByteArray("\x0b\xe9\x96\0\0\0", 6), units({0xE9, 0x2013})},
        {"zero bytes inside stay", toStart, QByteArray("\x0b\xe9\0\0a\0", 6), units({0xE9, 0, 0, 'a'})},
        {"a lone zero byte", toStart, QByteArray("\x03\0", 2), units({0})},
        {"tiny Windows-1252 with a zero byte", QByteArray("\x96\0\0\x20", 4), {}, units({0x2013})},
        {"tiny of three bytes", QByteArray("\xe2\x82\xac\x30", 4), {}, units({0x20AC})},
    };
    for (const ZeroCase& c : cases)
    {
        const ReadOutcome read = readField(QStringLiteral("V_String"), 100, c.field, c.variable, detected);
        ASSERT_FALSE(read.failed) << c.label << ": " << read.lastMessage().toStdString();
        EXPECT_EQ(read.cell(0, 0).text, c.expected) << c.label;
    }
    // Empty and missing values keep their constant cells.
    EXPECT_EQ(readField(QStringLiteral("V_String"), 100, le32(0), {}, detected).cell(0, 0).raw, QByteArray("\x81"));
    EXPECT_TRUE(readField(QStringLiteral("V_String"), 100, le32(1), {}, detected).cell(0, 0).isMissing());
    // The flag of a fixed String also comes before detection, so the 0xE9 in the field plays no
    // part.
    EXPECT_TRUE(readField(QStringLiteral("String"), 3, QByteArray("\xe9\0\0\x01", 4), {}, detected).cell(0, 0).isMissing());
}
