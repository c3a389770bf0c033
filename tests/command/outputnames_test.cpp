// The -o name chooses the format: a known extension, ".json" for one array of
// row objects, a ".gz" ending for gzip of any of them; an unknown one is refused.
#include "tests/support/commandrun.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
// Unpacks the file through zlib. A file that cannot be opened gives the text <absent>, so a
// missing output shows by name in the failed comparison and not as empty bytes.
QByteArray gunzipped(const QString& path)
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return "<absent>";
    QByteArray bytes;
    char buffer[4096];
    int n;
    // gzread gives the number of bytes unpacked, 0 at the end and a negative number on an error.
    // Both of the latter end the loop, so what was unpacked before an error is still returned for
    // the comparison.
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    gzclose(file);
    return bytes;
}

// The JSON lines as one array.
QJsonArray asArray(const QByteArray& jsonLines)
{
    QJsonArray rows;
    // Output that ends in a newline splits into one piece more than it has rows: "{}\n{}\n" gives
    // two objects and an empty piece. Skipping empty pieces keeps the array's size equal to the
    // number of rows.
    for (const QByteArray& line : jsonLines.split('\n'))
        if (!line.isEmpty())
            rows.append(QJsonDocument::fromJson(line).object());
    return rows;
}
} // namespace

// Three runs to standard output give the reference bytes, and each file written with -o must then
// hold the same content as the reference for its format.
TEST(ReadCommand, OutputNamesChooseTheFormatAndCompression)
{
    QTemporaryDir folder;
    const QString sample = folder.filePath("s.yxdb");
    writeBytes(sample, sampleFile());
    const QByteArray csv = runVostrel(QStringList{"read", sample}).output;
    const QByteArray jsonl = runVostrel(QStringList{"read", sample, "--format", "jsonl"}).output;
    const QByteArray geojson = runVostrel(QStringList{"read", sample, "--format", "geojson"}).output;
    // An empty expected value marks the JSON array cases below, so an empty reference would send
    // the CSV cases down the wrong branch.
    ASSERT_FALSE(csv.isEmpty());
    // Four is the number of rows in the sample. It also makes sure that the array comparison
    // further down cannot pass with two empty arrays.
    ASSERT_EQ(asArray(jsonl).size(), 4);
    struct Case
    {
        const char* name;
        QStringList options;
        QByteArray expected; // empty: a JSON array of the JSON lines
        bool compressed;
    };
    // The endings are matched without regard to case. An ending that names no format (.txt, or
    // .dat under .gz) leaves the choice to --format, with .gz still compressing, and a name with
    // no ending at all gives CSV.
    const Case cases[] = {
        {"rows.csv.gz", {}, csv, true},
        {"rows.CSV.GZ", {}, csv, true},
        {"rows.jsonl.gz", {}, jsonl, true},
        {"rows.geojson.gz", {}, geojson, true},
        {"rows.json", {}, QByteArray(), false},
        {"rows.json.gz", {}, QByteArray(), true},
        {"rows.txt", {"--format", "jsonl"}, jsonl, false},
        {"rows.dat.gz", {"--format", "csv"}, csv, true},
        {"rows", {}, csv, false},
    };
    for (const Case& c : cases)
    {
        // Both thread counts write to the same name, so the second run also replaces the file of
        // the first. The bytes must not depend on the number of threads.
        for (const char* threads : {"1", "4"})
        {
            SCOPED_TRACE(std::string(c.name) + " --threads " + threads);
            const QString target = folder.filePath(c.name);
            const CommandRun run = runVostrel(QStringList{"read", sample, "--threads", threads, "-o", target} + c.options);
            ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
            const QByteArray bytes = c.compressed ? gunzipped(target) : fileBytes(target);
            if (!c.expected.isEmpty())
            {
                EXPECT_EQ(bytes, c.expected);
                continue;
            }
            // The array is compared as parsed values and not as bytes, so its spacing and line
            // breaks are left open. The parse error is checked by itself because a failed parse
            // would otherwise show just as an empty array.
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << bytes.toStdString();
            EXPECT_EQ(document.array(), asArray(jsonl));
        }
    }

    // An extension that names no format is refused, unless --format says which.
    for (const QStringList& arguments : {QStringList{"read", sample, "-o", folder.filePath("rows.txt")},
                                         QStringList{"read", sample, "-o", folder.filePath("rows.xlsx.gz")},
                                         QStringList{"certs", "--pem", sample, "-o", folder.filePath("certs.txt")}})
    {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // The target is the last argument in each list. The cases above have already written
        // rows.txt, so without this removal the check that no file exists would fail on their
        // output.
        QFile::remove(arguments.last());
        const CommandRun run = runVostrel(arguments);
        // Status 2 is for a command line that is refused, while a run that starts and fails gives
        // 1. rows.xlsx.gz is refused for its .xlsx, as .gz alone names no format.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.contains(".csv, .tsv, .jsonl, .json, .geojson")) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(arguments.last()));
    }
}

