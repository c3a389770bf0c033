// Numbers and Bool, read from one-record files through the plug-in.

#include "readerharness.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// Doubles are compared by bit pattern, because == calls a NaN unequal to itself and takes 0.0 and
// -0.0 as equal.
quint64 bitsOf(double v)
{
    quint64 b;
    std::memcpy(&b, &v, 8);
    return b;
}

struct NumberCase
{
    const char* type;
    // Value bytes come low byte first, then one flag byte, nonzero for missing. Bool has a single
    // byte for both: 0, 1, or 2 for missing.
    QByteArray field; // the field's bytes, null flag included
    Settings settings;
    CellValue::Kind kind;
    // A Key expectation is cut to 32 bits before it is compared, while a Float expectation uses
    // all 64. The table's missing rows therefore give 0xFFFFFFFF in a Key column and missingBits
    // in a Float column.
    quint64 expected; // Key value, or the double's bits
};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Copies the double as it lies in memory and adds a zero flag, so the bytes match the file's order
// on a little-endian host.
QByteArray doubleField(double v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 8) + '\0';
}

const Settings keys{{QStringLiteral("int16ToKey"), QStringLiteral("1")},
                    {QStringLiteral("int32ToKey"), QStringLiteral("1")},
                    {QStringLiteral("int64ToKey"), QStringLiteral("1")}};
// A missing cell of a Float column is expected to hold exactly these bits, so a different NaN
// pattern would fail the comparison.
const quint64 missingBits = 0xFFFFFFFFFFFFFFFFull;

// Writes a file of one column and one record in memory and reads it back. The size matters to
// types with a declared width, such as the FixedDecimal fields of 8 below; the other callers leave
// it at -1.
ReadOutcome readOneField(const char* type, const QByteArray& field, const Settings& settings, int size = -1)
{
    const Layout layout(QVector<Column>{{QStringLiteral("v"), QString::fromLatin1(type), size}});
    Record record(layout);
    record.setRawField(0, field);
    return readYxdbBytes(fileBytes(layout, {record}), settings);
}
} // namespace

TEST(NumericDecoders, TurnFieldsIntoKeyAndFloatCells)
{
    const float tenth = 0.1f;
    // Bytes 0x39 0x30 make 0x3039, which is 12345. Several missing rows keep ordinary value bytes
    // to show that the flag decides, not the value. 4294967293 is the largest Key accepted, as the
    // refusal test below stops at 4294967294. The Float row expects double(tenth), because
    // widening 0.1f does not give the double 0.1.
    const NumberCase cases[] = {
        {"Byte", bytes({200, 0}), {}, CellValue::Key, 200},
        {"Byte", bytes({200, 1}), {}, CellValue::Missing, 0xFFFFFFFFu},
        {"Int16", bytes({0xFF, 0xFF, 0}), {}, CellValue::Float, bitsOf(-1.0)},
        {"Int16", bytes({0x39, 0x30, 0}), keys, CellValue::Key, 12345},
        {"Int16", bytes({0xFF, 0xFF, 1}), keys, CellValue::Missing, 0xFFFFFFFFu},
        {"Int32", bytes({0x78, 0x56, 0x34, 0x12, 0}), {}, CellValue::Float, bitsOf(305419896.0)},
        {"Int32", bytes({0x78, 0x56, 0x34, 0x12, 1}), {}, CellValue::Missing, missingBits},
        {"Int32", bytes({0x78, 0x56, 0x34, 0x12, 1}), keys, CellValue::Missing, 0xFFFFFFFFu},
        {"Int32", bytes({0xFF, 0xFF, 0xFF, 0x7F, 0}), keys, CellValue::Key, 0x7FFFFFFF},
        {"Int64", le64(4294967293ull) + '\0', keys, CellValue::Key, 4294967293u},
        // 2^53 + 1 rounds to nearest (even): 2^53.
        {"Int64", le64(9007199254740993ull) + '\0', {}, CellValue::Float, bitsOf(9007199254740992.0)},
        {"Int64", le64(0x7FFFFFFFFFFFFFFFull) + '\0', {}, CellValue::Float, bitsOf(9223372036854775808.0)},
        {"Int64", le64(quint64(-3ll)) + '\1', keys, CellValue::Missing, 0xFFFFFFFFu},
        {"Float", QByteArray(reinterpret_cast<const char*>(&tenth), 4) + '\0', {}, CellValue::Float, bitsOf(double(tenth))},
        {"Float", bytes({0, 0, 0x80, 0x7F, 1}), {}, CellValue::Missing, missingBits},
        {"Double", doubleField(-2.5), {}, CellValue::Float, bitsOf(-2.5)},
        // Whatever pattern the 8 bytes hold (a signalling NaN here) passes unchanged.
        {"Double", le64(0x7FF0000000000001ull) + '\0', {}, CellValue::Float, 0x7FF0000000000001ull},
        {"Double", doubleField(7.0).replace(8, 1, "\x01"), {}, CellValue::Missing, missingBits},
        {"Bool", bytes({0}), {}, CellValue::Key, 0},
        {"Bool", bytes({1}), {}, CellValue::Key, 1},
        {"Bool", bytes({2}), {}, CellValue::Missing, 0xFFFFFFFFu},
    };
    for (const NumberCase& c : cases)
    {
        const ReadOutcome read = readOneField(c.type, c.field, c.settings);
        // Type and field bytes in hex identify the failing row, since all rows share the same
        // assertions.
        const std::string what = std::string(c.type) + " " + c.field.toHex().toStdString();
        ASSERT_FALSE(read.failed) << what << ": " << read.lastMessage().toStdString();
        ASSERT_EQ(read.rowCount(), 1) << what;
        const CellValue& cell = read.cell(0, 0);
        EXPECT_EQ(cell.kind, c.kind) << what;
        // The column type picks the member to compare, not the cell kind: a Missing cell can stand
        // in either sort of column and its marker differs between them.
        if (read.table.types.at(0) == MetaTypeKey)
            EXPECT_EQ(cell.key, quint32(c.expected)) << what;
        else
            EXPECT_EQ(cell.bits, c.expected) << what;
    }
}

