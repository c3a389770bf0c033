// The row encoder's road against RecordEncoder's on the same cells: the same
// record bytes wherever it takes a row, and every row it leaves is one that
// RecordEncoder refuses or turns by a rule of its own.
#include "actions/writealteryx/rowencoder.h"

#include "host/cells.h"
#include "yxdbwriter/recordencoder.h"
#include "yxdbwriter/utf8units.h"

#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// A field of the written table together with the type of the host column that feeds it; the pair
// decides how a cell is turned.
struct Column
{
    MetaTypeColumn host;
    YxdbFieldDeclaration field;
};

// The type serves as the name too, so a table may hold two fields of one name, such as two
// Doubles. expectSameRecord relies on tableProblem accepting that.
YxdbFieldDeclaration declared(const char* type, int size = 0)
{
    YxdbFieldDeclaration field;
    field.name = QString::fromLatin1(type);
    field.type = QString::fromLatin1(type);
    field.size = size;
    return field;
}

std::string floatCell(double value)
{
    std::string cell(8, '\0');
    std::memcpy(&cell[0], &value, 8);
    return cell;
}

// Eight FF bytes form a NaN pattern, but not the bits of the quiet_NaN() in numbers, so both are
// tried as separate values.
std::string missingFloatCell()
{
    return std::string(8, '\xFF');
}

std::string keyCell(quint32 value)
{
    std::string cell(4, '\0');
    qToLittleEndian(value, &cell[0]);
    return cell;
}

// The prefix holds the number of units plus one: 1 for the empty text, 4 for "abc". writePrefix
// returns how many bytes the prefix took, and the units follow with the low byte first.
std::string textCell(const std::u16string& text)
{
    char prefix[4];
    const int n = Cells::writePrefix(prefix, quint32(text.size()) + 1);
    std::string cell(prefix, size_t(n));
    for (char16_t u : text)
    {
        cell += char(u & 0xFF);
        cell += char(u >> 8);
    }
    return cell;
}

// Both roads on one row; the room is the block's rest.
// takesAll: every row RecordEncoder accepts must be taken (a type pair without rules of its own).
void expectSameRecord(const std::vector<Column>& columns, const std::vector<std::string>& row, int room,
                      const std::string& label, bool takesAll = false)
{
    QVector<YxdbFieldDeclaration> table;
    QVector<MetaTypeColumn> hostTypes;
    for (const Column& column : columns)
    {
        table.append(column.field);
        hostTypes.append(column.host);
    }
    // The table is checked before an encoder is built on it. A failed ASSERT leaves only this
    // helper, so the calling loop goes on with its next row.
    ASSERT_TRUE(YxdbWriter::RecordEncoder::tableProblem(table).isEmpty()) << label;
    YxdbWriter::RecordEncoder record(table);
    const RowEncoder rows(record, hostTypes);
    std::vector<const char*> cells;
    for (const std::string& cell : row)
        cells.push_back(cell.data());

    // The 64 bytes behind the room are a guard: the encoder is told of room bytes only, and the
    // last loop checks that the filling there is untouched.
    std::vector<char> block(size_t(room) + 64, '\x5A');
    const int size = rows.encode(cells.data(), block.data(), room);

    // The same record that the row encoder was built on now takes the reference bytes, so it is
    // emptied first.
    record.clear();
    bool refused = false;
    // putCell returns null when it takes the cell. After the first refusal the || skips the cells
    // that follow, so the record is then incomplete and must not be compared.
    for (int i = 0; i < int(columns.size()); ++i)
        refused = refused || RowEncoder::putCell(record, i, columns[size_t(i)].host, cells[size_t(i)]) != nullptr;
    if (size == 0)
    {
        // Left to RecordEncoder: a refusal, a record beyond the room, or a rule RecordEncoder
        // keeps to itself (the cases below).
        if (takesAll && room >= 0x10000)
        {
            EXPECT_TRUE(refused) << label << ": left although RecordEncoder takes it";
        }
        return;
    }
    // This comes before the comparison of bytes, because after a refusal record holds only part of
    // the row.
    ASSERT_FALSE(refused) << label << ": taken although RecordEncoder refuses it";
    ASSERT_LE(size, room) << label;
    ASSERT_EQ(std::string(block.data(), size_t(size)), std::string(record.data(), size_t(record.size()))) << label;
    for (size_t i = size_t(room); i < block.size(); ++i)
        ASSERT_EQ(block[i], '\x5A') << label << ": written past the room at " << i;
}

