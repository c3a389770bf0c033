// Hand-made e2 files from the test writer: the cases no sample shows well, and
// every damaged case with its message.
#include "e2read.h"
#include "yxdb/e2layout.h"
#include "yxdbwriter/e2writer.h"

#include <QBuffer>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace E2Writer;
namespace V = E2Writer::Values;

namespace
{
// Compared as compact text, so that a failure prints both sides readably.
std::string json(const QJsonArray& records)
{
    return QJsonDocument(records).toJson(QJsonDocument::Compact).toStdString();
}

std::string text(const QString& s)
{
    return s.toStdString();
}

// A file of one column per entry of types, each record a list of values.
QByteArray file(const QVector<Column>& columns, const QVector<QVector<QByteArray>>& records, const Options& options = Options())
{
    // The values of a record are joined with nothing between them: a reader finds where one ends
    // from its tag alone, so a value of the wrong width shifts those after it.
    QVector<QByteArray> joined;
    for (const QVector<QByteArray>& values : records)
    {
        QByteArray record;
        for (const QByteArray& value : values)
            record += value;
        joined.append(record);
    }
    return fileBytes(columns, joined, options);
}

TEST(E2HandMade, EachTagAtItsWidthsBounds)
{
    const QVector<Column> columns{{"y", "Byte"}, {"s", "Int16"}, {"i", "Int32"}, {"l", "Int64"}, {"t", "V_WString", 100000}};
    // The short text form has its length in the low seven bits of the tag, as 0x85 opens five
    // bytes, so 127 is its longest and 128 needs another form. This one, the most that 16 bits
    // count, goes through longText.
    const QByteArray longest(65535, 'w');
    const QByteArray bytes = file(columns, {
        {V::zero(), V::zero(), V::zero(), V::zero(), V::text("")},
        {V::integer(1), V::integer(255), V::integer(256), V::integer(65535 / 2), V::text(QByteArray(127, 'a'))},
        {V::integer(255), V::integer(32767), V::integer(0x7FFFFFFF), V::integer(0x7FFFFFFF), V::text(QByteArray(128, 'b'))},
        {V::integerOfWidth(5, 1), V::integerOfWidth(5, 2), V::integerOfWidth(5, 4), V::integerOfWidth(70000, 4), V::longText(longest)},
    });
    const E2ReadResult r = readE2(bytes);
    ASSERT_TRUE(r.message.isEmpty()) << text(r.message);
    ASSERT_EQ(r.records.size(), 4);
    const QString a127(127, 'a'), b128(128, 'b');
    // The last record stores 5 in one, two and four bytes and reads as 5 each time: the width
    // comes from the tag, not from the value or the column's type.
    EXPECT_EQ(json(r.records), json(QJsonArray{QJsonArray{0, 0, 0, 0, ""}, QJsonArray{1, 255, 256, 32767, a127},
                                               QJsonArray{255, 32767, 2147483647, 2147483647, b128},
                                               QJsonArray{5, 5, 5, 70000, QString::fromLatin1(longest)}}));
}

TEST(E2HandMade, OtherTypesAtTheirBounds)
{
    // The two decimals differ in scale, 2 and 0, so that one is read with a point and the other
    // without.
    const QVector<Column> columns{{"f", "Float"},    {"d", "Double"},         {"dt", "Date"},  {"ts", "DateTime"},
                                  {"b", "Bool"},     {"m", "FixedDecimal", 19, 2}, {"z", "FixedDecimal", 10, 0},
                                  {"g", "SpatialObj"}, {"s", "String", 16}};
    const QByteArray point = QByteArray::fromHex("0100000000000000000000000000f03f");
    const E2ReadResult r = readE2(file(columns, {
        {V::singleFloat(-1.5f), V::zero(), V::date(0), V::dateTime(0, 0), V::boolean(false), V::decimal("0.00", 2),
         V::decimal("0", 0), V::spatial(point), V::text("\xc3\xa9t\xc3\xa9")},
        {V::singleFloat(3.4028235e38f), V::doubleValue(-2.5e-300), V::date(0xFFFFFF), V::dateTime(45000, 8639999),
         V::boolean(true), V::decimal("-12.50", 2), V::decimal("244", 0), V::spatial(QByteArray()), V::text("")},
        {V::singleFloat(0), V::doubleValue(1.0), V::date(45000), V::dateTime(45000, 4530000), V::boolean(false),
         V::decimal("0.05", 2), V::decimal("-7", 0), V::spatial(point), V::text("x")},
    }));
    ASSERT_TRUE(r.message.isEmpty()) << text(r.message);
    // Day 45000 is 2023-03-15. Its time of 4530000 hundredths is 45300 seconds, 12:35:00, while
    // 8639999, the last hundredth of a day, reads as 23:59:59 with the fraction dropped. Day
    // 0xFFFFFF falls in the year 47834: the reader spells it, although the classic form refuses
    // days past 9999-12-31. An empty spatial value and an empty text read as "", not as null.
    EXPECT_EQ(json(r.records),
              json(QJsonArray{
                  QJsonArray{-1.5, 0, "1899-12-30", "1899-12-30 00:00:00", false, "0.00", "0", QString::fromLatin1(point.toHex()),
                             QString::fromUtf8("\xc3\xa9t\xc3\xa9")},
                  QJsonArray{double(3.4028235e38f), -2.5e-300, "47834-06-14", "2023-03-15 23:59:59", true, "-12.50", "244", "", ""},
                  QJsonArray{0, 1, "2023-03-15", "2023-03-15 12:35:00", false, "0.05", "-7", QString::fromLatin1(point.toHex()), "x"}}));
}

TEST(E2HandMade, NullsOfEveryTypeTheRulePredicts)
{
    using namespace E2Layout;
    // Bool is left out, as the reader refuses tag 0x54 for it (see BoolNull below). The four text
    // types share one null tag.
    const QVector<std::pair<const char*, quint8>> types{
        {"Byte", nullByte},           {"Int16", nullInt16},   {"Int32", nullInt32},     {"Int64", nullInt64},
        {"Float", nullFloat},         {"Double", nullDouble}, {"Date", nullDate},       {"DateTime", nullDateTime},
        {"FixedDecimal", nullDecimal}, {"SpatialObj", nullSpatial}, {"Blob", nullBlob}, {"String", nullText},
        {"WString", nullText},        {"V_String", nullText}, {"V_WString", nullText}};
    QVector<Column> columns;
    QVector<QByteArray> values;
    QJsonArray nulls;
    for (const auto& type : types)
    {
        // Size 10 and scale 2 are given to every column, whether or not its type uses them; a null
        // has to read the same either way.
        columns.append({QString::fromLatin1(type.first), QString::fromLatin1(type.first), 10, 2});
        values.append(V::null(type.second));
        nulls.append(QJsonValue::Null);
    }
    const E2ReadResult r = readE2(file(columns, {values}));
    ASSERT_TRUE(r.message.isEmpty()) << text(r.message);
    EXPECT_EQ(json(r.records), json(QJsonArray{nulls}));
}

TEST(E2HandMade, BlobBlocksBeforeTheirRecordBlockHoldTextShapesAndBlobs)
{
    const QVector<Column> columns{{"t", "V_WString", 100000}, {"g", "SpatialObj"}, {"b", "Blob"}};
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    FileWriter writer(&out, columns);
    // Three bytes repeated 20000 times: 60000 bytes of UTF-8 that read as 20000 characters, so a
    // mix-up of bytes and characters would show.
    const QByteArray longText = QByteArray("\xe2\x82\xac").repeated(20000);
    const QByteArray shape = QByteArray::fromHex("05000000") + QByteArray(70000, '\x11');
    const QByteArray blob = QByteArray(100000, '\0') + "end";
    // Refers to no blob block, so it is added without the mark that the next record carries.
    writer.addRecord(V::text("first") + V::null(0x43) + V::null(0x52));
    // addBlobBlock returns the block's offset in the file, which is what the record stores in
    // place of the value. The blob blocks have to be added before the record that names them,
    // since a reader looks for them ahead of its record block.
    const qint64 t = writer.addBlobBlock(longText);
    const qint64 g = writer.addBlobBlock(shape);
    const qint64 b = writer.addBlobBlock(blob);
    // The final true marks the record as referring to blob blocks. Mark and values have to agree:
    // a marked record without such a value is refused (see BlobFlagWithoutABlobValue).
    writer.addRecord(V::inBlobBlock(0x11, t) + V::inBlobBlock(0x13, g) + V::inBlobBlock(0x12, b), true);
    // Ends the record block, so that the next record, which names the same offset t, falls in a
    // block of its own.
    writer.cutBlock();
    // A later record block does not see the blob blocks of the one before.
    writer.addRecord(V::inBlobBlock(0x11, t) + V::null(0x43) + V::null(0x52), true);
    ASSERT_TRUE(writer.finish());
    const E2ReadResult r = readE2(out.data());
    // The third record fails, yet the two before it are kept, so records and a message come back
    // together.
    ASSERT_EQ(r.records.size(), 2) << text(r.message);
    // Shapes come back as hex and blobs as base64; the blob's leading zero bytes must survive
    // that.
    EXPECT_EQ(json(r.records), json(QJsonArray{QJsonArray{"first", QJsonValue::Null, QJsonValue::Null},
                                               QJsonArray{QString::fromUtf8(longText), QString::fromLatin1(shape.toHex()),
                                                          QString::fromLatin1(blob.toBase64())}}));
    EXPECT_EQ(text(r.message), "File 'test.yxdb', record 3, column 't': it refers to a blob block at byte " +
                                   std::to_string(t) +
                                   ", and there is none there before its record block (byte found: 0x11 at byte 0 of the record)");
}

TEST(E2HandMade, ThreeRecordBlocksAndSpatialBlocksPassedBy)
{
    const QVector<Column> columns{{"n", "Int32"}, {"g", "SpatialObj"}};
    Options options;
    // Small enough that the 250 records spread over several blocks, so reading has to carry on
    // from one to the next.
    options.blockSize = 1000;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    FileWriter writer(&out, columns, options);
    QJsonArray expected;
    for (int i = 0; i < 250; ++i)
    {
        writer.addRecord(V::integer(quint64(i)) + V::null(0x43));
        expected.append(QJsonArray{i, QJsonValue::Null});
        // One spatial block is added after the 101st record and another, below, after the last.
        // Neither holds records, so the reader must step over them without ending early or
        // miscounting.
        if (i == 100)
            writer.addSpatialBlock(3, QByteArray::fromHex("0000") + QByteArray(50, 'x'));
    }
    writer.addSpatialBlock(4, QByteArray(30, 'y'));
    ASSERT_TRUE(writer.finish());
    const E2ReadResult r = readE2(out.data());
    EXPECT_TRUE(r.message.isEmpty()) << text(r.message);
    EXPECT_GE(r.description.blocks.size(), 3);
    EXPECT_EQ(r.description.recordCount, 250);
    EXPECT_EQ(json(r.records), json(expected));
}

TEST(E2HandMade, ZeroRecords)
{
    const E2ReadResult r = readE2(file({{"n", "Int32"}, {"s", "V_String", 10}}, {}));
    // No records is not a failure: the file opens, gives its columns and leaves the message empty.
    ASSERT_TRUE(r.opened) << text(r.message);
    EXPECT_TRUE(r.message.isEmpty()) << text(r.message);
    EXPECT_EQ(r.description.recordCount, 0);
    EXPECT_EQ(r.description.columns.size(), 2);
    EXPECT_EQ(r.records.size(), 0);
}

TEST(E2HandMade, MetadataIsGivenAsStoredAndAsTheClassicColumns)
{
    const E2ReadResult r = readE2(file({{QString::fromUtf8("caf\xc3\xa9 & co"), "V_String", 10}, {"d", "FixedDecimal", 19, 4}}, {}));
    ASSERT_TRUE(r.opened) << text(r.message);
    // The stored metadata is compared with what the writer makes of the same columns. The name
    // with an accent and an ampersand must then come back in the classic columns exactly as given.
    EXPECT_EQ(r.description.metadata, metadata({{QString::fromUtf8("caf\xc3\xa9 & co"), "V_String", 10}, {"d", "FixedDecimal", 19, 4}}));
    ASSERT_EQ(r.description.description.columns.size(), 2);
    EXPECT_EQ(text(r.description.description.columns.at(0).name), "caf\xc3\xa9 & co");
    EXPECT_EQ(text(r.description.description.columns.at(1).type), "FixedDecimal");
    EXPECT_EQ(text(r.description.description.columns.at(1).size), "19");
    // The classic column has its size as text, "19"; the scale is checked as a number on the e2
    // column.
    EXPECT_EQ(r.description.columns.at(1).decimalScale, 4);
    EXPECT_TRUE(r.description.description.header.compressed);
}

// A damaged case: the file, the records delivered before the failure, the message.
struct Damage
{
    // Also the test's name, so it has to be unique and made of letters, digits or underscores.
    const char* name;
    // A function, so that the file is built when its case runs and not while the table is set up.
    std::function<QByteArray()> make;
    // Damage may be met late: a bad block count delivers 0 records, but a spatial index that is
    // absent is noticed after record 1.
    int delivered;
    std::string message; // after "File 'test.yxdb'"
};

// The first record is good and holds an Int32 and a text, so any other columns passed must begin
// by taking those two. The failure then belongs to record 2, with one record delivered. Byte
// offsets in the messages count from the record's start: in InvalidUtf8 the integer takes bytes 0
// and 1, the text's tag byte 2 and "ab" bytes 3 and 4, which puts 0xc3 at byte 5.
QByteArray twoRecords(const QByteArray& second, const QVector<Column>& columns = {{"n", "Int32"}, {"s", "V_String", 10}})
{
    return fileBytes(columns, {V::integer(7) + V::text("ok"), second});
}

// The raw bytes land between two record blocks: the first block starts at byte 181 and takes 22
// bytes, so they are met at byte 203, after record 1 has been delivered.
QByteArray withBlockAfterFirst(const QByteArray& raw)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    FileWriter writer(&out, {{"n", "Int32"}});
    writer.addRecord(V::integer(1));
    writer.addRawBytes(raw);
    writer.addRecord(V::integer(2));
    writer.finish();
    return out.data();
}

