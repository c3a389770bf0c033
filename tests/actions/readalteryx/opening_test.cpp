// Opening a file: header, metadata, the column walk and every message it can give.

#include "readerharness.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// A header with M metadata units, the record count and the compression field.
QByteArray header(qint32 units, qint64 count, quint32 compression = 1)
{
    // Fields are little-endian: units at 80, record count at 104, compression at 112. The rest
    // stays zero, and files built on this header are expected to open, so the reader must not
    // depend on any other header field.
    QByteArray h(512, '\0');
    // The casts keep the bit pattern, so -1 units are written as 0xFFFFFFFF and the reader meets a
    // negative number.
    h.replace(80, 4, le32(quint32(units)));
    h.replace(104, 8, le64(quint64(count)));
    h.replace(112, 4, le32(compression));
    return h;
}

QByteArray utf16(const QString& text)
{
    // Copies the units in the host's byte order, which matches the file's only on a little-endian
    // machine. No terminating zero is added, so the length in units equals the text's size().
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), 2 * text.size());
}

// A file of that metadata text and the record stream as one stored block.
QByteArray fileWith(const QString& metadata, qint64 count, const QByteArray& stream = QByteArray())
{
    QByteArray file = header(metadata.size(), count) + utf16(metadata);
    // The top bit marks the block as stored, so the stream can be written as it is although the
    // header says compressed. An empty stream adds no block, not even a length word.
    if (!stream.isEmpty())
        file += le32(quint32(stream.size()) | 0x80000000u) + stream;
    return file;
}

QString fieldsXml(const QString& fields)
{
    return QStringLiteral("<RecordInfo>") + fields + QStringLiteral("</RecordInfo>");
}

struct OpeningFailure
{
    const char* label;
    QByteArray file;
    QString message; // %1: the file's path
};
} // namespace

TEST(Opening, EveryFailureHasItsMessageAndDeliversNoRow)
{
    const QString oneInt = fieldsXml(QStringLiteral("<Field name='a' type='Int32'/>"));
    // The cases follow the order of the checks. 1000 units need 2000 bytes where 100 follow.
    // RecordInfo counts only as the root or directly below it, and its case matters. In "size 12a"
    // the type is unknown as well, so the message shows that the size is read before the type.
    // "metadata only" opens correctly and fails when the promised record needs a block.
    const OpeningFailure failures[] = {
        {"511 bytes", QByteArray(511, '\0'), QStringLiteral("Cannot read header of file '%1'")},
        {"M past the end", header(1000, 1) + QByteArray(100, 'x'), QStringLiteral("Cannot read metadata of file '%1'")},
        {"negative M", header(-1, 1) + QByteArray(100, 'x'), QStringLiteral("Cannot read metadata of file '%1'")},
        {"no RecordInfo", fileWith(QStringLiteral("<Other><Field name='a' type='Int32'/></Other>"), 1),
         QStringLiteral("Could not parse metaInfos of file '%1'")},
        {"lower-case recordinfo",
         fileWith(QStringLiteral("<recordinfo><Field name='a' type='Int32'/></recordinfo>"), 1),
         QStringLiteral("Could not parse metaInfos of file '%1'")},
        {"RecordInfo two levels down",
         fileWith(QStringLiteral("<A><B><RecordInfo><Field name='a' type='Int32'/></RecordInfo></B></A>"), 1),
         QStringLiteral("Could not parse metaInfos of file '%1'")},
        {"not XML", fileWith(QStringLiteral("<RecordInfo><Field name='a'"), 1),
         QStringLiteral("Could not parse metaInfos of file '%1'")},
        {"size 12a", fileWith(fieldsXml(QStringLiteral("<F name='a' type='Int32'/><F name='b' type='Nope' size='12a'/>")), 1),
         QStringLiteral("Could not read size for column 'b'")},
        {"type Number", fileWith(fieldsXml(QStringLiteral("<F name='a' type='Int32'/><F name='b' type='Number'/>")), 1),
         QStringLiteral("Unrecognized type 'Number'for column 'b'")},
        {"no type", fileWith(fieldsXml(QStringLiteral("<F name='z'/>")), 1), QStringLiteral("Unrecognized type ''for column 'z'")},
        {"metadata only", fileWith(oneInt, 1), QStringLiteral("File '%1' is truncated(1)")},
    };
    for (const OpeningFailure& f : failures)
    {
        FixtureFiles files;
        const QString path = files.write(f.file);
        const ReadOutcome read = readYxdbFile(path);
        EXPECT_TRUE(read.failed) << f.label;
        EXPECT_EQ(read.runStatus, 5) << f.label;
        EXPECT_EQ(read.rowCount(), 0) << f.label;
        // Column messages carry no path. Calling arg() on a text without a placeholder makes Qt
        // print a warning, so it is called only where %1 occurs.
        EXPECT_EQ(read.lastMessage(), f.message.contains(QLatin1String("%1")) ? f.message.arg(path) : f.message) << f.label;
    }
}