// Tells only whether the row encoder takes the row, as encode returns 0 for a row it leaves. The
// bytes are not compared here; that is the work of expectSameRecord.
bool taken(const std::vector<Column>& columns, const std::vector<std::string>& row, int room = 0x40000)
{
    QVector<YxdbFieldDeclaration> table;
    QVector<MetaTypeColumn> hostTypes;
    for (const Column& column : columns)
    {
        table.append(column.field);
        hostTypes.append(column.host);
    }
    YxdbWriter::RecordEncoder record(table);
    const RowEncoder rows(record, hostTypes);
    std::vector<const char*> cells;
    for (const std::string& cell : row)
        cells.push_back(cell.data());
    std::vector<char> block(size_t(room) + 64);
    return rows.encode(cells.data(), block.data(), room) != 0;
}

// Edge cases for text, dates and numbers in one list, tried on every field type. Unit and byte
// counts differ on purpose: 42 times U+00E9 is 42 units but 84 bytes of UTF-8. 2024-02-29 exists
// and 2023-02-29 does not, and the Int64 limits stand next to the values one beyond them. The text
// with a zero inside needs its length passed, or it would end at "a".
const std::vector<std::u16string> texts = {
    u"", u"a", u"ab", u"abc", u"abcd", u"customer 17 alpha of the north", u"caf\u00E9", u"\u00E9", u"\u20AC",
    u"\u20AC\u20AC", u"x\U0001F600y", u"\U0001F600", std::u16string(1, char16_t(0xD800)), std::u16string(u"a\0b", 3),
    std::u16string(42, u'\u00E9'), std::u16string(43, u'w'), std::u16string(64, u'x'), std::u16string(300, u'y'),
    std::u16string(200, u'\u4E2D'), u"2024-02-29", u"2023-02-29", u"2024-13-01", u"2024-01-01 10:10:10",
    u"2024-01-01T10:10:10", u"2024-01-01 24:00:00", u"23:59:59", u"24:00:00", u"12:3:45", u"0", u"-0", u"007",
    u"-", u"+5", u"12a", u"9223372036854775807", u"-9223372036854775808", u"9223372036854775808",
    u"-9223372036854775809", u"00000000000000000000000000042", u"\uFF11\uFF12", u"1e3", u" 5",
};

// Int64 texts of every length, signs and leading zeros, and a unit off in each place.
std::vector<std::u16string> numberTexts()
{
    std::vector<std::u16string> out;
    // A fixed seed, so that a failing value comes up again on the next run.
    std::mt19937_64 random(5);
    for (int i = 0; i < 300; ++i)
    {
        // The random shift of 0 to 63 bits spreads the values over all lengths; without it nearly
        // all would have 18 to 20 digits.
        const quint64 bits = random() >> (random() % 64);
        // The negation is done unsigned, where it cannot overflow: bits 5 becomes 2^64 - 5, which
        // reads as -5. Values with the top bit set turn negative without it.
        std::string digits = std::to_string(i % 3 == 0 ? qint64(0 - bits) : qint64(bits));
        if (i % 7 == 0)
            digits.insert(digits[0] == '-' ? 1 : 0, std::string(random() % 5, '0'));
        std::u16string text(digits.begin(), digits.end());
        out.push_back(text);
        if (i % 5 == 0 && !text.empty())
        {
            // '/' and ':' are the units beside the digits; U+0131 has a digit's low byte.
            const char16_t off[] = {u'/', u':', u'\u0131'};
            // Any place may be hit, the sign included. The untouched text is already in the list,
            // so both forms are tried.
            text[random() % text.size()] = off[i % 3];
            out.push_back(text);
        }
    }
    return out;
}

// Values on both sides of the Int16 and Int32 limits and of the largest Float, which lies between
// 3.4e38 and 3.5e38. Two literals are not what they look like as doubles: 9007199254740993 becomes
// 9007199254740992, and 9223372036854775807 becomes 2^63, one above the largest Int64.
const std::vector<double> numbers = {
    0.0, -0.0, 1.0, -1.0, 0.5, 32767.0, 32768.0, -32768.0, -32769.0, 2147483647.0, 2147483648.0, -2147483648.0,
    -2147483649.0, 9007199254740993.0, 9223372036854775807.0, -9223372036854775808.0, 1e300, -1e300, 3.4e38, 3.5e38,
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), 1e-320, 123.456,
};

// 1 and 2 lie on either side of what a Bool takes, 255 and 256 on either side of what a Byte
// takes. The missing key is added by the test itself.
const std::vector<quint32> keys = {0, 1, 2, 255, 256, 65535, 0x7FFFFFFF, 0xFFFFFFFE};
} // namespace

