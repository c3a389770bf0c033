// vostrel write as a person runs it: CSV with its types inferred, JSON Lines,
// standard input, many inputs, threads, and the round trip of every real file.
#include "tests/support/commandrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// The schema's lines without the layout and the header: name, host type, .yxdb type, size.
QStringList schemaOf(const QString& path)
{
    const CommandRun run = runVostrel(QStringList{"read", "--schema", path});
    // EXPECT and not ASSERT, since a function that returns a value can't use the ASSERT macros.
    // After a failure the helper goes on with whatever was printed, so the steps below must bear
    // an empty list.
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QStringList lines = QString::fromUtf8(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The layout line is taken off only where it is there, and before the header, which is then
    // the first line. Without it the schemas of files of different layouts can be compared.
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("layout\t")))
        lines.removeFirst();
    if (!lines.isEmpty())
        lines.removeFirst();
    // Drops the first field of each line and keeps the rest with its tabs, even the last one
    // before an empty size, as in "id\tFloat\tInt16\t".
    for (QString& line : lines)
        line = line.section(QLatin1Char('\t'), 1);
    return lines;
}

// Joins the name and the .yxdb type of each column, so "id\tFloat\tInt16\t" becomes "id=Int16".
// Sizes are left out; a test that cares for them uses schemaOf.
QString typesOf(const QString& path)
{
    QStringList types;
    for (const QString& line : schemaOf(path))
        types << line.section(QLatin1Char('\t'), 0, 0) + QLatin1Char('=') + line.section(QLatin1Char('\t'), 2, 2);
    return types.join(QLatin1Char(','));
}

// The rows as CSV, the default format of read, so the expected texts in the tests below end their
// lines with CRLF.
QByteArray rowsOf(const QString& path)
{
    const CommandRun run = runVostrel(QStringList{"read", "--blobs", path});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return run.output;
}
} // namespace