TEST(NumericDecoders, HostTypesFollowTheKeySettings)
{
    const Layout layout(columnsOf({"a:Int16", "b:Int32", "c:Int64", "d:Byte", "e:Bool", "f:Float", "g:Double",
                                   "h:FixedDecimal:8"}));
    // One record with no values set is enough here, because just the column types are compared.
    const QByteArray file = fileBytes(layout, {Record(layout)});
    const QVector<MetaTypeColumn> floats{MetaTypeFloat, MetaTypeFloat, MetaTypeFloat, MetaTypeKey,
                                         MetaTypeKey,   MetaTypeFloat, MetaTypeFloat, MetaTypeFloat};
    EXPECT_EQ(readYxdbBytes(file).table.types, floats);
    QVector<MetaTypeColumn> keyed = floats;
    // The three settings change the integer columns alone. Byte and Bool are Key columns without
    // them, and FixedDecimal stays Float.
    keyed[0] = keyed[1] = keyed[2] = MetaTypeKey;
    EXPECT_EQ(readYxdbBytes(file, keys).table.types, keyed);
}

TEST(NumericDecoders, KeyRefusalsNameTheNumberLineAndColumn)
{
    struct Refusal
    {
        const char* type;
        QByteArray field;
        const char* message;
    };
    // Each message must show the signed value as read: 0xFB 0xFF 0xFF 0xFF is -5 in Int32. The two
    // large Int64 values are positive and get the other message.
    const Refusal refusals[] = {
        {"Int16", bytes({0xFF, 0xFF, 0}), "Error: negative value for a Key (-1) at line 2, column 2"},
        {"Int32", bytes({0xFB, 0xFF, 0xFF, 0xFF, 0}), "Error: negative value for a Key (-5) at line 2, column 2"},
        {"Int64", le64(quint64(-7ll)) + '\0', "Error: negative value for a Key (-7) at line 2, column 2"},
        {"Int64", le64(4294967294ull) + '\0', "Error: value too large for a Key (4294967294) at line 2, column 2"},
        {"Int64", le64(0x7FFFFFFFFFFFFFFFull) + '\0',
         "Error: value too large for a Key (9223372036854775807) at line 2, column 2"},
    };
    for (const Refusal& r : refusals)
    {
        // The refused value is the third column of the third record.
        const Layout layout(QVector<Column>{{QStringLiteral("a"), QStringLiteral("Byte")},
                                            {QStringLiteral("b"), QStringLiteral("Byte")},
                                            {QStringLiteral("c"), QString::fromLatin1(r.type)}});
        QVector<Record> records(3, Record(layout));
        // Raw fields include the flag byte, so a field of zeros of the same size is a present 0,
        // which a Key accepts. The first two records therefore pass.
        for (Record& record : records)
            record.setInteger(0, 1).setInteger(1, 2).setRawField(2, QByteArray(r.field.size(), '\0'));
        records[2].setRawField(2, r.field);
        const ReadOutcome read = readYxdbBytes(fileBytes(layout, records), keys);
        EXPECT_TRUE(read.failed);
        EXPECT_EQ(read.runStatus, 5);
        EXPECT_EQ(read.rowCount(), 2);
        EXPECT_EQ(read.lastMessage(), QString::fromLatin1(r.message));
    }
    // The same -1 with int16ToKey off is the double -1.0.
    const ReadOutcome asFloat = readOneField("Int16", bytes({0xFF, 0xFF, 0}), {});
    EXPECT_EQ(asFloat.cell(0, 0).number, -1.0);
}

TEST(NumericDecoders, FixedDecimalParsesItsTextOrStopsTheRun)
{
    // Seven characters and two zeros fill the 8-byte field and its flag. The leading spaces must
    // not stop the parse.
    const ReadOutcome price = readOneField("FixedDecimal", QByteArray("  12.50") + QByteArray(2, '\0'), {}, 8);
    ASSERT_FALSE(price.failed);
    EXPECT_EQ(price.cell(0, 0).number, 12.5);

    // A text that fills the field is ended by the zero null flag.
    const ReadOutcome full = readOneField("FixedDecimal", QByteArray("12345678") + '\0', {}, 8);
    EXPECT_EQ(full.cell(0, 0).number, 12345678.0);

    // The flag is looked at before the text: "abc" is no number, yet this field gives a missing
    // cell, while the same text with a zero flag below stops the run.
    const ReadOutcome missing = readOneField("FixedDecimal", QByteArray("abc") + QByteArray(5, '\0') + '\1', {}, 8);
    EXPECT_TRUE(missing.cell(0, 0).isMissing());

    const ReadOutcome bad = readOneField("FixedDecimal", QByteArray("abc") + QByteArray(6, '\0'), {}, 8);
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.runStatus, 5);
    EXPECT_EQ(bad.rowCount(), 0);
    EXPECT_EQ(bad.lastMessage(), QStringLiteral("Error: invalid number (abc) at line 0, column 0"));

    // A text holding a placeholder is shown as it is.
    const ReadOutcome placeholder = readOneField("FixedDecimal", QByteArray("%2%3") + QByteArray(5, '\0'), {}, 8);
    // Filling the message by chained arg() calls would replace the %2 or %3 that came with the
    // value, so the text must come through untouched.
    EXPECT_EQ(placeholder.lastMessage(), QStringLiteral("Error: invalid number (%2%3) at line 0, column 0"));
}
