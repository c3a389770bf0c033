// Conventions of a command-line tool: format words, version, suggestions, counts.
#include "tests/support/commandrun.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// What -o OUTPUT (standard output for "-") holds after a run of the arguments.
struct WrittenCase
{
    QStringList arguments;
    // "-" for standard output, otherwise a name relative to the test's folder, which is the
    // working directory of the run.
    QString output;
    const char* start;
};

// Runs "read s.yxdb" on the sample with each case's options in folder.
void expectWrittenStarts(const QTemporaryDir& folder, const QStringList& options, const std::vector<WrittenCase>& cases)
{
    for (const WrittenCase& c : cases)
    {
        SCOPED_TRACE((options.join(' ') + ' ' + c.arguments.join(' ') + " -o " + c.output).toStdString());
        CommandCall call;
        // With options {"--schema"}, output "-" and arguments {"--format", "csv"} this gives "read
        // s.yxdb --schema -o - --format csv". The input is a bare name, so the caller must have
        // put s.yxdb in folder.
        call.arguments = QStringList{"read", "s.yxdb"} + options + QStringList{"-o", c.output} + c.arguments;
        call.workingDirectory = folder.path();
        const CommandRun run = runVostrel(call);
        // ASSERT leaves this helper, not the test that called it: after a failed run the remaining
        // cases are passed over and the caller goes on.
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QByteArray written = c.output == "-" ? run.output : fileBytes(folder.filePath(c.output));
        EXPECT_TRUE(written.startsWith(c.start)) << written.left(80).toStdString();
    }
}
} // namespace

TEST(Conventions, FormatFromTheWordInAnyCaseOrFromTheExtension)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("s.yxdb"), sampleFile());
    // out.jsonl is written twice. The fourth case picks JSON lines from the extension; the
    // seventh, with --format csv, must replace that file with CSV, which shows that the word wins
    // over the extension.
    expectWrittenStarts(folder, {}, {
        {{"--format", "JSONL"}, "-", "{\"Id\":1,"},
        {{"--format", "Json"}, "-", "[\n{\"Id\":1,"},
        {{"--format", "Tsv"}, "-", "Id\tActive\t"},
        {{}, "out.jsonl", "{\"Id\":1,"},
        {{}, "out.TSV", "Id\tActive\t"},
        {{}, "out", "Id,Active,"}, // no extension: CSV; an unknown one is refused
        {{"--format", "csv"}, "out.jsonl", "Id,Active,"},
        {{"--format", "GeoJSON"}, "-", "{\"type\":\"FeatureCollection\""},
        {{}, "out.geojson", "{\"type\":\"FeatureCollection\""},
    });
    // "x" names no file. read gives 1 for a missing input, so its 2 here means that the format
    // word was refused first.
    for (const char* command : {"read", "certs"})
    {
        const CommandRun wrong = runVostrel(QStringList{command, "x", "--format", "xml"});
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_TRUE(wrong.errors.contains("csv, tsv, jsonl, json or geojson")) << wrong.errors.toStdString();
        const CommandRun help = runVostrel(QStringList{command, "--help"});
        EXPECT_TRUE(help.output.contains("output format: csv, tsv, jsonl, json or geojson")) << help.output.toStdString();
    }
}

TEST(Conventions, VersionAndSuggestions)
{
    const CommandRun version = runVostrel(QStringList{"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The macros are string literals that the compiler joins with their neighbours, so the whole
    // output, newline included, is compared with one text.
    EXPECT_EQ(version.output, QByteArray("vostrel " VOSTREL_VERSION_TEXT " (built with Qt " QT_VERSION_STR ")\n"));

    struct Case
    {
        QStringList arguments;
        const char* message;
    };
    // The value after "=" is no part of the name that is reported: "--prefx=a" gives '--prefx'.
    // The newline after 'frobnicate' proves that no suggestion follows when no command is close.
    const Case cases[] = {
        {{"raed", "x.yxdb"}, "vostrel: unknown command 'raed'; did you mean 'read'?"},
        {{"read", "x.yxdb", "--blob"}, "vostrel: read: unknown option '--blob'; did you mean '--blobs'?"},
        {{"certs", "--prefx=a", "t.csv"}, "vostrel: certs: unknown option '--prefx'; did you mean '--prefix'?"},
        {{"frobnicate"}, "vostrel: unknown command 'frobnicate'\n"},
    };
    for (const Case& c : cases)
    {
        const CommandRun run = runVostrel(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.contains(c.message)) << run.errors.toStdString();
    }
}

TEST(Conventions, CountsInWords)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("s.yxdb"), sampleFile());
    const CommandRun run = runVostrel(QStringList{"check", folder.filePath("s.yxdb")});
    EXPECT_EQ(run.output, "4 records\n");
    const CommandRun sample = runVostrel(QStringList{"sample", folder.filePath("new.yxdb")});
    EXPECT_EQ(sample.exitCode, 0);
    EXPECT_TRUE(sample.errors.contains("wrote " + folder.filePath("new.yxdb") + ": 17 columns, 4 records"))
        << sample.errors.toStdString();
    EXPECT_EQ(fileBytes(folder.filePath("new.yxdb")), sampleFile());
}