TEST(WriteCommand, InfersEachColumnsTypeFromTheWholeFile)
{
    QTemporaryDir folder;
    // Each column shows a rule; the last row decides several of them.
    writeBytes(folder.filePath("in.csv"),
               "small,big,mixed,zip,day,stamp,flag,dayOrStamp,empty,plus,text\n"
               "1,1,1,007,2024-01-31,2024-01-31 10:00:00,true,2024-01-31,,+1,a\n"
               ",2,2.5,010,,2024-02-29 23:59:59,false,2024-01-31 10:00:00,,2,\"\"\n"
               "-2147483648,4294967296,-1e5,1,2023-12-31,,true,,,3,\"x,y\"\n");
    // No --types here, so every type comes from the values.
    const CommandRun run = runVostrel(QStringList{"write", folder.filePath("in.csv"), "-o", folder.filePath("out.yxdb")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("wrote")) << run.errors.toStdString();
    // small stays Int32 because -2147483648 is just within it, and 4294967296 in the last row
    // makes big an Int64. A leading zero, as in 007, or a plus sign, as in +1, makes a column
    // text, since a number would lose it. Dates mixed with date-times are text as well, and so is
    // a column without any value.
    EXPECT_EQ(typesOf(folder.filePath("out.yxdb")),
              "small=Int32,big=Int64,mixed=Double,zip=V_WString,day=Date,stamp=DateTime,flag=Bool,dayOrStamp=V_WString,"
              "empty=V_WString,plus=V_WString,text=V_WString");
    // Reading back shows the values after conversion: true is 1, false is 0 and -1e5 is -100000.
    // In the second row the quoted empty text comes back as "" and the missing values as nothing,
    // so the two stay apart.
    EXPECT_EQ(QString::fromUtf8(rowsOf(folder.filePath("out.yxdb"))),
              "small,big,mixed,zip,day,stamp,flag,dayOrStamp,empty,plus,text\r\n"
              "1,1,1,007,2024-01-31,2024-01-31 10:00:00,1,2024-01-31,,+1,a\r\n"
              ",2,2.5,010,,2024-02-29 23:59:59,0,2024-01-31 10:00:00,,2,\"\"\r\n"
              "-2147483648,4294967296,-100000,1,2023-12-31,,1,,,3,\"x,y\"\r\n");
}

TEST(WriteCommand, TypesGivenByHandTakePrecedence)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("in.csv"), "id,code,price\n1,abc,2.50\n2,de,3\n");
    // A size follows the type after a colon, and for FixedDecimal the scale after another.
    CommandRun run = runVostrel(QStringList{"write", folder.filePath("in.csv"), "-o", folder.filePath("out.yxdb"), "--types",
                                            "id=Int16,code=V_String:3,price=FixedDecimal:10:2"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(schemaOf(folder.filePath("out.yxdb")),
              (QStringList{"id\tFloat\tInt16\t", "code\tString\tV_String\t3", "price\tString\tFixedDecimal\t10"}));

    // A value that does not fit fails the run and names it; nothing is written.
    writeBytes(folder.filePath("out.yxdb"), "kept");
    // A file is already at the output path, so the check below shows that a failed run leaves it
    // as it was. abc has three characters and the column takes two.
    run = runVostrel(QStringList{"write", folder.filePath("in.csv"), "-o", folder.filePath("out.yxdb"), "--types", "code=V_String:2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("'abc' of row 1 into column 'code' (V_String): longer than the column's size")) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("no output written")) << run.errors.toStdString();
    EXPECT_EQ(fileBytes(folder.filePath("out.yxdb")), QByteArray("kept"));
    // With --bad-as-missing the same value costs only its own field: the count is 1, and de, which
    // fits, is kept. price is not named in --types here, so its type is inferred and 2.50 reads
    // back as 2.5.
    run = runVostrel(QStringList{"write", folder.filePath("in.csv"), "-o", folder.filePath("out.yxdb"), "--types", "code=V_String:2",
                                 "--bad-as-missing"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("1 values that did not fit their columns were written as missing")) << run.errors.toStdString();
    EXPECT_EQ(rowsOf(folder.filePath("out.yxdb")), QByteArray("id,code,price\r\n1,,2.5\r\n2,de,3\r\n"));

    // A type name that is not known gives exit code 1, like a value that does not fit, and not the
    // 2 of a usage error.
    run = runVostrel(QStringList{"write", folder.filePath("in.csv"), "-o", folder.filePath("x.yxdb"), "--types", "id=Integer"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("unknown type 'Integer' for column 'id'")) << run.errors.toStdString();
}

TEST(WriteCommand, StandardInputTakesItsTypesFromItsFirstRows)
{
    QTemporaryDir folder;
    QByteArray csv = "n\n";
    // Exactly as many rows as the types are taken from. Whatever a case appends is row 100001, the
    // first one that has no say in them.
    for (int i = 0; i < 100000; ++i)
        csv += QByteArray::number(i) + '\n';
    CommandCall call;
    call.arguments = QStringList{"write", "-", "-o", folder.filePath("in.yxdb")};
    // The extra row fits Int32, so the run succeeds, and the count of 100001 shows that rows after
    // the first 100000 are still written.
    call.input = csv + "100000\n";
    CommandRun run = runVostrel(call);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("inferred from its first 100000 rows")) << run.errors.toStdString();
    EXPECT_EQ(typesOf(folder.filePath("in.yxdb")), "n=Int32");
    EXPECT_TRUE(run.errors.contains("100001 records")) << run.errors.toStdString();

    // A later row that does not fit the types of the first ones fails the run.
    call.input = csv + "text\n";
    // The same text in a file would have made the column text, as the whole file is looked at
    // there. From standard input the types are already settled, so the row is an error. The header
    // is not counted in the row number.
    run = runVostrel(call);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("'text' of row 100001 into column 'n' (Int32): not an integer")) << run.errors.toStdString();

    // A JSON key that comes after the rows the types came from has no column: refused.
    QByteArray lines;
    // JSON Lines has no header, so the set of columns also comes from the first 100000 records.
    for (int i = 0; i < 100000; ++i)
        lines += "{\"n\": " + QByteArray::number(i) + "}\n";
    call.arguments = QStringList{"write", "-", "--from", "jsonl", "-o", folder.filePath("late.yxdb")};
    call.input = lines + "{\"n\": 1, \"late\": 2}\n";
    run = runVostrel(call);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("record 100001 has a key that the rows the types came from do not have: late"))
        << run.errors.toStdString();
    // The record fails only after 100000 good ones, and still no partial file may be left.
    EXPECT_FALSE(QFile::exists(folder.filePath("late.yxdb")));

    // Fewer rows: nothing to say.
    call.arguments = QStringList{"write", "-", "-o", folder.filePath("in.yxdb")};
    // The input ends within the rows looked at, so the types rest on all of it and the notice must
    // not appear.
    call.input = "a\n1\n";
    run = runVostrel(call);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains("inferred")) << run.errors.toStdString();
}

TEST(WriteCommand, JsonLinesKeepTheKeysOrderAndTheirValues)
{
    QTemporaryDir folder;
    // Columns stand in the order in which their keys first appear: z, a and big from the first
    // object, then new and o from the second. That the second object names a before z changes
    // nothing. The blank line is skipped and makes no record.
    writeBytes(folder.filePath("in.jsonl"), "{\"z\": 1, \"a\": \"x\\ny\", \"big\": 9007199254740993}\n"
                                            "\n"
                                            "{\"a\": \"\", \"z\": null, \"new\": true, \"o\": {\"k\": [1, 2]}}\n");
    const CommandRun run = runVostrel(QStringList{"write", folder.filePath("in.jsonl"), "-o", folder.filePath("out.yxdb")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(typesOf(folder.filePath("out.yxdb")), "z=Int32,a=V_WString,big=Int64,new=Bool,o=V_WString");
    // A null and an absent key both read back as missing, while the empty text of a is "". The
    // nested object is kept as its JSON text, with the blank after the colon and after the comma,
    // and 9007199254740993 is not rounded.
    EXPECT_EQ(rowsOf(folder.filePath("out.yxdb")),
              QByteArray("z,a,big,new,o\r\n1,\"x\ny\",9007199254740993,,\r\n,\"\",,1,\"{\"\"k\"\": [1, 2]}\"\r\n"));

    // The first line is good and the second is valid JSON but an array. The run fails as a whole
    // and leaves no file.
    writeBytes(folder.filePath("bad.jsonl"), "{\"a\": 1}\n[1]\n");
    const CommandRun bad = runVostrel(QStringList{"write", folder.filePath("bad.jsonl"), "-o", folder.filePath("bad.yxdb")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.errors.contains("line 2 is not a JSON object")) << bad.errors.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("bad.yxdb")));
}

TEST(WriteCommand, ManyInputsIntoAFolderAndThreadsWriteTheSameFile)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("a.yxdb"), sampleFile());
    QByteArray csv = "n,t\n";
    // Enough rows to give several threads work in the runs further down.
    for (int i = 0; i < 300000; ++i)
        csv += QByteArray::number(i * 7) + ",text " + QByteArray::number(i % 977) + '\n';
    writeBytes(folder.filePath("b.csv"), csv);
    writeBytes(folder.filePath("c.csv"), "x\n1\n2\n");
    CommandCall call;
    call.workingDirectory = folder.path();
    // The missing file stands before c.csv, so c.yxdb in the folder shows that the run goes on
    // after a failure. The exit code is still 1.
    call.arguments = QStringList{"write", "a.yxdb", "b.csv", "missing.csv", "c.csv", "-o", "out/"};
    CommandRun run = runVostrel(call);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("1 of 4 files failed")) << run.errors.toStdString();
    // The folder is made by the run, and each output takes its input's name with the .yxdb ending.
    // entryList sorts by name, so the order of the list is fixed.
    EXPECT_EQ(QDir(folder.filePath("out")).entryList(QDir::Files), (QStringList{"a.yxdb", "b.yxdb", "c.yxdb"}));
    EXPECT_EQ(rowsOf(folder.filePath("out/a.yxdb")), rowsOf(folder.filePath("a.yxdb")));
    EXPECT_EQ(schemaOf(folder.filePath("out/a.yxdb")), schemaOf(folder.filePath("a.yxdb")));

    for (const char* threads : {"1", "3"})
    {
        // The names are relative, so b1.yxdb and b3.yxdb land in the working directory set above.
        call.arguments = QStringList{"write", "b.csv", "-o", QStringLiteral("b%1.yxdb").arg(threads), "--threads", threads};
        run = runVostrel(call);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    }
    QByteArray one = fileBytes(folder.filePath("b1.yxdb"));
    QByteArray three = fileBytes(folder.filePath("b3.yxdb"));
    ASSERT_EQ(one.size(), three.size());
    // Four bytes at offset 68 may differ between two runs. Putting the first file's bytes there
    // lets all the others be compared, and as the length stays the same nothing after them shifts.
    three.replace(68, 4, one.mid(68, 4)); // the creation time
    EXPECT_TRUE(one == three);
    // The file from the folder run, made without --threads and among other inputs, must be the
    // same too.
    EXPECT_EQ(three, fileBytes(folder.filePath("out/b.yxdb")).replace(68, 4, one.mid(68, 4)));

    // The input itself is never the output.
    call.arguments = QStringList{"write", "a.yxdb", "-o", "a.yxdb"};
    // Refused as a usage error, and the next check shows that the input still has every byte.
    EXPECT_EQ(runVostrel(call).exitCode, 2);
    EXPECT_EQ(fileBytes(folder.filePath("a.yxdb")), sampleFile());
    // Several inputs need a folder as their output, and -o can't be left out: both are usage
    // errors as well.
    call.arguments = QStringList{"write", "a.yxdb", "c.csv", "-o", "one.yxdb"};
    EXPECT_EQ(runVostrel(call).exitCode, 2);
    call.arguments = QStringList{"write", "a.yxdb"};
    EXPECT_EQ(runVostrel(call).exitCode, 2);
}