TEST(Opening, MissingFileAndEmptyFileName)
{
    FixtureFiles files;
    // The path is only composed, nothing is written there, so opening must fail. An empty name is
    // a separate case with its own message, given without a path.
    const QString absent = files.path(QStringLiteral("absent.yxdb"));
    EXPECT_EQ(readYxdbFile(absent).lastMessage(), QStringLiteral("Could not open file '%1'").arg(absent));
    const ReadOutcome unnamed = readYxdbFile(QString());
    EXPECT_TRUE(unnamed.failed);
    EXPECT_EQ(unnamed.runStatus, 5);
    EXPECT_EQ(unnamed.lastMessage(), QStringLiteral("No YXDB File to read?"));
}

TEST(Opening, RelativeNamesAreExpandedFromTheGraphFolder)
{
    FixtureFiles files;
    const Layout layout(columnsOf({"a:Int32"}));
    files.write(fileBytes(layout, {Record(layout).setInteger(0, 3)}), QStringLiteral("rel.yxdb"));
    GlobalParameters parameters(files.path(QString()));
    std::unique_ptr<ActionItem> action =
        makeAction(QStringLiteral("ReadAlteryx"), {{QStringLiteral("fileName"), QStringLiteral("rel.yxdb")}}, &parameters);
    const RunOutcome run = runChain(&parameters, {action.get()});
    ASSERT_FALSE(run.result.failed) << run.result.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.table.rows.size(), 1);

    std::unique_ptr<ActionItem> cut =
        makeAction(QStringLiteral("ReadAlteryx"), {{QStringLiteral("fileName"), QStringLiteral("gone.yxdb")}}, &parameters);
    // The message has to show the expanded path, which proves that the name was resolved before
    // the file was opened. value(0) yields an empty string if the log is empty, so the test fails
    // instead of reading out of range.
    EXPECT_EQ(runChain(&parameters, {cut.get()}).result.log.value(0),
              QStringLiteral("Could not open file '%1'").arg(files.path(QStringLiteral("gone.yxdb"))));
}

TEST(Opening, OffsetsFollowTheWidths)
{
    // Int32, String of size 10 and Double: offsets 0, 5 and 16, 25 bytes a record.
    const QString xml = fieldsXml(
        QStringLiteral("<Field name='i' type='Int32'/><Field name='s' type='String' size='10'/><Field name='d' type='Double'/>"));
    const double d1 = 2.5, d2 = -0.75;
    QByteArray stream;
    // A zero byte, the null flag, follows the fixed-width value of each column: 4 + 1, 10 + 1 and
    // 8 + 1 bytes. "abc" is padded with zeros to the full width.
    stream += le32(7) + '\0' + QByteArray("abc").leftJustified(10, '\0') + '\0' +
              QByteArray(reinterpret_cast<const char*>(&d1), 8) + '\0';
    // Ten characters fill the String completely and leave no terminating zero. The next byte is
    // the null flag, so the reader must stop at the width.
    stream += le32(quint32(-8)) + '\0' + QByteArray("0123456789") + '\0' +
              QByteArray(reinterpret_cast<const char*>(&d2), 8) + '\0';
    // Checks the hand-made bytes themselves: two records of 25. A slip here would otherwise look
    // like a reader fault.
    ASSERT_EQ(stream.size(), 50);
    const ReadOutcome read = readYxdbBytes(fileWith(xml, 2, stream));
    ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
    ASSERT_EQ(read.rowCount(), 2);
    EXPECT_EQ(read.cell(0, 0).number, 7.0);
    EXPECT_EQ(read.cell(0, 1).text, QStringLiteral("abc"));
    EXPECT_EQ(read.cell(0, 2).number, 2.5);
    EXPECT_EQ(read.cell(1, 0).number, -8.0);
    EXPECT_EQ(read.cell(1, 1).text, QStringLiteral("0123456789"));
    EXPECT_EQ(read.cell(1, 2).number, -0.75);
}

