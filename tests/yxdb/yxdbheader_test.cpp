// The header and metadata reader alone, on bytes in memory.

#include "yxdb/yxdbformat.h"
#include "yxdb/yxdbheader.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// Reads the description from bytes; the message is empty on success.
QString describe(const QByteArray& bytes, YxdbDescription* description, qint64* position = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString message;
    const bool failed = readYxdbDescription(buffer, QStringLiteral("f.yxdb"), description, &message);
    // The returned flag and the message must agree: true comes with a text, false with none. Every
    // test that goes through here checks this, so callers need to compare the message alone.
    EXPECT_EQ(failed, !message.isEmpty());
    // Where the reader left the buffer, which is where the blocks would be read from next.
    if (position)
        *position = buffer.pos();
    return message;
}

QByteArray headerWith(qint32 units, qint64 count, quint32 compression)
{
    // Filler other than zero: a field read at a wrong offset picks up 0x55 bytes instead of a
    // plausible 0.
    QByteArray header(YxdbFormat::headerSize, '\x55');
    // Each replacement is as long as what it replaces, so the header keeps its size. The cast to
    // unsigned keeps the bits of a negative value: -7 is stored as 0xFFFFFFF9.
    header.replace(YxdbFormat::metadataUnitsAt, 4, le32(quint32(units)));
    header.replace(YxdbFormat::recordCountAt, 8, le64(quint64(count)));
    header.replace(YxdbFormat::compressionAt, 4, le32(compression));
    return header;
}

QByteArray utf16(const QString& text)
{
    // The size counts UTF-16 units without the terminator, two bytes each, so half the size of the
    // result is the unit count a header needs. The bytes are copied, in the machine's own byte
    // order.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), 2 * text.size());
}
} // namespace

TEST(YxdbHeader, ReadsItsThreeFieldsAtTheirOffsets)
{
    // The count needs 33 bits: a reader that took only the low four bytes would return 0x23456789.
    // Parsing alone accepts the negative length; it is readYxdbDescription that refuses it.
    const YxdbHeader h = parseYxdbHeader(headerWith(-7, 0x123456789LL, 2).constData());
    EXPECT_EQ(h.metadataUnits, -7);
    EXPECT_EQ(h.recordCount, 0x123456789LL);
    EXPECT_TRUE(h.compressed);
    EXPECT_FALSE(parseYxdbHeader(headerWith(0, 0, 0).constData()).compressed);
}

TEST(YxdbHeader, DescribesTheColumnsAndStopsAtTheFirstBlock)
{
    const Layout layout(QVector<Column>{{QStringLiteral("a"), QStringLiteral("Int32")},
                                        {QStringLiteral("b"), QStringLiteral("String"), 10},
                                        {QString(), QStringLiteral("Double")}});
    const QByteArray file = fileBytes(layout, {Record(layout)});
    YxdbDescription d;
    qint64 position = 0;
    ASSERT_EQ(describe(file, &d, &position), QString());
    EXPECT_EQ(d.header.recordCount, 1);
    EXPECT_TRUE(d.header.compressed);
    // Asserted, not expected, because the lines below index into the columns.
    ASSERT_EQ(d.columns.size(), 3);
    EXPECT_EQ(d.columns[1].name, QStringLiteral("b"));
    EXPECT_EQ(d.columns[1].type, QStringLiteral("String"));
    EXPECT_EQ(d.columns[1].size, QStringLiteral("10"));
    EXPECT_EQ(d.columns[2].size, QString());
    // Metadata is counted in two-byte units; widening before the multiplication keeps a large
    // count from overflowing.
    EXPECT_EQ(position, YxdbFormat::headerSize + 2 * qint64(d.header.metadataUnits));
}

TEST(YxdbHeader, RecordInfoAtTheDocumentOrOneLevelBelow)
{
    // G has neither a name nor a type, yet counts as a column: two are expected.
    for (const char* text : {"<RecordInfo><F name='x' type='Byte'/><G/></RecordInfo>",
                             "<Meta><RecordInfo><F name='x' type='Byte'/><G/></RecordInfo></Meta>"})
    {
        const QByteArray metadata = utf16(QString::fromLatin1(text));
        YxdbDescription d;
        ASSERT_EQ(describe(headerWith(metadata.size() / 2, 0, 1) + metadata, &d), QString()) << text;
        ASSERT_EQ(d.columns.size(), 2);
        EXPECT_EQ(d.columns[0].type, QStringLiteral("Byte"));
    }
}

TEST(YxdbHeader, EveryFailureHasItsMessage)
{
    // 13 units, or 26 bytes.
    const QByteArray good = utf16(QStringLiteral("<RecordInfo/>"));
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QString message;
    };
    // One unit too many asks for 28 bytes where 26 follow. 0x7FFFFFFF units are 4294967294 bytes,
    // past a signed 32-bit size, and have a message of their own. The last three lengths match
    // their texts, so reading succeeds and parsing fails.
    const Case cases[] = {
        {"511 bytes", QByteArray(511, '\0'), QStringLiteral("Cannot read header of file 'f.yxdb'")},
        {"negative count", headerWith(good.size() / 2, -1, 1) + good,
         QStringLiteral("Invalid record count (-1) in the header of file 'f.yxdb'")},
        {"negative length", headerWith(-1, 0, 1) + good, QStringLiteral("Cannot read metadata of file 'f.yxdb'")},
        {"length past the end", headerWith(good.size() / 2 + 1, 0, 1) + good,
         QStringLiteral("Cannot read metadata of file 'f.yxdb'")},
        {"length past 32 bits", headerWith(0x7FFFFFFF, 0, 1) + good,
         QStringLiteral("Metadata of file 'f.yxdb' is too large (2147483647 units)")},
        {"no RecordInfo", headerWith(4, 0, 1) + utf16(QStringLiteral("<a/>")),
         QStringLiteral("Could not parse metaInfos of file 'f.yxdb'")},
        {"lower case", headerWith(13, 0, 1) + utf16(QStringLiteral("<recordinfo/>")),
         QStringLiteral("Could not parse metaInfos of file 'f.yxdb'")},
        {"not XML", headerWith(3, 0, 1) + utf16(QStringLiteral("<<<")), QStringLiteral("Could not parse metaInfos of file 'f.yxdb'")},
    };
    for (const Case& c : cases)
    {
        YxdbDescription d;
        EXPECT_EQ(describe(c.bytes, &d), c.message) << c.label;
    }
}

TEST(YxdbHeader, ColumnsDivideIntoTextBinaryAndTheRest)
{
    QVector<YxdbColumnDescription> columns;
    for (const char* type : {"V_String", "V_WString", "String", "WString", "Date", "DateTime", "Time", "Blob",
                             "SpatialObj", "Int64", "Double", "Bool", "Nonsense"})
        columns.append({QStringLiteral("c"), QString::fromLatin1(type), QStringLiteral("8")});
    const YxdbColumnMix mix = columnMix(columns);
    // The seven include the two V_ types, which variableText counts again; text, binary and other
    // together make up the 13 columns.
    EXPECT_EQ(mix.text, 7);
    EXPECT_EQ(mix.variableText, 2);
    EXPECT_EQ(mix.binary, 2);
    // An unknown type name counts here too, beside Int64, Double and Bool.
    EXPECT_EQ(mix.other, 4);
    const YxdbColumnMix none = columnMix({});
    EXPECT_EQ(none.text + none.variableText + none.binary + none.other, 0);
}
