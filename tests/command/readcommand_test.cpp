// vostrel read, run as a program on files from the project's writer: the
// number forms, the same bytes whatever the thread count, a full disk.
#include "tests/support/commandrun.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QTemporaryDir>
#include <limits>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// Numbers and texts over many blocks, with missing values and texts to escape.
QString writeMixedFile(const QTemporaryDir& directory, int records)
{
    const Layout layout({{QStringLiteral("i"), QStringLiteral("Int32")},
                         {QStringLiteral("d"), QStringLiteral("Double")},
                         {QStringLiteral("s"), QStringLiteral("V_WString"), 1000},
                         {QStringLiteral("b"), QStringLiteral("Bool")}});
    const QString path = directory.filePath(QStringLiteral("mixed.yxdb"));
    // The writer below holds a pointer to this file, so the file is declared first and is
    // destroyed last.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    Options options;
    options.blockSizes = {4096, 100000};
    FileWriter writer(&file, layout, options);
    for (int n = 0; n < records; ++n)
    {
        Record record(layout);
        // A field that is not set stays missing. The divisors 11, 13 and 7 share no factor, so the
        // rows go through every mix of missing and present values, and row 0 lacks all three.
        if (n % 11)
            record.setInteger(0, n * 37 - 50000);
        // Fractions and large whole numbers take turns: row 5 holds 1.25 and row 6 holds 6000.
        if (n % 13)
            record.setDouble(1, n % 3 ? n / 4.0 : n * 1e3);
        // The comma, the quotes, the tab and the line feed give each output format something to
        // escape, and the accented letter takes more than one byte in UTF-8.
        if (n % 7)
            record.setWide(2, QStringLiteral("row %1, \"q\"\t\u00e9\n").arg(n));
        // The byte takes the values 0, 1 and 2 in turn.
        record.setBoolByte(3, quint8(n % 3));
        writer.addRecord(record);
    }
    writer.finish();
    return path;
}
} // namespace

