// The record layout alone: one row of the type table per type, and the walk over
// the columns with its failures.

#include "actions/readalteryx/decoders.h"
#include "actions/readalteryx/columndecoding.h"

#include <gtest/gtest.h>

namespace
{
// Checks buildDecodingLayout directly, on column descriptions made in memory, without reading a
// file. The function turns descriptions into offsets, null flag positions, host types, cell
// placements and decoders, and returns true when it fails. layoutOf wraps the calls that must
// succeed and returns the layout; failureOf wraps those that must fail and returns the message. A
// last test holds the type table against the enumeration it is looked up by.
YxdbColumnDescription column(const char* type, const char* size = "", const char* name = "c")
{
    return {QString::fromLatin1(name), QString::fromLatin1(type), QString::fromLatin1(size)};
}

// The layout expected for one type when its column stands first in the record, at offset 0.
struct TypeCase
{
    const char* type;
    const char* size;
    // Bytes taken in the fixed part, null flag included: an Int32 takes 4 + 1 = 5.
    qint32 width;
    // Where the null flag byte lies, straight after the value; -1 for the types that have no such
    // byte.
    qint32 nullFlag;
    // Whether the column gives the record a variable part. The Byte added after it never does, so
    // the layout's hasVarPart shows this column alone.
    bool variable;
    MetaTypeColumn host;
    CellPlacement cell;
    FieldDecoder decoder;
    FixedNumber fixed;
};

// Layouts of one column followed by a Byte: the Byte's offset is the width.
DecodingLayout layoutOf(const QVector<YxdbColumnDescription>& columns, const DecoderSettings& settings = DecoderSettings())
{
    DecodingLayout layout;
    QString message;
    // The file name serves only the messages. On failure the message is printed, and the test goes
    // on with whatever was laid out.
    EXPECT_FALSE(buildDecodingLayout(columns, settings, QStringLiteral("f.yxdb"), &layout, &message)) << message.toStdString();
    return layout;
}

// The caller passes the layout in, so that it can also see which columns were laid out before the
// failure.
QString failureOf(const QVector<YxdbColumnDescription>& columns, DecodingLayout* layout)
{
    QString message;
    EXPECT_TRUE(buildDecodingLayout(columns, DecoderSettings(), QStringLiteral("f.yxdb"), layout, &message));
    return message;
}
} // namespace