// An empty table is still one JSON array; a folder of .json files.
TEST(ReadCommand, JsonArraysOfNoRowAndIntoAFolder)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("a.yxdb"), sampleFile());
    writeBytes(folder.filePath("b.yxdb"), sampleFile());
    // With two inputs the -o value is a folder, marked by its final slash and not made beforehand.
    // Each output takes its input's base name and the ending of the format, so a.yxdb becomes
    // out/a.json.
    const CommandRun run = runVostrel(
        QStringList{"read", folder.filePath("a.yxdb"), folder.filePath("b.yxdb"), "--format", "json", "-o", folder.filePath("out/")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    for (const char* name : {"out/a.json", "out/b.json"})
        EXPECT_EQ(QJsonDocument::fromJson(fileBytes(folder.filePath(name))).array().size(), 4) << name;

    // The input is a header line with no row after it, so the writer must open and close the array
    // without any row having started it.
    CommandCall empty;
    empty.arguments = QStringList{"certs", "-", "--col", "PEM", "--format", "json"};
    empty.input = "PEM\n";
    const CommandRun headerOnly = runVostrel(empty);
    ASSERT_EQ(headerOnly.exitCode, 0) << headerOnly.errors.toStdString();
    EXPECT_EQ(headerOnly.output, "[]\n");
}

// A SpatialObj column left empty says so once, and where its shapes are; a row
// whose only cell is empty is "" in CSV, never a blank line.
TEST(ReadCommand, ShapesLeftOutOfCsvAreNamedAndEmptyRowsStayRows)
{
    QTemporaryDir folder;
    const QString sample = folder.filePath("s.yxdb");
    writeBytes(sample, sampleFile());
    // The common start of the message up to the format's name, so that one text fits the CSV and
    // the TSV cases.
    const char* const said = "the SpatialObj column 'Shape' is left empty in";
    const struct
    {
        QStringList options;
        bool told;
    } cases[] = {
        {{}, true},
        {{"--format", "tsv"}, true},
        {{"--threads", "4"}, true},
        {{"--geojson"}, false},
        {{"--blobs"}, false},
        {{"--format", "jsonl"}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CommandRun run = runVostrel(QStringList{"read", sample} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // Counting, and not just searching, shows that the message comes once for the whole run
        // and not once for each row or thread. The options in the last three cases must bring no
        // message at all.
        EXPECT_EQ(run.errors.count(said), c.told ? 1 : 0) << run.errors.toStdString();
        if (c.told)
            EXPECT_TRUE(run.errors.contains("--geojson gives its GeoJSON text, --blobs its bytes")) << run.errors.toStdString();
    }

    // Builds a file in memory with one text column and the rows missing, "x", missing. No row has
    // a second cell whose comma would show that the row is there.
    QBuffer bytes;
    bytes.open(QIODevice::ReadWrite);
    const YxdbWriter::Layout layout({YxdbWriter::Column{"t", "V_String", 100}});
    YxdbWriter::FileWriter writer(&bytes, layout, YxdbWriter::Options());
    writer.addRecord(YxdbWriter::Record(layout).setMissing(0));
    writer.addRecord(YxdbWriter::Record(layout).setBytes(0, "x"));
    writer.addRecord(YxdbWriter::Record(layout).setMissing(0));
    // The file is complete only after finish(), so the buffer is read after it.
    writer.finish();
    writeBytes(folder.filePath("one.yxdb"), bytes.data());
    // Many CSV readers skip blank lines, and would then see one row here instead of three. The
    // quotes keep the count, with one thread and with four.
    for (const char* threads : {"1", "4"})
        EXPECT_EQ(runVostrel(QStringList{"read", folder.filePath("one.yxdb"), "--threads", threads}).output,
                  "t\r\n\"\"\r\nx\r\n\"\"\r\n");
}