// write then read gives the rows and types of read of the original, for every
// real file of both layouts.
class WriteRoundTrip : public testing::TestWithParam<const char*>
{
};

// Reads the original, writes it to a new file and compares what read gives for the two. A fixture
// can also end as skipped or as an expected failure, and those cases are settled before the
// comparison.
TEST_P(WriteRoundTrip, GivesTheRowsAndTypesOfTheOriginal)
{
    const QString original = QStringLiteral(VOSTREL_SHARED_FIXTURES "/") + QLatin1String(GetParam());
    if (!QFile::exists(original))
        GTEST_SKIP() << "the shared fixtures are not here: " << original.toStdString();
    QTemporaryDir folder;
    const QString written = folder.filePath("written.yxdb");
    // Both commands run before anything is checked, because the branches below judge write by how
    // read fared.
    const CommandRun read = runVostrel(QStringList{"read", "--blobs", original});
    const CommandRun write = runVostrel(QStringList{"write", original, "-o", written});
    const bool e2 = QString::fromLatin1(GetParam()).startsWith("e2/");
    // Both texts must be in the message, so another failure on an e2 file is not skipped but goes
    // on to the checks below. This comes before the test for damaged files, as the damaged fixture
    // is an e2 file too and is refused first where e2 can't be read.
    if (e2 && read.exitCode != 0 && read.errors.contains("is an Alteryx e2 .yxdb file") &&
        read.errors.contains("cannot read yet"))
    {
        // The writer meets the same refusal through the reader.
        EXPECT_EQ(write.exitCode, 1);
        EXPECT_TRUE(write.errors.contains("cannot read yet")) << write.errors.toStdString();
        EXPECT_FALSE(QFile::exists(written));
        GTEST_SKIP() << "the reader refused " << GetParam() << " because it cannot read e2 files yet";
    }
    // A damaged file must make read fail with some code and write with 1, and must leave no
    // output. The return keeps the comparison from running without a written file.
    if (QString::fromLatin1(GetParam()).contains("damaged"))
    {
        EXPECT_NE(read.exitCode, 0);
        EXPECT_EQ(write.exitCode, 1);
        EXPECT_FALSE(QFile::exists(written));
        return;
    }
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    ASSERT_EQ(write.exitCode, 0) << write.errors.toStdString();
    // The bytes are compared with the output taken from the original above, so the order of the
    // rows and the blobs count too.
    EXPECT_EQ(rowsOf(written), read.output);
    // schemaOf takes the layout line off, so an e2 original and its classic copy can have equal
    // schemas.
    EXPECT_EQ(schemaOf(written), schemaOf(original));
    // The written file is classic, whatever the original's layout.
    EXPECT_TRUE(fileBytes(written).startsWith("Alteryx Database File"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryFixture, WriteRoundTrip,
    testing::Values("yxdb/AllNormalFields.yxdb", "yxdb/LotsOfRecords.yxdb", "yxdb/TestNewYxdb.yxdb", "yxdb/point.yxdb",
                    "yxdb/null-spatial.yxdb", "e2/empty.yxdb", "e2/int64-four-bytes.yxdb", "e2/double-int64.yxdb",
                    "e2/date.yxdb", "e2/float.yxdb", "e2/bool-long-text.yxdb", "e2/bool-true.yxdb", "e2/int16-zero.yxdb",
                    "e2/int16-null.yxdb", "e2/empty-text.yxdb", "e2/string-byte-int16.yxdb", "e2/int64-null.yxdb",
                    "e2/double-null.yxdb", "e2/int32-null.yxdb", "e2/text-in-blob-block.yxdb", "e2/fixed-decimal.yxdb",
                    "e2/spatial.yxdb", "e2/blob.yxdb", "e2/datetime-three-blocks.yxdb", "e2/damaged-no-records.yxdb"),
    [](const testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        // GoogleTest allows only letters, digits and underscores in a parameter's name, so
        // e2/int16-zero.yxdb becomes e2_int16_zero_yxdb. The names must stay different after this,
        // or the suite can't be registered. The cast is needed because isalnum is undefined for
        // negative char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(WriteCommand, OffsetLimitAndColumnsCutEveryKindOfInputAlike)
{
    QTemporaryDir folder;
    // The third row has no day: an empty field here and an absent key in the JSON Lines input,
    // which must lead to the same output.
    writeBytes(folder.filePath("in.csv"), "id,name,day\n1,ann,2024-01-01\n2,bob,2024-01-02\n3,cy,\n4,dee,2024-01-04\n");
    writeBytes(folder.filePath("in.jsonl"), "{\"id\":1,\"name\":\"ann\",\"day\":\"2024-01-01\"}\n{\"id\":2,\"name\":\"bob\",\"day\":\"2024-01-02\"}\n"
                                            "{\"id\":3,\"name\":\"cy\"}\n{\"id\":4,\"name\":\"dee\",\"day\":\"2024-01-04\"}\n");
    // The .yxdb input is the whole CSV written once.
    ASSERT_EQ(runVostrel(QStringList{"write", folder.filePath("in.csv"), "-o", folder.filePath("in.yxdb")}).exitCode, 0);
    struct Case
    {
        QStringList window;
        const char* rows;   // what read gives of the file written; null: the run fails
        const char* errors; // a part of what it prints
    };
    // The offset is applied before the limit, so --offset 1 --limit 2 gives rows 2 and 3. Columns
    // come in the order asked for, not in the file's. An offset past the end is no error: it gives
    // a file with its columns and 0 records.
    const Case cases[] = {
        {{}, "id,name,day\r\n1,ann,2024-01-01\r\n2,bob,2024-01-02\r\n3,cy,\r\n4,dee,2024-01-04\r\n", "wrote"},
        {{"--offset", "1", "--limit", "2"}, "id,name,day\r\n2,bob,2024-01-02\r\n3,cy,\r\n", "2 records"},
        {{"--columns", "day,id"}, "day,id\r\n2024-01-01,1\r\n2024-01-02,2\r\n,3\r\n2024-01-04,4\r\n", "4 records"},
        {{"--offset", "3", "--columns", "name"}, "name\r\ndee\r\n", "1 record"},
        {{"--limit", "1", "--columns", "id"}, "id\r\n1\r\n", "1 record"},
        {{"--offset", "9"}, "id,name,day\r\n", "0 records"},
        {{"--columns", "id,age"}, nullptr, "has no column 'age'; its columns: 'id', 'name', 'day'"},
        {{"--columns", "id,id"}, nullptr, "chosen twice"},
    };
    for (const char* input : {"in.csv", "in.jsonl", "in.yxdb"})
        for (const Case& c : cases)
        {
            const QString label = QString::fromLatin1(input) + QLatin1Char(' ') + c.window.join(QLatin1Char(' '));
            const QString target = folder.filePath("out.yxdb");
            // All cases share one target, so it is removed first. Otherwise the file of an earlier
            // case would still be there when a failing case checks that none was written.
            QFile::remove(target);
            const CommandRun run = runVostrel(QStringList{"write", folder.filePath(input), "-o", target} + c.window);
            EXPECT_TRUE(run.errors.contains(QLatin1String(c.errors))) << label.toStdString() << ": " << run.errors.toStdString();
            if (!c.rows)
            {
                EXPECT_EQ(run.exitCode, 1) << label.toStdString();
                EXPECT_FALSE(QFile::exists(target)) << label.toStdString();
                // A wrong choice of columns must be reported as that, and not as an input that
                // does not look like its format.
                EXPECT_FALSE(run.errors.contains(QLatin1String("does not look like"))) << label.toStdString();
                continue;
            }
            ASSERT_EQ(run.exitCode, 0) << label.toStdString() << ": " << run.errors.toStdString();
            // As std::string, so that a failure prints both texts in readable form.
            EXPECT_EQ(rowsOf(target).toStdString(), c.rows) << label.toStdString();
        }
}

// On a terminal, a large input shows the writer's part written: the rows of the
// window, counted before the run, are what the bar runs up to.
TEST(WriteCommand, ProgressBarRunsUpWithTheRowsWritten)
{
    // script runs the command on a pseudo-terminal. Under a plain QProcess the output would be a
    // pipe, and there would be no terminal for the bar.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed: no terminal to show the bar on";
    QTemporaryDir folder;
    QByteArray csv = "id,text\n";
    const QByteArray filler(40, 'x');
    for (int i = 0; i < 800000; ++i)
        csv += QByteArray::number(i) + ',' + filler + '\n';
    // The rows and the header come to 38288898 bytes, above the 33554432 of 32 MiB. A change to
    // the row count or the filler that makes the input too small stops the test here.
    ASSERT_GT(csv.size(), 32 << 20);
    writeBytes(folder.filePath("big.csv"), csv);
    QProcess process;
    // -q leaves out script's own messages, -e passes on the exit code of the command, without
    // which the check below would say nothing about vostrel, and -c gives the command. The
    // typescript goes to /dev/null, as the terminal's output is read from script itself.
    process.start(script, {"-qec",
                           QStringLiteral("%1 write %2 -o %3 --offset 200000")
                               .arg(QStringLiteral(VOSTREL_VOSTREL_PATH), folder.filePath("big.csv"), folder.filePath("out.yxdb")),
                           "/dev/null"});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QByteArray terminal = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << terminal.toStdString();
    // The spaces belong to the match, since the percentage is padded to a fixed width. After 100%
    // a carriage return and an erase sequence clear the bar from its line.
    for (const char* step : {"]   1%", "]  50%", "]  99%", "] 100%\r\033[K"})
        EXPECT_TRUE(terminal.contains(step)) << step << " in " << terminal.right(300).toStdString();
    // 800000 rows less the offset of 200000. A bar measured against all the rows of the input
    // would stop at 75%, so the 99% and 100% above depend on the count of the window.
    EXPECT_TRUE(terminal.contains(": 600000 records")) << terminal.right(300).toStdString();
}