TEST(RecordLayout, EveryTypeHasItsWidthNullFlagHostTypeAndDecoder)
{
    const CellPlacement slot = CellPlacement::ValueSlot, each = CellPlacement::PerRecord;
    // Sizes count characters: String 10 takes 10 bytes and a flag, 11 in all, while WString 10
    // takes 20 bytes and a flag, 21 in all. The variable types take 4 bytes in the fixed part
    // whatever their length. Bool is the one type with a FixedNumber whose cell is not a value
    // slot, and FixedDecimal the one value slot without a FixedNumber.
    const TypeCase cases[] = {
        {"Bool", "", 1, -1, false, MetaTypeKey, each, decodeBool, FixedNumber::Bool},
        {"Byte", "", 2, 1, false, MetaTypeKey, slot, decodeByte, FixedNumber::Byte},
        {"Int16", "", 3, 2, false, MetaTypeFloat, slot, decodeInt16AsFloat, FixedNumber::Int16AsFloat},
        {"Int32", "", 5, 4, false, MetaTypeFloat, slot, decodeInt32AsFloat, FixedNumber::Int32AsFloat},
        {"Int64", "", 9, 8, false, MetaTypeFloat, slot, decodeInt64AsFloat, FixedNumber::Int64AsFloat},
        {"Float", "", 5, 4, false, MetaTypeFloat, slot, decodeFloat, FixedNumber::Float},
        {"Double", "", 9, 8, false, MetaTypeFloat, slot, decodeDouble, FixedNumber::Double},
        {"FixedDecimal", "8", 9, 8, false, MetaTypeFloat, slot, decodeFixedDecimal, FixedNumber::None},
        {"String", "10", 11, 10, false, MetaTypeString, each, decodeUtf8Text, FixedNumber::None},
        {"WString", "10", 21, 20, false, MetaTypeString, each, decodeWideText, FixedNumber::None},
        {"Date", "", 11, 10, false, MetaTypeString, each, decodeLatin1Text, FixedNumber::None},
        {"Time", "", 9, 8, false, MetaTypeString, each, decodeLatin1Text, FixedNumber::None},
        {"DateTime", "", 20, 19, false, MetaTypeString, each, decodeLatin1Text, FixedNumber::None},
        {"V_String", "", 4, -1, true, MetaTypeString, each, decodeVarUtf8Text, FixedNumber::None},
        {"V_WString", "", 4, -1, true, MetaTypeString, each, decodeVarWideText, FixedNumber::None},
        {"Blob", "", 4, -1, true, MetaTypeString, CellPlacement::MissingString, skipBlob, FixedNumber::None},
        {"SpatialObj", "", 4, -1, true, MetaTypeString, CellPlacement::MissingString, skipBlob, FixedNumber::None},
    };
    for (const TypeCase& c : cases)
    {
        const DecodingLayout layout = layoutOf({column(c.type, c.size), column("Byte")});
        // Stops here on a wrong count, since both columns are indexed below.
        ASSERT_EQ(layout.columns.size(), 2) << c.type;
        const ColumnLayout& first = layout.columns[0];
        EXPECT_EQ(layout.columns[1].offset, c.width) << c.type;
        // The trailing Byte adds its value and its flag, 2 bytes: 5 + 2 = 7 for an Int32.
        EXPECT_EQ(layout.fixedSize, c.width + 2) << c.type;
        EXPECT_EQ(first.nullFlagOffset, c.nullFlag) << c.type;
        EXPECT_EQ(layout.hasVarPart, c.variable) << c.type;
        EXPECT_EQ(first.hostType, c.host) << c.type;
        EXPECT_EQ(first.cell, c.cell) << c.type;
        EXPECT_EQ(first.decoder, c.decoder) << c.type;
        EXPECT_EQ(first.fixed, c.fixed) << c.type;
    }
}

TEST(RecordLayout, SettingsChooseKeysEncodingAndBlobs)
{
    DecoderSettings settings;
    // Turns on everything that differs from the table above: integers as keys, and blobs as text
    // instead of missing.
    settings.int16ToKey = settings.int32ToKey = settings.int64ToKey = settings.doBlob = true;
    settings.encoding = 2;
    const DecodingLayout layout = layoutOf({column("Int16"), column("Int32"), column("Int64"), column("String", "4"),
                                          column("V_String"), column("Blob"), column("SpatialObj"), column("Date")},
                                         settings);
    // In column order. Encoding 2 moves String and V_String from the UTF-8 decoders to the Latin-1
    // ones; Date has the Latin-1 decoder under either setting.
    const FieldDecoder expected[] = {decodeInt16AsKey, decodeInt32AsKey,    decodeInt64AsKey, decodeLatin1Text,
                                     decodeVarLatin1Text, decodeBlobHex, decodeBlobHex,    decodeLatin1Text};
    // Only for the three integer columns, which come first; the loop uses i < 3 to tell them from
    // the text columns.
    const FixedNumber fixed[] = {FixedNumber::Int16AsKey, FixedNumber::Int32AsKey, FixedNumber::Int64AsKey};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(layout.columns[i].decoder, expected[i]) << i;
        EXPECT_EQ(layout.columns[i].hostType, i < 3 ? MetaTypeKey : MetaTypeString) << i;
        EXPECT_EQ(layout.columns[i].cell, i < 3 ? CellPlacement::ValueSlot : CellPlacement::PerRecord) << i;
        if (i < 3)
        {
            EXPECT_EQ(layout.columns[i].fixed, fixed[i]);
        }
    }
}