TEST(RowEncoder, EveryCellOfEveryTypePairGivesRecordEncodersBytes)
{
    const char* types[] = {"Bool", "Byte", "Int16", "Int32", "Int64", "Float", "Double", "Date", "Time", "DateTime",
                           "String", "WString", "V_String", "V_WString", "FixedDecimal", "Blob"};
    const int sizes[] = {0, 3, 16, 200};
    for (const char* type : types)
        for (int size : sizes)
        {
            YxdbFieldDeclaration field = declared(type, size);
            if ((field.type == QLatin1String("String") || field.type == QLatin1String("WString") ||
                 field.type == QLatin1String("FixedDecimal")) && size == 0)
                continue;
            // A Double before the field and a V_String after it, so that offsets and the variable part are shifted.
            for (MetaTypeColumn host : {MetaTypeFloat, MetaTypeKey, MetaTypeString})
            {
                // The field under test sits in the middle: a wrong offset or length in it also
                // spoils the bytes of its neighbours.
                const std::vector<Column> columns = {
                    {MetaTypeFloat, declared("Double")}, {host, field}, {MetaTypeString, declared("V_String", 0)}};
                std::vector<std::string> values;
                if (host == MetaTypeFloat)
                {
                    for (double v : numbers)
                        values.push_back(floatCell(v));
                    values.push_back(missingFloatCell());
                }
                else if (host == MetaTypeKey)
                {
                    for (quint32 v : keys)
                        values.push_back(keyCell(v));
                    values.push_back(keyCell(Cells::missingKey));
                }
                else
                {
                    for (const std::u16string& t : texts)
                        values.push_back(textCell(t));
                    // These texts bear on the parsing of digits, so only the Int64 field gets
                    // them.
                    if (field.type == QLatin1String("Int64"))
                        for (const std::u16string& t : numberTexts())
                            values.push_back(textCell(t));
                    // A missing string is this one byte alone, with no units after it.
                    values.push_back(std::string(Cells::missingString, 1));
                }
                // Each value is tried with a longer and a one-letter text behind it, so the last
                // field varies too. The index in the label is the place in values, where the
                // missing cell comes last.
                for (size_t v = 0; v < values.size(); ++v)
                    for (const std::u16string& tail : {std::u16string(u"tail text"), std::u16string(u"t")})
                    {
                        const std::string label = std::string(type) + ":" + std::to_string(size) + " from host type " +
                                                  std::to_string(int(host)) + ", value " + std::to_string(v);
                        // Numbers have no rule of RecordEncoder's own but for the Int64 text's.
                        const bool takesAll = (host == MetaTypeFloat && field.type != QLatin1String("FixedDecimal") &&
                                               field.type.startsWith(QLatin1String("Int"))) ||
                                              (host == MetaTypeString && field.type == QLatin1String("Int64")) ||
                                              (host == MetaTypeKey && (field.type == QLatin1String("Bool") ||
                                                                       field.type == QLatin1String("Byte") ||
                                                                       field.type == QLatin1String("Int64")));
                        // The room of 0x40000 is above the 0x10000 that expectSameRecord asks for,
                        // so takesAll is in force. A row left there, such as one with 0.5 for an
                        // Int32, must then be refused by putCell as well.
                        expectSameRecord(columns, {floatCell(2.5), values[v], textCell(tail)}, 0x40000, label, takesAll);
                    }
            }
        }
}

TEST(RowEncoder, RowsNearTheBlocksEndAreTakenOnlyWhenTheyFit)
{
    const std::vector<Column> columns = {{MetaTypeString, declared("V_String")}, {MetaTypeString, declared("V_WString")},
                                         {MetaTypeFloat, declared("Int32")}};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round)
    {
        // The texts reach 199 and 89 units and the room 699 bytes, so some rows fit and others do
        // not. With 150 and 80 units the texts alone need 150 + 160 = 310 bytes, and a room of 200
        // has to be left alone.
        const std::u16string a(random() % 200, u'a'), b(random() % 90, u'\u00E9');
        const int room = int(random() % 700);
        // takesAll stays off, so leaving a row is accepted at any room. A row that is taken must
        // keep within the room and match the reference bytes.
        expectSameRecord(columns, {textCell(a), textCell(b), floatCell(double(int(random() % 1000) - 500))}, room,
                         "room " + std::to_string(room));
    }
}