// Each value must come out digit for digit, without a detour through a double. The Int64
// 9007199254740993 is 2^53 + 1, the first whole number a double can't hold, and the two limits of
// the type are there as well.
TEST(ReadCommand, Int64AndFixedDecimalAreExactNumbers)
{
    QTemporaryDir directory;
    const Layout layout({{QStringLiteral("i"), QStringLiteral("Int64")},
                         {QStringLiteral("f"), QStringLiteral("FixedDecimal"), 24},
                         {QStringLiteral("s"), QStringLiteral("V_String"), 10}});
    const struct
    {
        qint64 value;
        // The stored text goes out as it stands, so 30.00 keeps its zeros and 1e3 its exponent;
        // only the blank before 30.00 is dropped.
        const char* decimal; // stored; null for missing
    } rows[] = {
        {0, "0"},
        {1, "123456789012345678"},
        {-1, "-98765432109876543.21"},
        {9007199254740993LL, " 30.00"},
        {-9007199254740993LL, "1e3"},
        {std::numeric_limits<qint64>::min(), nullptr},
        {std::numeric_limits<qint64>::max(), "-0.000000000000000001"},
    };
    QVector<Record> records;
    for (const auto& row : rows)
    {
        Record record(layout);
        // A text that starts with a minus sign, to set against the negative numbers in the same
        // row when --csv-safe is on.
        record.setInteger(0, row.value).setBytes(2, QByteArray("-x"));
        if (row.decimal)
            record.setBytes(1, QByteArray(row.decimal));
        records << record;
    }
    // A record with nothing set: null in JSON Lines, and empty fields in CSV and TSV.
    records << Record(layout);
    const QString path = directory.filePath(QStringLiteral("exact.yxdb"));
    ASSERT_TRUE(writeFile(path, fileBytes(layout, records)));
    // With --csv-safe the text -x becomes '-x while the number -1 stays as it is. The TSV case
    // also asks for the columns in another order than the file's, and leaves one out. In the last
    // case the FixedDecimal goes through a double too, so 123456789012345678 is printed as
    // 123456789012345696.
    const struct
    {
        QStringList options;
        QByteArray text;
    } cases[] = {
        {{"--format", "jsonl"},
         "{\"i\":0,\"f\":0,\"s\":\"-x\"}\n"
         "{\"i\":1,\"f\":123456789012345678,\"s\":\"-x\"}\n"
         "{\"i\":-1,\"f\":-98765432109876543.21,\"s\":\"-x\"}\n"
         "{\"i\":9007199254740993,\"f\":30.00,\"s\":\"-x\"}\n"
         "{\"i\":-9007199254740993,\"f\":1e3,\"s\":\"-x\"}\n"
         "{\"i\":-9223372036854775808,\"f\":null,\"s\":\"-x\"}\n"
         "{\"i\":9223372036854775807,\"f\":-0.000000000000000001,\"s\":\"-x\"}\n"
         "{\"i\":null,\"f\":null,\"s\":null}\n"},
        // A number needs no quotes, and --csv-safe leaves its sign alone.
        {{"--format", "csv", "--csv-safe", "--line-ending", "lf"},
         "i,f,s\n0,0,'-x\n1,123456789012345678,'-x\n-1,-98765432109876543.21,'-x\n9007199254740993,30.00,'-x\n"
         "-9007199254740993,1e3,'-x\n-9223372036854775808,,'-x\n9223372036854775807,-0.000000000000000001,'-x\n,,\n"},
        {{"--format", "tsv", "--columns", "f,i"},
         "f\ti\n0\t0\n123456789012345678\t1\n-98765432109876543.21\t-1\n30.00\t9007199254740993\n"
         "1e3\t-9007199254740993\n\t-9223372036854775808\n-0.000000000000000001\t9223372036854775807\n\t\n"},
        // The doubles of before.
        {{"--format", "jsonl", "--int64-as-double", "--limit", "2"},
         "{\"i\":0,\"f\":0,\"s\":\"-x\"}\n{\"i\":1,\"f\":123456789012345696,\"s\":\"-x\"}\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        // The expected text is the same for one thread and for four, so the row order must not
        // depend on which worker is done first.
        for (const char* threads : {"1", "4"})
        {
            const CommandRun run = runVostrel(QStringList{QStringLiteral("read"), path, QStringLiteral("--threads"),
                                                          QLatin1String(threads)} +
                                              c.options);
            EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
            EXPECT_EQ(run.output, c.text);
        }
    }
}

// A whole Double is printed without a point or an exponent where it is short enough, as 100000,
// while 1e20 keeps its exponent as 1e+20. Negative zero keeps its sign, even in JSON Lines.
TEST(ReadCommand, WholeNumbersAsIntegers)
{
    QTemporaryDir directory;
    const Layout layout({{QStringLiteral("i64"), QStringLiteral("Int64")}, {QStringLiteral("d"), QStringLiteral("Double")}});
    QVector<Record> records;
    // The Int64 values lie on both sides of what a double holds exactly: -9007199254740991
    // survives either way, but 9007199254740993 becomes 9007199254740992 with --int64-as-double.
    records << Record(layout).setInteger(0, 100000).setDouble(1, 100000.0)
            << Record(layout).setInteger(0, -9007199254740991ll).setDouble(1, 1e20)
            << Record(layout).setInteger(0, 0).setDouble(1, -0.0)
            << Record(layout).setInteger(0, 9007199254740993ll).setDouble(1, 0.5)
            << Record(layout);
    const QString path = directory.filePath(QStringLiteral("numbers.yxdb"));
    ASSERT_TRUE(writeFile(path, fileBytes(layout, records)));
    // Int64 is read exactly; --int64-as-double gives the doubles of the action's default.
    const struct
    {
        QString format;
        QByteArray text;
        // Only the Int64 column may differ between the two modes; the Double column has the same
        // text in both.
        bool asDouble;
    } cases[] = {
        {QStringLiteral("csv"), "i64,d\r\n100000,100000\r\n-9007199254740991,1e+20\r\n0,-0\r\n"
                                "9007199254740993,0.5\r\n,\r\n", false},
        {QStringLiteral("jsonl"), "{\"i64\":100000,\"d\":100000}\n{\"i64\":-9007199254740991,\"d\":1e+20}\n"
                                  "{\"i64\":0,\"d\":-0}\n{\"i64\":9007199254740993,\"d\":0.5}\n{\"i64\":null,\"d\":null}\n",
         false},
        {QStringLiteral("csv"), "i64,d\r\n100000,100000\r\n-9007199254740991,1e+20\r\n0,-0\r\n"
                                "9007199254740992,0.5\r\n,\r\n", true},
        {QStringLiteral("jsonl"), "{\"i64\":100000,\"d\":100000}\n{\"i64\":-9007199254740991,\"d\":1e+20}\n"
                                  "{\"i64\":0,\"d\":-0}\n{\"i64\":9007199254740992,\"d\":0.5}\n{\"i64\":null,\"d\":null}\n",
         true},
    };
    for (const auto& c : cases)
    {
        QStringList arguments{QStringLiteral("read"), path, QStringLiteral("--format"), c.format};
        // Without the option the exact form is the default, so the cases with false pass nothing
        // in its place.
        if (c.asDouble)
            arguments << QStringLiteral("--int64-as-double");
        const CommandRun run = runVostrel(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.output, c.text);
    }
}

TEST(ReadCommand, EveryThreadCountWritesTheSameBytes)
{
    QTemporaryDir directory;
    const QString path = writeMixedFile(directory, 30000);
    for (const QString& format : {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("jsonl")})
    {
        // The run with one thread is the reference, and its own line count is checked before other
        // runs are compared with it. Otherwise runs that all lost the same rows would still agree.
        const CommandRun single =
            runVostrel({QStringLiteral("read"), path, QStringLiteral("--format"), format, QStringLiteral("--threads"), "1"});
        ASSERT_EQ(single.exitCode, 0) << single.errors.toStdString();
        // A line per row, a header in CSV and TSV, and in CSV the line feed inside every text.
        const int texts = 30000 - (30000 + 6) / 7;
        // Every seventh row from row 0 on lacks its text, which is 4286 rows, so 25714 texts
        // remain. CSV keeps the line feed of each one inside its quotes and has 30001 + 25714 =
        // 55715 line feeds; TSV and JSON Lines write it escaped and have one line feed per line.
        const int lines = format == QLatin1String("jsonl") ? 30000 : format == QLatin1String("tsv") ? 30001 : 30001 + texts;
        EXPECT_EQ(single.output.count('\n'), lines);
        for (const QString& threads : {QStringLiteral("2"), QStringLiteral("5")})
        {
            const CommandRun run =
                runVostrel({QStringLiteral("read"), path, QStringLiteral("--format"), format, QStringLiteral("--threads"), threads});
            EXPECT_EQ(run.exitCode, 0);
            // The comparison stands inside EXPECT_TRUE so that a failure prints the format and the
            // thread count, not two outputs of 30000 rows.
            EXPECT_TRUE(run.output == single.output) << format.toStdString() << ' ' << threads.toStdString();
        }
        // The automatic thread count must give these bytes too.
        const CommandRun byDefault = runVostrel({QStringLiteral("read"), path, QStringLiteral("--format"), format});
        EXPECT_TRUE(byDefault.output == single.output) << format.toStdString();
    }
}

// Written by the workers or by the run thread, the failure and its reason reach the user.
TEST(ReadCommand, FullDiskIsAFailure)
{
    QTemporaryDir directory;
    const QString path = writeMixedFile(directory, 30000);
    // One thread and four are both tried, since the write can fail in different places and must
    // end in the same message.
    for (const QString& threads : {QStringLiteral("1"), QStringLiteral("4")})
    {
        // On Linux every write to /dev/full fails with "No space left on device", so no disk has
        // to be filled. The exit code is 1, for a run that failed, and not the 2 of a usage error.
        const CommandRun run = runVostrel(
            {QStringLiteral("read"), path, QStringLiteral("--threads"), threads, QStringLiteral("-o"), QStringLiteral("/dev/full")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("cannot write /dev/full: No space left on device")))
            << run.errors.toStdString();
    }
}

// 0 is automatic, as the setting's 0.
TEST(ReadCommand, ThreadCountBelowZeroIsAUsageError)
{
    QTemporaryDir directory;
    const QString path = writeMixedFile(directory, 10);
    // One value below the range, one above it and one that is no number. All are refused with exit
    // code 2.
    for (const QString& threads : {QStringLiteral("-2"), QStringLiteral("65"), QStringLiteral("many")})
        EXPECT_EQ(runVostrel({QStringLiteral("read"), path, QStringLiteral("--threads"), threads}).exitCode, 2);
    const CommandRun automatic = runVostrel({QStringLiteral("read"), path, QStringLiteral("--threads"), QStringLiteral("0")});
    EXPECT_EQ(automatic.exitCode, 0) << automatic.errors.toStdString();
    // An explicit 0 must give the same bytes as leaving the option out.
    EXPECT_EQ(automatic.output, runVostrel({QStringLiteral("read"), path}).output);
}

// The encoding's usual names, in any case.
TEST(ReadCommand, EncodingNamesInAnyCase)
{
    QTemporaryDir directory;
    const QString path = writeMixedFile(directory, 10);
    // name is the spelling under test and word the plain form it must equal. cp1252 and
    // Windows-1252 are matched with auto, not with latin1.
    const struct
    {
        const char* name;
        const char* word;
    } cases[] = {{"UTF-8", "utf8"}, {"Utf8", "utf8"}, {"latin-1", "latin1"}, {"ISO-8859-1", "latin1"},
                 {"LATIN1", "latin1"}, {"cp1252", "auto"}, {"Windows-1252", "auto"}, {"Auto", "auto"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CommandRun run = runVostrel({QStringLiteral("read"), path, QStringLiteral("--encoding"), c.name});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // Comparing with a second run keeps the expected bytes out of the test; it only says that
        // the two spellings act alike.
        EXPECT_EQ(run.output, runVostrel({QStringLiteral("read"), path, QStringLiteral("--encoding"), c.word}).output);
    }
    // An encoding that is not known is a usage error and does not fall back to auto.
    EXPECT_EQ(runVostrel({QStringLiteral("read"), path, QStringLiteral("--encoding"), QStringLiteral("koi8-r")}).exitCode, 2);
}

// CRLF by default, as RFC 4180 has it; LF when asked, a line break inside a text kept.
TEST(ReadCommand, LineEndingOfCsv)
{
    QTemporaryDir directory;
    const QString path = writeMixedFile(directory, 3000);
    const QByteArray crlf = runVostrel({QStringLiteral("read"), path}).output;
    // The sample must hold both a CRLF at a row's end and a bare line feed inside a text. Without
    // either one the comparisons below would prove nothing about keeping them apart.
    ASSERT_TRUE(crlf.contains("\r\n") && crlf.contains("\t\u00e9\n")) << crlf.left(200).toStdString();
    QByteArray expected = crlf;
    // Only CRLF pairs are replaced. The line feed in a text is followed by the closing quote and
    // has no carriage return before it, so it stays, as it must with --line-ending lf.
    expected.replace("\r\n", "\n");
    for (const QString& threads : {QStringLiteral("1"), QStringLiteral("4")})
    {
        // Asking for crlf by name must match the default, with one thread as with four.
        EXPECT_EQ(runVostrel({QStringLiteral("read"), path, QStringLiteral("--threads"), threads, QStringLiteral("--line-ending"),
                              QStringLiteral("crlf")})
                      .output,
                  crlf);
        EXPECT_EQ(runVostrel({QStringLiteral("read"), path, QStringLiteral("--threads"), threads, QStringLiteral("--line-ending"),
                              QStringLiteral("lf")})
                      .output,
                  expected);
    }
    // A lone carriage return is not offered as a line ending.
    EXPECT_EQ(runVostrel({QStringLiteral("read"), path, QStringLiteral("--line-ending"), QStringLiteral("cr")}).exitCode, 2);
}
