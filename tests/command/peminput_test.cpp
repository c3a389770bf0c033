// Cutting PEM files into rows, and reading CSV tables, for vostrel certs.
#include "command/csvinput.h"
#include "command/peminput.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// The two blocks differ in label and in line ending, LF here and CRLF below, so a test that uses
// both shows that neither is fixed in the cutter.
const QString block1 = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
const QString block2 = "-----BEGIN PKCS7-----\r\nBBBB\r\n-----END PKCS7-----\r\n";
} // namespace

// A block runs from its BEGIN line through its END line with the line endings it had, so the
// expected blocks are the input constants themselves and not a cleaned form.
TEST(PemInput, BlocksFromBeginLineThroughEndLine)
{
    struct Case
    {
        const char* what;
        QString text;
        QStringList blocks;
    };
    // In the second case chopped(1) drops only the final newline, so the END line closes the block
    // at the very end of the text. In the third the x before BEGIN spoils the start, and the END
    // line after it, though at a line start, makes no block.
    const Case cases[] = {
        {"two blocks among other text", "Bundle\n" + block1 + "between\n" + block2 + "after\n", {block1, block2}},
        {"last line without newline", block1.chopped(1), {block1.chopped(1)}},
        {"marks not at a line start", "x-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", {}},
        {"begin without end", "-----BEGIN CERTIFICATE-----\nAAAA\n", {}},
        {"an end line before the begin line", "-----END X-----\n" + block1, {block1}},
        {"no block", "just text", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pemBlocks(c.text), c.blocks) << c.what;
}

TEST(PemInput, RowsPerBlockAndWholeFileWithoutBlock)
{
    QTemporaryDir directory;
    const QString bundle = directory.filePath("bundle.pem");
    const QString other = directory.filePath("other.txt");
    QFile file(bundle);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((block1 + "text\n" + block2).toUtf8());
    // QFile buffers its writes, so the file must be closed before readPemRows opens it by name.
    file.close();
    QFile plain(other);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("no block here\n");
    plain.close();

    QVector<QVector<QString>> rows;
    QString error;
    ASSERT_TRUE(readPemRows({bundle, other}, &rows, &error));
    // Rows come in the order of the files given and, within a file, in the order of its blocks.
    // The line "text" between the blocks is dropped, while a file without a block gives one row
    // with all its text.
    const QVector<QVector<QString>> expected{{bundle, block1}, {bundle, block2}, {other, "no block here\n"}};
    EXPECT_EQ(rows, expected);

    rows.clear();
    EXPECT_FALSE(readPemRows({directory.filePath("absent.pem")}, &rows, &error));
    EXPECT_TRUE(error.contains("absent.pem"));
}

TEST(CsvInput, RecordsWithQuotedLinesMissingAndEmptyFields)
{
    QTemporaryDir directory;
    const QString path = directory.filePath("table.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The table begins with a UTF-8 byte order mark, which must not become part of the name
    // "Name". It mixes CRLF and LF, and its last record ends without a newline.
    file.write("\xEF\xBB\xBFName,PEM,Note\r\n"
               "first,\"line one\nline two\",\" kept blanks \"\r\n"
               "second,,\"\"\n"
               "short,x\n"
               "caf\xC3\xA9,\"a \"\"quote\"\"\",z");
    file.close();

    CsvInput csv;
    ASSERT_TRUE(csv.open(path)) << csv.error().toStdString();
    EXPECT_EQ(csv.columnNames(), (QVector<QString>{"Name", "PEM", "Note"}));
    QVector<QVector<QString>> records;
    QVector<QString> values;
    // next returns false both at the end of the table and on an error, so only the error text
    // checked after the loop tells the two apart.
    while (csv.next(values))
        records.append(values);
    EXPECT_TRUE(csv.error().isEmpty()) << csv.error().toStdString();
    // An ASSERT, because the at() calls below need all four records to be there.
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records.at(0), (QVector<QString>{"first", "line one\nline two", " kept blanks "}));
    EXPECT_EQ(records.at(1).at(0), "second");
    EXPECT_TRUE(records.at(1).at(1).isNull());   // empty unquoted: missing
    EXPECT_FALSE(records.at(1).at(2).isNull());  // "": the empty text
    EXPECT_TRUE(records.at(1).at(2).isEmpty());
    EXPECT_TRUE(records.at(2).at(2).isNull());   // a field the record lacks
    // The doubled quotes inside a quoted field come back as one quote each.
    EXPECT_EQ(records.at(3), (QVector<QString>{QString::fromUtf8("caf\xC3\xA9"), "a \"quote\"", "z"}));
}

// A short record is filled up with missing values, but one with more fields than the header has
// columns is an error. The count in the message leaves the header out: 1,2 is record 1 and 1,2,3
// is record 2.
TEST(CsvInput, RecordWithTooManyFieldsStopsWithAnError)
{
    QTemporaryDir directory;
    const QString path = directory.filePath("ragged.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("A,B\n1,2\n1,2,3\n4,5\n");
    file.close();
    CsvInput csv;
    ASSERT_TRUE(csv.open(path));
    QVector<QString> values;
    EXPECT_TRUE(csv.next(values));
    EXPECT_FALSE(csv.next(values));
    EXPECT_TRUE(csv.error().contains("record 2 has 3 fields")) << csv.error().toStdString();

    // A fresh object, so the error seen here can't be the one left by the ragged table.
    CsvInput absent;
    EXPECT_FALSE(absent.open(directory.filePath("absent.csv")));
    EXPECT_FALSE(absent.error().isEmpty());
}