TEST(RowEncoder, LeavesToRecordEncoderWhatItRefusesOrTurns)
{
    struct Case
    {
        const char* type;
        int size;
        MetaTypeColumn host;
        std::string cell;
        bool taken;
    };
    // Mostly values at or just past a limit: 32767 fits an Int16 and 32768 does not, and four
    // letters fill a WString of size 4 but are too many for a V_String of size 3.
    const Case cases[] = {
        {"Int16", 0, MetaTypeFloat, floatCell(32767), true},
        {"Int16", 0, MetaTypeFloat, floatCell(32768), false},
        {"Int32", 0, MetaTypeFloat, floatCell(0.5), false},
        {"Float", 0, MetaTypeFloat, floatCell(1e300), false},
        {"Bool", 0, MetaTypeKey, keyCell(2), false},
        {"Byte", 0, MetaTypeKey, keyCell(256), false},
        {"Int64", 0, MetaTypeString, textCell(u"-9223372036854775808"), true},
        {"Int64", 0, MetaTypeString, textCell(u"9223372036854775808"), false},
        {"DateTime", 0, MetaTypeString, textCell(u"2024-01-01T10:10:10"), false}, // RecordEncoder turns the T
        {"V_String", 3, MetaTypeString, textCell(u"abcd"), false},
        {"V_String", 0, MetaTypeString, textCell(std::u16string(1, char16_t(0xDC00))), false},
        {"String", 4, MetaTypeString, textCell(std::u16string(u"a\0b", 3)), false},
        {"WString", 4, MetaTypeString, textCell(u"abcd"), true},
        {"FixedDecimal", 10, MetaTypeString, textCell(u"1.5"), false}, // a type this road does not take
    };
    for (const Case& c : cases)
    {
        YxdbFieldDeclaration field = declared(c.type, c.size);
        field.scale = -1;
        EXPECT_EQ(taken({{c.host, field}}, {c.cell}), c.taken) << c.type;
    }
}

TEST(Utf8FromUnits, GivesQtsUtf8OfWellFormedTextAndRefusesLoneSurrogates)
{
    std::mt19937 random(11);
    std::vector<std::u16string> cases = texts;
    // U+07FF is the last character of two UTF-8 bytes and U+0800 the first of three. The
    // surrogates are drawn singly, so that pairs, lone halves and halves in the wrong order all
    // come up.
    const char16_t pool[] = {u'a', u'Z', u' ', u'\u00E9', u'\u07FF', u'\u0800', u'\u4E2D', u'\uFFFD', 0xD83D, 0xDE00, 0xDC00, 0xD800};
    for (int i = 0; i < 2000; ++i)
    {
        std::u16string text(random() % 40, u'a');
        for (char16_t& u : text)
            u = pool[random() % (sizeof pool / sizeof pool[0])];
        cases.push_back(text);
    }
    for (const std::u16string& text : cases)
    {
        const QString qt(reinterpret_cast<const QChar*>(text.data()), int(text.size()));
        // Works out separately from the tested function whether the text is well formed: a high
        // surrogate directly followed by a low one is skipped as a pair, and any other surrogate
        // spoils the text.
        bool wellFormed = true;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const char16_t u = text[i];
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
                ++i;
            else if (u >= 0xD800 && u < 0xE000)
                wellFormed = false;
        }
        std::string units;
        for (char16_t u : text)
        {
            units += char(u & 0xFF);
            units += char(u >> 8);
        }
        // Three bytes per unit always suffice: a single unit takes at most three, and a pair takes
        // four for its two units. The extra byte keeps the buffer from being empty for an empty
        // text.
        std::vector<char> out(3 * text.size() + 1);
        const int bytes = YxdbWriter::utf8FromUnits(units.data(), int(text.size()), out.data(), int(3 * text.size()));
        // Qt puts a replacement in place of a lone surrogate, so its result is no reference here;
        // -1 is expected instead.
        if (!wellFormed)
        {
            EXPECT_EQ(bytes, -1);
            continue;
        }
        const QByteArray expected = qt.toUtf8();
        ASSERT_EQ(bytes, expected.size());
        EXPECT_EQ(QByteArray(out.data(), bytes), expected);
        // One byte short of what the text needs is refused.
        if (bytes > 0)
        {
            // U+00E9 alone needs two bytes, so a limit of one has to give -1. Empty texts are left
            // out, as their limit would be negative.
            EXPECT_EQ(YxdbWriter::utf8FromUnits(units.data(), int(text.size()), out.data(), bytes - 1), -1);
        }
    }
}
