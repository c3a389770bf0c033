// Spreadsheet-safe text cells in front of the table writer.
#include "host/cells.h"
#include "host/onerow.h"
#include "tablewriter/bytesink.h"
#include "tablewriter/csvsafe.h"
#include "tablewriter/tablewriter.h"

#include <QByteArray>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Write accepts whatever comes and reports success, so finish() has no sink failure to pass on in
// these tests.
class TextSink : public ByteSink
{
public:
    bool write(const char* bytes, size_t size) override
    {
        text.append(bytes, size);
        return true;
    }
    QString errorString() const override { return QString(); }
    std::string text;
};

// Builds a string cell as a length prefix followed by UTF-16 units, low byte first. The prefix
// stores the length plus one, so "+1" stores 3 and then the bytes 2B 00 31 00. Four bytes are
// reserved, then cut to the size writePrefix returns.
QByteArray textCell(const QString& text)
{
    QByteArray cell(4, '\0');
    cell.truncate(Cells::writePrefix(cell.data(), quint32(text.size()) + 1));
    for (const QChar c : text)
        cell.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return cell;
}

// Sends each text through the safe sink with a fixed number beside it, in batches of two rows. A
// null QString becomes a missing cell, while an empty one becomes a present cell of length zero.
std::string written(TableFormat format, const QVector<QString>& texts, int threads = 1)
{
    OneRow row;
    row.setNumberOfColumns(2);
    row.setColName({QStringLiteral("Text"), QStringLiteral("Number")});
    row.setMetaType(0, MetaInfo(MetaTypeString, -1));
    row.setMetaType(1, MetaInfo(MetaTypeFloat, -1));
    const double number = -1.5;
    QByteArray numberCell(8, '\0');
    std::memcpy(numberCell.data(), &number, 8);

    TextSink out;
    TableWriter writer(out, format, threads, 2);
    CsvSafeSink safe(&writer, format);
    safe.columns(row);
    for (const QString& text : texts)
    {
        const QByteArray cell = text.isNull() ? QByteArray(Cells::missingString, 1) : textCell(text);
        // The cell's bytes live only for this pass of the loop, so nothing downstream may keep the
        // pointer after consume returns.
        row.getAllColForWrite()[0] = cell.constData();
        row.getAllColForWrite()[1] = numberCell.constData();
        safe.consume(row);
    }
    EXPECT_TRUE(writer.finish());
    return out.text;
}
} // namespace

TEST(CsvSafe, FormulaLikeTextsGetAnApostropheInCsvAndTsv)
{
    const QVector<QString> texts{"=SUM(A1)", "+1", "-2", "@cmd", "\tx", "\ry", "a=b", " =c", "", QString(), "'", "é=ü"};
    // Only the first character decides, so "a=b" and " =c" stay as they are, and so does the
    // negative number. In "\ry" the apostrophe lands inside the quotes that the carriage return
    // calls for.
    EXPECT_EQ(written(TableFormat::Csv, texts),
              "Text,Number\r\n"
              "'=SUM(A1),-1.5\r\n'+1,-1.5\r\n'-2,-1.5\r\n'@cmd,-1.5\r\n'\tx,-1.5\r\n\"'\ry\",-1.5\r\n"
              "a=b,-1.5\r\n =c,-1.5\r\n\"\",-1.5\r\n,-1.5\r\n',-1.5\r\n\xC3\xA9=\xC3\xBC,-1.5\r\n");
    EXPECT_EQ(written(TableFormat::Tsv, {"=1", "\tx", "plain"}),
              "Text\tNumber\n'=1\t-1.5\n'\\tx\t-1.5\nplain\t-1.5\n");
    // Several threads format the same bytes.
    EXPECT_EQ(written(TableFormat::Csv, texts, 3), written(TableFormat::Csv, texts));
}

TEST(CsvSafe, JsonLinesAreUnchanged)
{
    EXPECT_EQ(written(TableFormat::Jsonl, {"=1", "-x"}),
              "{\"Text\":\"=1\",\"Number\":-1.5}\n{\"Text\":\"-x\",\"Number\":-1.5}\n");
}