// Works on its own copy and keeps the length, so the offsets elsewhere in the file still hold.
QByteArray patched(QByteArray bytes, qint64 at, char value)
{
    bytes[int(at)] = value;
    return bytes;
}

// A file of one Int32 record (value 1) in one block, with le bytes put at an
// offset from its index (negative: from its end).
QByteArray oneRecordPatched(const QVector<std::pair<qint64, QByteArray>>& patches)
{
    QByteArray bytes = fileBytes({{"n", "Int32"}}, {V::integer(1)});
    // Counted back from the end: 20 closing bytes, one index entry of 12 and the 9 bytes before
    // it. The file has 244 bytes, so the index is at 203. This holds for a single record block; a
    // second one would add another entry.
    const qint64 index = bytes.size() - 20 - 12 - 9;
    // Offset 17 is byte 220, the record count in the index entry, and -12 is byte 232, the total
    // count. A patch replaces as many bytes as it brings, so nothing moves.
    for (const auto& patch : patches)
        bytes.replace(int(patch.first < 0 ? bytes.size() + patch.first : index + patch.first), patch.second.size(), patch.second);
    return bytes;
}

// The offsets in the messages rest on the writer's exact output: with one Int32 column named n the
// first block is at byte 181, its codec byte at 186 and its Snappy stream from 187. A change to
// the writer's metadata or compression moves them. BlockCountDiffersFromItsIndexEntry patches the
// index entry and the total alike, so that those two agree and the block itself is what differs.
const Damage damages[] = {
    {"BlockCountDiffersFromItsIndexEntry",
     [] { return oneRecordPatched({{17, QByteArray("\x02\0\0\0", 4)}, {-12, QByteArray("\x02\0\0\0\0\0\0\0", 8)}}); }, 0,
     " is damaged before record 1: the record block at byte 181 holds 1 records, its index entry 2"},
    {"SpatialIndexNamedButAbsent", [] { return oneRecordPatched({{1, QByteArray("\xb5\0\0\0\0\0\0\0", 8)}}); }, 1,
     " is damaged after record 1: its index names a spatial index at byte 181, which is not there"},
    {"SnappyStreamThatDoesNotDecode", [] { QByteArray b = fileBytes({{"n", "Int32"}}, {V::integer(1)}); b[187] = '\x7f'; return b; }, 0,
     " is damaged before record 1: the block at byte 181 holds a Snappy stream that does not decode"},

    {"UnknownTag", [] { return twoRecords(QByteArray("\x02", 1) + V::text("x")); }, 1,
     ", record 2, column 'n': tag 0x02 is not one the e2 layout is known to hold for a Int32 column (byte found: 0x02 at byte 0 of the record)"},
    {"BoolNull", [] { return fileBytes({{"b", "Bool"}}, {V::boolean(true), V::null(0x54)}); }, 1,
     ", record 2, column 'b': tag 0x54 is not one the e2 layout is known to hold for a Bool column (byte found: 0x54 at byte 0 of the record)"},
    {"EightByteInteger", [] { return fileBytes({{"l", "Int64"}}, {QByteArray("\x0a", 1) + QByteArray(8, '\1')}); }, 0,
     ", record 1, column 'l': tag 0x0a is not one the e2 layout is known to hold for a Int64 column (byte found: 0x0a at byte 0 of the record)"},
    {"TopBitOfAnInteger", [] { return fileBytes({{"s", "Int16"}}, {V::integerOfWidth(0x8000, 2)}); }, 0,
     ", record 1, column 's': its 2-byte integer has the top bit set; how the layout stores such values is not known (byte found: 0x08 at byte 0 of the record)"},
    {"UnknownBlockType", [] { return withBlockAfterFirst(QByteArray("\x05\x01\x00\x00\x00\x0a", 6)); }, 1,
     " is damaged before record 2: the block at byte 203 has type 0x05, which the e2 layout is not known to hold"},
    {"UnknownCodecByte", [] { Options o; o.codec = 0x0B; return fileBytes({{"n", "Int32"}}, {V::integer(1)}, o); }, 0,
     " is damaged before record 1: the block at byte 181 has codec byte 0x0b (at byte 186), which the e2 layout is not known to hold"},
    {"HeaderByte", [] { return patched(twoRecords(V::integer(1) + V::text("")), 66, '\x45'); }, 0,
     ": header byte 66 is 0x45, not the e2 layout's 0x44"},
    {"BlobOffsetWithNoBlobBlock", [] { return fileBytes({{"t", "V_String", 10}}, {V::inBlobBlock(0x11, 100)}); }, 0,
     ", record 1, column 't': it refers to a blob block at byte 100, and there is none there before its record block (byte found: 0x11 at byte 0 of the record)"},
    {"DecimalScaleMismatch", [] { return fileBytes({{"m", "FixedDecimal", 19, 2}}, {V::decimal("1.50", 2), V::decimal("1.500", 3)}); }, 1,
     ", record 2, column 'm': its scale byte 0x03 gives scale 3, the column's is 2 (byte found: 0x04 at byte 0 of the record)"},
    {"InvalidUtf8", [] { return twoRecords(V::integer(1) + V::text("ab\xc3\x28")); }, 1,
     ", record 2, column 's': its text is not UTF-8 (byte found: 0xc3 at byte 5 of the record)"},
    {"IndexListingAMissingBlock", [] { Options o; o.listMissingBlock = true; return fileBytes({{"n", "Int32"}}, {V::integer(1)}, o); }, 0,
     " is damaged: its index lists record block 2 at byte 203, which is not a block in file order before the index at byte 203"},
    {"RecordLengthPastItsBlock", [] {
         QBuffer out;
         out.open(QIODevice::WriteOnly);
         FileWriter writer(&out, {{"n", "Int32"}});
         writer.addRecord(V::integer(1));
         // States a length of 50 with just the integer's bytes behind it. The length has to be
         // checked against the block's end before the values are read.
         writer.addRawRecord(50, V::integer(2));
         writer.finish();
         return out.data();
     }, 1, ", record 2: its length of 50 bytes runs past the end of its record block at byte 181"},
    {"BytesAfterTheLastValue", [] { return twoRecords(V::integer(1) + V::text("a") + "z"); }, 1,
     ", record 2: 1 bytes follow its last value (byte found: 0x7a at byte 4 of the record)"},
    {"RecordEndsInsideAValue", [] { return twoRecords(V::integer(1) + QByteArray("\x85" "ab", 3)); }, 1,
     ", record 2, column 's': the record ends inside the value that tag 0x85 at byte 2 opens (no byte found: the record ends at byte 5)"},
    {"RecordEndsBeforeAValue", [] { return twoRecords(V::integer(1)); }, 1,
     ", record 2, column 's': the record ends before this column's value (no byte found: the record ends at byte 2)"},
    {"BlobFlagWithoutABlobValue", [] {
         QBuffer out;
         out.open(QIODevice::WriteOnly);
         FileWriter writer(&out, {{"n", "Int32"}});
         // Marked as referring to a blob block while its one value is a plain integer. No record
         // is delivered, so the check comes before the record is handed out.
         writer.addRecord(V::integer(1), true);
         writer.finish();
         return out.data();
     }, 0, ", record 1: it is marked as referring to a blob block, and its values do not"},
    {"TimeOfDayPastItsEnd", [] { return fileBytes({{"ts", "DateTime"}}, {V::dateTime(1, 8640000)}); }, 0,
     ", record 1, column 'ts': its time of 8640000 hundredths of a second is past the day's end (byte found: 0x0e at byte 0 of the record)"},
    {"DecimalNibbleNoDigit", [] { return fileBytes({{"m", "FixedDecimal", 19, 0}}, {QByteArray::fromHex("040000a0")}); }, 0,
     ", record 1, column 'm': its packed digits hold a nibble that is no decimal digit (byte found: 0xa0 at byte 3 of the record)"},
    {"TypeNotInTheLayout", [] { return fileBytes({{"x", "Number"}}, {}); }, 0,
     ": column 'x' has type 'Number', which the e2 layout is not known to hold"},
    {"NoIndexMark", [] { QByteArray b = fileBytes({{"n", "Int32"}}, {V::integer(1)}); b.chop(1); return b + "3"; }, 0,
     " is damaged: it does not end with the index mark \"YXE2\" (byte 240 is 0x59)"},
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as Damage.
// Failures then show the case's name instead of the struct's raw bytes.
void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

class E2Damage : public ::testing::TestWithParam<Damage>
{
};

TEST_P(E2Damage, RefusedWithTheFileRecordColumnAndByteAfterTheRecordsBefore)
{
    // No name is passed, so the messages carry readE2's default, test.yxdb.
    const E2ReadResult r = readE2(GetParam().make());
    EXPECT_EQ(r.records.size(), GetParam().delivered);
    // The whole message is compared, not a part of it, so a change of wording or of an offset
    // fails here too.
    EXPECT_EQ(text(r.message), "File 'test.yxdb'" + GetParam().message);
}

// The names in the table have no hyphens, so they serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(E2, E2Damage, ::testing::ValuesIn(damages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });
} // namespace