// On a terminal, a large file shows a bar on standard error; the count comes on a line of its own.
TEST(Conventions, ProgressBarClearsItsLineWhenItEnds)
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed: no terminal to show the bar on";
    QTemporaryDir folder;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const YxdbWriter::Layout layout({YxdbWriter::Column{"b", "Blob"}});
    YxdbWriter::Options uncompressed;
    uncompressed.compressed = false; // the file stays as large as its record
    YxdbWriter::FileWriter writer(&buffer, layout, uncompressed);
    // 33 << 20 is 34,603,008 bytes in one record. Repeated 'x' would shrink to very little if
    // compressed, and the bar is for large files.
    writer.addRecord(YxdbWriter::Record(layout).setBytes(0, QByteArray(33 << 20, 'x')));
    writer.finish();
    writeBytes(folder.filePath("big.yxdb"), buffer.data());

    QProcess process;
    // -e makes script return the command's exit code, which is checked below; -q drops script's
    // own messages, -c takes the command as one string, and the typescript goes to /dev/null.
    process.start(script, {"-qec", QStringLiteral("%1 check %2").arg(QStringLiteral(VOSTREL_VOSTREL_PATH), folder.filePath("big.yxdb")),
                           "/dev/null"});
    ASSERT_TRUE(process.waitForFinished(60000));
    // A terminal carries both streams of the command in one, and turns each \n into \r\n. The
    // expected text is thus the full bar, \r and ESC[K to erase its line, then the count.
    const QByteArray terminal = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << terminal.toStdString();
    // What follows starts where the bar stood.
    EXPECT_TRUE(terminal.contains("] 100%\r\033[K1 record\r\n")) << terminal.toStdString();
}

// --schema writes where -o says, in the format that --format or the name says (TSV by default).
TEST(Conventions, SchemaHonoursOutputAndFormat)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("s.yxdb"), sampleFile());
    // Among these cases the layout line comes before the table in TSV alone; CSV and JSON start
    // with the header or the first object. An empty size is nothing in TSV and "" in CSV.
    expectWrittenStarts(folder, {"--schema"}, {
        {{}, "-", "layout\tclassic\nindex\tname\thost type\tyxdb type\tsize\n0\tId\tFloat\tInt32\t\n"},
        {{"--format", "csv"}, "-", "index,name,host type,yxdb type,size\r\n0,Id,Float,Int32,\"\"\r\n"},
        {{"--format", "jsonl"}, "-", "{\"index\":\"0\",\"name\":\"Id\",\"host type\":\"Float\",\"yxdb type\":\"Int32\""},
        {{}, "schema.csv", "index,name,host type"},
        {{}, "schema.tsv", "layout\tclassic\nindex\tname\t"},
        {{}, "schema.jsonl", "{\"index\":\"0\",\"name\":\"Id\""},
        {{}, "schema.json", "[\n{\"index\":\"0\",\"name\":\"Id\""},
        {{"--format", "tsv"}, "schema.txt", "layout\tclassic\nindex\tname\t"},
    });
    // The last case above left this file; without the removal the check that the refused run
    // creates nothing would fail.
    QFile::remove(folder.filePath("schema.txt"));
    CommandCall unknown;
    // No --format and an extension that names no format: refused with 2, not written as the
    // default TSV.
    unknown.arguments = QStringList{"read", "s.yxdb", "--schema", "-o", "schema.txt"};
    unknown.workingDirectory = folder.path();
    EXPECT_EQ(runVostrel(unknown).exitCode, 2);
    EXPECT_FALSE(QFile::exists(folder.filePath("schema.txt")));
}