TEST(Opening, RecordInfoAtEitherLevelAndAnyChildName)
{
    const QString fields = QStringLiteral("<Field name='a' type='Int16'/><Whatever name='b' type='Byte'/>");
    // Int16 5 and its flag take three bytes, Byte 9 and its flag two. The length is passed because
    // the literal contains zeros, at which QByteArray would otherwise stop.
    const QByteArray stream = QByteArray("\x05\0\0\x09\0", 5);
    const ReadOutcome top = readYxdbBytes(fileWith(fieldsXml(fields), 1, stream));
    const ReadOutcome nested = readYxdbBytes(
        fileWith(QStringLiteral("<MetaInfo connection='Output'>") + fieldsXml(fields) + QStringLiteral("</MetaInfo>"), 1, stream));
    // The same five bytes must give the same table whether RecordInfo is the root or sits inside
    // MetaInfo. The second field's odd element name shows that children are taken by position, not
    // by tag.
    for (const ReadOutcome* read : {&top, &nested})
    {
        ASSERT_FALSE(read->failed) << read->lastMessage().toStdString();
        EXPECT_EQ(read->table.names, (QVector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(read->cell(0, 0).number, 5.0);
        EXPECT_EQ(read->cell(0, 1).key, 9u);
    }
    // With or without a zero unit of its own, and with names left out.
    Options options;
    options.metadataZeroUnit = false;
    // A column without a name is accepted and comes out with an empty one, unlike a missing type,
    // which stops the run.
    const Layout layout(QVector<Column>{{QString(), QStringLiteral("Int32")}});
    const ReadOutcome unnamed = readYxdbBytes(fileBytes(layout, {Record(layout).setInteger(0, 1)}, options));
    ASSERT_FALSE(unnamed.failed);
    EXPECT_EQ(unnamed.table.names, QVector<QString>{QString()});
}

TEST(Opening, ZeroColumnsDeliverTheCountOfEmptyRowsWithoutABlock)
{
    // Three records without columns take no bytes, so the missing block is no error here, while a
    // file with one Int32 column and no block is reported as truncated.
    const ReadOutcome read = readYxdbBytes(fileWith(QStringLiteral("<RecordInfo/>"), 3));
    ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
    EXPECT_EQ(read.rowCount(), 3);
    EXPECT_TRUE(read.table.names.isEmpty());
}

TEST(Opening, ZeroRecordsSetUpTheColumnsOnly)
{
    const Layout layout(columnsOf({"a:Int32", "b:V_String:10"}));
    const ReadOutcome read = readYxdbBytes(fileBytes(layout, {}));
    ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
    EXPECT_EQ(read.rowCount(), 0);
    // A file without records must still announce its columns, so that whatever follows in the
    // chain knows the names.
    EXPECT_TRUE(read.table.columnsSeen);
    EXPECT_EQ(read.table.names, (QVector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(Opening, AVariableTypeAnywhereAddsTheVariablePart)
{
    // Records without a variable type have no length word: 5 bytes each here.
    const QString plain = fieldsXml(QStringLiteral("<F name='a' type='Int32'/>"));
    const ReadOutcome fixed = readYxdbBytes(fileWith(plain, 2, le32(1) + '\0' + le32(2) + '\0'));
    ASSERT_FALSE(fixed.failed);
    EXPECT_EQ(fixed.cell(1, 0).number, 2.0);
    for (const char* type : {"V_String", "V_WString", "Blob", "SpatialObj"})
    {
        // No size is given: the variable types do without one, whereas String, WString and
        // FixedDecimal are refused when it is missing.
        const QString xml = fieldsXml(QStringLiteral("<F name='a' type='Int32'/><F name='v' type='%1'/>").arg(QLatin1String(type)));
        // 5 + 4 bytes of fixed part, the length word 0, twice.
        const QByteArray record = le32(1) + '\0' + le32(0) + le32(0);
        // Each record is 13 bytes long. Two are needed: a reader that forgot the length word would
        // start the second one four bytes early, at 9, and go wrong from there.
        const ReadOutcome read = readYxdbBytes(fileWith(xml, 2, record + record));
        ASSERT_FALSE(read.failed) << type << ": " << read.lastMessage().toStdString();
        EXPECT_EQ(read.rowCount(), 2) << type;
    }
}