TEST(RecordLayout, TheDetectedEncodingServesBothEightBitTextTypes)
{
    DecoderSettings settings;
    settings.detectEncoding = true;
    // Set together with detectEncoding to show that detection wins over a chosen encoding. Date
    // and WString keep their own decoders.
    settings.encoding = 1;
    const DecodingLayout layout = layoutOf({column("String", "4"), column("V_String"), column("Date"), column("WString", "2")}, settings);
    EXPECT_EQ(layout.columns[0].decoder, decodeDetectedText);
    EXPECT_EQ(layout.columns[1].decoder, decodeVarDetectedText);
    EXPECT_EQ(layout.columns[2].decoder, decodeLatin1Text);
    EXPECT_EQ(layout.columns[3].decoder, decodeWideText);
}

TEST(RecordLayout, OffsetsAreTheSumsOfTheWidthsBefore)
{
    // Int32 takes 5 bytes, so b starts at 5; String 10 takes 11, so c starts at 16; Double takes
    // 9, which makes 25.
    const DecodingLayout layout = layoutOf({column("Int32", "", "a"), column("String", "10", "b"), column("Double", "", "c")});
    EXPECT_EQ(layout.columns[0].offset, 0);
    EXPECT_EQ(layout.columns[1].offset, 5);
    EXPECT_EQ(layout.columns[2].offset, 16);
    EXPECT_EQ(layout.fixedSize, 25);
    EXPECT_FALSE(layout.hasVarPart);
    EXPECT_EQ(layout.columns[1].name, QStringLiteral("b"));
    // No columns at all is a valid layout, not a failure.
    EXPECT_TRUE(layoutOf({}).columns.isEmpty());
}

TEST(RecordLayout, FailuresNameTheColumnAndKeepTheColumnsBefore)
{
    struct Case
    {
        QVector<YxdbColumnDescription> columns;
        QString message;
        // How many columns stay in the layout: those before the one that failed.
        int kept;
    };
    // The first case is refused for its size although Text is not among the types tested above.
    // Zero and negative sizes are refused like an absent one. In the last case both columns take
    // 2000000001 bytes: the first still fits a signed 32-bit number, but the sum of 4000000002
    // does not, so column b is named and a is kept.
    const Case cases[] = {
        {{column("Byte"), column("Text", "12a", "x")}, QStringLiteral("Could not read size for column 'x'"), 1},
        {{column("Byte"), column("Number", "", "x")}, QStringLiteral("Unrecognized type 'Number'for column 'x'"), 1},
        {{column("String", "", "s")}, QStringLiteral("Could not read size for column 's'"), 0},
        {{column("WString", "0", "s")}, QStringLiteral("Could not read size for column 's'"), 0},
        {{column("FixedDecimal", "-1", "s")}, QStringLiteral("Could not read size for column 's'"), 0},
        {{column("String", "2000000000", "a"), column("WString", "1000000000", "b")},
         QStringLiteral("Records of file 'f.yxdb' are too wide at column 'b'"), 1},
    };
    for (const Case& c : cases)
    {
        // New for every case, so that columns kept by an earlier failure are not counted.
        DecodingLayout layout;
        EXPECT_EQ(failureOf(c.columns, &layout), c.message);
        EXPECT_EQ(layout.columns.size(), c.kept) << c.message.toStdString();
    }
}

TEST(RecordLayout, TheTableHasARowForEveryKnownType)
{
    // Needs UnrecognizedType to be the last enumerator and the codes before it to run from 0
    // without gaps. A type added before it is then checked without a change here.
    for (int code = 0; code < int(YxdbFieldType::UnrecognizedType); ++code)
    {
        // Ends the test before the next line would read through a null row.
        ASSERT_NE(fieldTypeRow(YxdbFieldType(code)), nullptr) << code;
        // Catches a table whose rows stand in another order than the enumerators.
        EXPECT_EQ(int(fieldTypeRow(YxdbFieldType(code))->type), code);
    }
    EXPECT_EQ(fieldTypeRow(YxdbFieldType::UnrecognizedType), nullptr);
}
