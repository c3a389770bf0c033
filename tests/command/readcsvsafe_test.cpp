// vostrel read --csv-safe on a file from the project's writer.
#include "tests/support/commandrun.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace YxdbWriter;

// With --csv-safe, CSV and TSV put an apostrophe before a text that starts like a formula, here
// with = or -. The number -3 stays bare while the text -1 becomes '-1, and a missing text stays
// empty. JSON Lines ignores the option.
TEST(ReadCommand, CsvSafeQuotesFormulaLikeTexts)
{
    QTemporaryDir directory;
    const Layout layout({{QStringLiteral("s"), QStringLiteral("V_WString"), 100}, {QStringLiteral("i"), QStringLiteral("Int32")}});
    QVector<Record> records;
    records << Record(layout).setWide(0, QStringLiteral("=HYPERLINK(\"x\")")).setInteger(1, -3)
            << Record(layout).setWide(0, QStringLiteral("-1")).setInteger(1, 4)
            << Record(layout).setWide(0, QStringLiteral("plain")).setInteger(1, 5) << Record(layout);
    const QString path = directory.filePath(QStringLiteral("texts.yxdb"));
    ASSERT_TRUE(writeFile(path, fileBytes(layout, records)));
    // The apostrophe is added before the CSV quoting, so it stands inside the quotes:
    // "'=HYPERLINK(""x"")". TSV needs no quoting here and leaves the inner quotes single.
    const struct
    {
        QStringList arguments;
        QByteArray text;
    } cases[] = {
        {{"--format", "csv"}, "s,i\r\n\"=HYPERLINK(\"\"x\"\")\",-3\r\n-1,4\r\nplain,5\r\n,\r\n"},
        {{"--format", "csv", "--csv-safe"}, "s,i\r\n\"'=HYPERLINK(\"\"x\"\")\",-3\r\n'-1,4\r\nplain,5\r\n,\r\n"},
        {{"--format", "tsv", "--csv-safe", "--threads", "3"}, "s\ti\n'=HYPERLINK(\"x\")\t-3\n'-1\t4\nplain\t5\n\t\n"},
        {{"--format", "jsonl", "--csv-safe"},
         "{\"s\":\"=HYPERLINK(\\\"x\\\")\",\"i\":-3}\n{\"s\":\"-1\",\"i\":4}\n{\"s\":\"plain\",\"i\":5}\n{\"s\":null,\"i\":null}\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The arguments of a case follow the path, so the first case shows the plain output that
        // the second changes.
        const CommandRun run = runVostrel(QStringList{QStringLiteral("read"), path} + c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.output, c.text);
    }
}
