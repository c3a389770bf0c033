// vostrel read FILE.yxdb: the rows of a .yxdb file as CSV, TSV or JSON lines, read by
// the plug-in's ReadAlteryx action through the host's run driver. vostrel check reads
// and decodes every record without writing rows; vostrel sample writes a small file.
#include "actionitem.h"
#include "cells.h"
#include "commands.h"
#include "geojsonwriter.h"
#include "globalparameters.h"
#include "mainui.h"
#include "runnercontext.h"
#include "rundriver.h"
#include "tablewriter.h"
#include "xmlnode.h"
#include "yxdbwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// Used by both read and check. The check command binds just the options of addSettingFlags, so
// there the output, format, schema and geometry fields keep their defaults.
struct ReadOptions
{
    std::string file;
    std::string output;
    std::string format = "csv";
    bool schema = false;
    bool int16ToKey = false;
    bool int32ToKey = false;
    bool int64ToKey = false;
    bool blobs = false;
    // A person converting a file wants its text right, whatever the action's own default.
    std::string encoding = "auto";
    bool latin1 = false;
    bool geoJson = false;
    std::string geometry; // --format geojson: the geometry column
};

// The options that change how the action decodes the file, the same for read and check. The parser
// keeps references into options, so the object must stay where it is until parsing is done.
void addSettingFlags(CLI::App* parser, ReadOptions& options)
{
    parser->add_option("file", options.file, "the .yxdb file")->required();
    parser->add_flag("--int16-to-key", options.int16ToKey, "Int16 fields become Key columns");
    parser->add_flag("--int32-to-key", options.int32ToKey, "Int32 fields become Key columns");
    parser->add_flag("--int64-to-key", options.int64ToKey, "Int64 fields become Key columns");
    parser->add_flag("--blobs", options.blobs, "Blob and SpatialObj fields as hexadecimal text");
    CLI::Option* encoding =
        parser->add_option("--encoding", options.encoding,
                           "8-bit text fields: utf8, latin1, or auto (each value UTF-8 when it is, else Windows-1252)")
            ->check(CLI::IsMember({"utf8", "latin1", "auto"}))
            ->capture_default_str();
    // The default "auto" does not count as --encoding being given, so --latin1 alone is accepted.
    // The encoding field then still says "auto".
    parser->add_flag("--latin1", options.latin1, "the same as --encoding latin1")->excludes(encoding);
    parser->add_flag("--geojson", options.geoJson, "SpatialObj fields as GeoJSON geometry text");
}

// Turns the options into the action's attributes. A flag that is off writes nothing, which leaves
// the action's own default in force.
QStringList settingsOf(const ReadOptions& options)
{
    QStringList settings{QStringLiteral("fileName=") + QFileInfo(QString::fromStdString(options.file)).absoluteFilePath()};
    if (options.int16ToKey)
        settings << QStringLiteral("int16ToKey=1");
    if (options.int32ToKey)
        settings << QStringLiteral("int32ToKey=1");
    if (options.int64ToKey)
        settings << QStringLiteral("int64ToKey=1");
    if (options.blobs)
        settings << QStringLiteral("doBlob=1");
    // latin1 is tested first because encoding still holds "auto" beside it; the other order would
    // switch on detection instead. "utf8" writes neither setting.
    if (options.latin1 || options.encoding == "latin1")
        settings << QStringLiteral("encoding=1");
    else if (options.encoding == "auto")
        settings << QStringLiteral("detectEncoding=1");
    // The geojson output format needs the geometry as GeoJSON text, so it turns this on even
    // without the --geojson flag.
    if (options.geoJson || options.format == "geojson")
        settings << QStringLiteral("spatialAsGeoJSON=1");
    return settings;
}

// A bar on standard error while a large file is read, from the action's completion.
class ProgressBar
{
public:
    ProgressBar(const std::string& file)
    {
        const qint64 largeFile = 32ll << 20;
        // The bar needs a terminal on standard error and a file of at least 32 MiB (33554432
        // bytes). Redirected error output therefore gets no control characters, and a missing
        // file, with size 0, gets no bar.
        shown = isatty(STDERR_FILENO) && QFileInfo(QString::fromStdString(file)).size() >= largeFile;
    }
    ~ProgressBar()
    {
        // Goes back to the start of the line and erases it, so that what is printed next does not
        // run into the bar.
        if (drawn)
            std::fputs("\r\033[K", stderr);
    }
    // The listener holds this object's address, so the bar must live until the driver's run has
    // returned.
    void attach(RunDriver& driver)
    {
        if (shown)
            driver.setProgressListener([this](const ActionItem& action) { draw(action.computeCompletion()); }, 4096);
    }

private:
    void draw(float completion)
    {
        // Cut to a whole percent and held to 0..100, so the bar's two parts never get a negative
        // length. A completion of 0.5 gives 50, drawn as 20 '#' and 20 '.'.
        const int percent = qBound(0, int(completion * 100.0f), 100);
        // The listener may come many times within one percent; the line is redrawn when the number
        // changes. Starting lastPercent at -1 lets 0% be drawn as well.
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        drawn = true;
        const int width = 40;
        const int filled = percent * width / 100;
        std::string bar(size_t(filled), '#');
        bar.append(size_t(width - filled), '.');
        std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
        std::fflush(stderr);
    }

    bool shown = false;
    bool drawn = false;
    int lastPercent = -1;
};

// Reads every cell as the host would, without keeping any of it.
class TouchingSink : public RowSink
{
public:
    void consume(const OneRow& row) override
    {
        for (int i = 0; i < row.numberOfColumns; ++i)
        {
            const char* cell = row.cellAddresses[i];
            switch (row.getMetaType(i).type)
            {
            case MetaTypeString:
            {
                quint32 n;
                // Returns the length of the prefix, where the units begin, and fills in n.
                const int prefix = Cells::readPrefix(cell, &n);
                const uchar* units = reinterpret_cast<const uchar*>(cell + prefix);
                // n is one more than the number of units: with n = 3 the loop reads units 0 and 1,
                // bytes 0 to 3. Counting from 1 instead of up to n - 1 matters for n = 0, where
                // the unsigned subtraction would wrap round to a huge count.
                for (quint32 u = 1; u < n; ++u)
                    checksum += units[2 * (u - 1)] | (units[2 * (u - 1) + 1] << 8);
                break;
            }
            case MetaTypeKey:
                checksum += Cells::keyCellValue(cell);
                break;
            case MetaTypeFloat:
            {
                quint64 bits;
                // Copying the bytes avoids reading through a cast pointer, and summing the bits as
                // an integer treats NaN like other values.
                std::memcpy(&bits, cell, 8);
                checksum += bits;
                break;
            }
            }
        }
    }
    // Gives the reads above a result to go into. It is unsigned, so it wraps on overflow, and
    // checkFile does not print it.
    quint64 checksum = 0;
};

// Prints the run's messages, or a general one when the log is empty so that a failure is not
// silent. Returns the exit code 1 for the caller to pass on.
int reportFailure(const RunResult& result)
{
    for (const QString& message : result.log)
        printError(message);
    if (result.log.isEmpty())
        printError(QStringLiteral("vostrel: the run failed"));
    return 1;
}

// A run that succeeded may still have logged what it could not read.
void printWarnings(const RunResult& result)
{
    for (const QString& message : result.log)
        printError(message);
}

const char* hostTypeName(MetaTypeColumn type)
{
    // Without a default label the compiler can warn when a new type is not handled; a value
    // outside the cases would come out as "String".
    switch (type)
    {
    case MetaTypeKey:
        return "Key";
    case MetaTypeFloat:
        return "Float";
    case MetaTypeString:
        break;
    }
    return "String";
}

// The attributes stay as text, the size too, since they are printed or compared but not calculated
// with.
struct MetadataColumn
{
    QString name;
    QString type;
    QString size;
};

// The metadata's own description of the columns: name, type and size attributes.
QVector<MetadataColumn> metadataColumns(const QString& path)
{
    // The file starts with a 512-byte header whose bytes 80 to 83 count the UTF-16 units of the
    // XML that follows. An empty result stands for a file that cannot be opened, is too short or
    // has an impossible count; no message is printed here.
    QVector<MetadataColumn> types;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return types;
    const QByteArray header = file.read(512);
    if (header.size() != 512)
        return types;
    qint32 units;
    std::memcpy(&units, header.constData() + 80, 4);
    // The count is stored low byte first; this is a plain copy on little-endian machines and a
    // byte swap on others.
    units = qFromLittleEndian(units);
    // Widened to 64 bits before doubling, as a large count times two would overflow 32. A count of
    // 100 needs 200 bytes after the header, a file of at least 712. The test comes before the
    // read, so a damaged count does not ask for a huge buffer.
    if (units < 0 || 2 * qint64(units) > file.size() - 512)
        return types;
    QByteArray text = file.read(2 * qint64(units));
    // parseString is given a pointer without a length, so the text needs a 16-bit zero at its end.
    text.append(2, '\0');
    XMLNode root = XMLNode::parseString(reinterpret_cast<const ushort*>(text.constData()));
    // The parser's root may be the RecordInfo element itself or a node above it; both are
    // accepted.
    if (root.getName() != QLatin1String("RecordInfo"))
        root = root.getChildNode(QStringLiteral("RecordInfo"));
    // One entry per child, in file order, so that an index here can serve as a column index for
    // printSchema and geometryColumnOf.
    for (int i = 0; i < root.nChildNode(); ++i)
    {
        const XMLNode child = root.getChildNode(i);
        types.append({xmltoa(child.getAttribute(QStringLiteral("name"))), xmltoa(child.getAttribute(QStringLiteral("type"))),
                      xmltoa(child.getAttribute(QStringLiteral("size")))});
    }
    return types;
}

// The columns as the action's first step sets them up, beside the metadata's types.
int printSchema(ActionItem& action, const QString& path)
{
    action.startRun();
    // A single step is enough to set up the output columns. The step may also end the run, which
    // is not a failure by itself: the columns are still printed then.
    const bool ended = action.rowStep(&action);
    const bool failed = action.stopFlag || (action.globalParameters && action.globalParameters->runStatus == 5);
    // Taken on both paths, but shown just for a failure. Messages of a successful first step are
    // dropped.
    const QStringList log = MainUI::takeLog();
    if (ended && failed)
    {
        action.freeRunMemory();
        RunResult result;
        result.log = log;
        return reportFailure(result);
    }
    // The row is reached through the action, so the text is put together in full before
    // freeRunMemory and printed after it.
    const OneRow* row = action.getOutputRowForOutputPin(0);
    const QVector<QString> names = row->getColNamesDeep();
    const QVector<MetadataColumn> types = metadataColumns(path);
    std::string out = "index\tname\thost type\tyxdb type\tsize\n";
    for (int i = 0; i < row->numberOfColumns; ++i)
    {
        // value(i) gives an empty entry past the end, so when the metadata could not be read the
        // type and size stay blank while the host's columns are still listed.
        const MetadataColumn type = types.value(i);
        out += std::to_string(i) + '\t' + names.value(i).toStdString() + '\t' + hostTypeName(row->getMetaType(i).type) +
               '\t' + type.type.toStdString() + '\t' + type.size.toStdString() + '\n';
    }
    action.freeRunMemory();
    std::fputs(out.c_str(), stdout);
    return 0;
}

// The column that --format geojson takes its geometry from: the one named, or the
// first SpatialObj column; -1 for none. Exits with 2 through *usage for a bad name.
int geometryColumnOf(const ReadOptions& options, bool* usage)
{
    // An unreadable file gives no columns. Without a wanted name that returns -1 and leaves *usage
    // alone, so it is the action's run that meets the file's trouble.
    const QVector<MetadataColumn> columns =
        metadataColumns(QFileInfo(QString::fromStdString(options.file)).absoluteFilePath());
    const QString wanted = QString::fromStdString(options.geometry);
    for (int i = 0; i < columns.size(); ++i)
    {
        const bool spatial = columns.at(i).type.compare(QLatin1String("SpatialObj"), Qt::CaseInsensitive) == 0;
        if (wanted.isEmpty() && spatial)
            return i;
        // The name must match exactly, in case too, unlike the type above. The first column of
        // that name decides: if it is not spatial the search ends, even if a later one with the
        // same name is.
        if (!wanted.isEmpty() && columns.at(i).name == wanted)
        {
            if (spatial)
                return i;
            printError(QStringLiteral("vostrel: column '%1' is not a SpatialObj column").arg(wanted));
            *usage = true;
            return -1;
        }
    }
    // Reached with a name just when no column had it, since a match returns from inside the loop.
    if (!wanted.isEmpty())
    {
        printError(QStringLiteral("vostrel: no column '%1' in '%2'").arg(wanted, QString::fromStdString(options.file)));
        *usage = true;
    }
    return -1;
}

// Runs the action into the writer; what was delivered before a failure stays written.
template <typename Writer>
RunResult runInto(Writer& writer, ActionItem* action, GlobalParameters* parameters, const ReadOptions& options,
                  bool* written)
{
    RunDriver driver(parameters);
    // Local to this function, so the bar is wiped before the caller prints messages or warnings.
    ProgressBar progress(options.file);
    progress.attach(driver);
    const RunResult result = driver.run({action}, nullptr, &writer);
    *written = writer.finish();
    return result;
}

int readFile(RunnerContext& context, const ReadOptions& options)
{
    TableFormat format = TableFormat::Csv;
    const bool geoJsonFormat = options.format == "geojson";
    if (!options.geometry.empty() && !geoJsonFormat)
    {
        printError(QStringLiteral("vostrel: --geometry goes with --format geojson"));
        return 2;
    }
    // For geojson the value is a mere filler: GeoJsonWriter is used then and does not take a
    // TableFormat.
    if (options.format == "csv" || geoJsonFormat)
        format = TableFormat::Csv;
    else if (options.format == "tsv")
        format = TableFormat::Tsv;
    else if (options.format == "jsonl")
        format = TableFormat::Jsonl;
    else
    {
        printError(QStringLiteral("vostrel: --format is csv, tsv, jsonl or geojson"));
        return 2;
    }
    int geometryColumn = -1;
    // Looked up before the action is made and the output opened, so a wrong --geometry ends with 2
    // and leaves an existing output file as it was. --schema prints columns and needs no geometry.
    if (geoJsonFormat && !options.schema)
    {
        bool usage = false;
        geometryColumn = geometryColumnOf(options, &usage);
        if (usage)
            return 2;
    }

    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = context.makeAction(QStringLiteral("ReadAlteryx"), settingsOf(options), &parameters);
    if (!action)
        return 1;
    // Returns before the output is opened, so --schema prints to standard output and -o has no
    // effect on it.
    if (options.schema)
        return printSchema(*action, QFileInfo(QString::fromStdString(options.file)).absoluteFilePath());

    FILE* out = stdout;
    // Both no name and "-" mean standard output.
    if (!options.output.empty() && options.output != "-")
    {
        out = std::fopen(options.output.c_str(), "wb");
        if (!out)
        {
            printError(QStringLiteral("vostrel: cannot write '%1'").arg(QString::fromStdString(options.output)));
            return 1;
        }
    }
    RunResult result;
    // Set by runInto in both branches, and lowered below if closing the file fails.
    bool written;
    if (geoJsonFormat)
    {
        GeoJsonWriter writer(out, geometryColumn);
        result = runInto(writer, action.get(), &parameters, options, &written);
    }
    else
    {
        TableWriter writer(out, format);
        result = runInto(writer, action.get(), &parameters, options, &written);
    }
    // Closing can bring out a write error that had not shown before, such as a full disk, so its
    // result counts. Standard output is left open.
    if (out != stdout && std::fclose(out) != 0)
        written = false;
    // A failed run is reported ahead of a writing error, and both return 1. Rows delivered before
    // the failure remain in the output.
    if (result.failed)
        return reportFailure(result);
    if (!written)
    {
        printError(QStringLiteral("vostrel: writing the rows failed"));
        return 1;
    }
    printWarnings(result);
    return 0;
}

// Runs the same action with the same settings as read, but into a sink that just touches the
// cells, so decoding is exercised without writing a table.
int checkFile(RunnerContext& context, const ReadOptions& options)
{
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = context.makeAction(QStringLiteral("ReadAlteryx"), settingsOf(options), &parameters);
    if (!action)
        return 1;
    TouchingSink sink;
    RunDriver driver(&parameters);
    ProgressBar progress(options.file);
    progress.attach(driver);
    const RunResult result = driver.run({action.get()}, nullptr, &sink);
    if (result.failed)
    {
        // The count goes to standard output and shows how far the run got, which helps to find the
        // damaged record.
        std::printf("%lld records before the failure\n", static_cast<long long>(result.rows));
        return reportFailure(result);
    }
    std::printf("%lld records\n", static_cast<long long>(result.rows));
    printWarnings(result);
    return 0;
}

int writeSample(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // Truncate empties an existing file of that name as soon as it is opened.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
    {
        printError(QStringLiteral("vostrel: cannot write '%1'").arg(file.fileName()));
        return 1;
    }
    YxdbWriter::writeSample(&file);
    return 0;
}
} // namespace

void addReadCommands(CLI::App& app, CommandList& commands)
{
    // Shared with the lambda below, which keeps the fields alive for CLI11's references and for
    // the later run. read and check have an object each, so a flag of one does not reach the
    // other.
    auto read = std::make_shared<ReadOptions>();
    CLI::App* readParser = app.add_subcommand("read", "write the rows of a .yxdb file as CSV (default), TSV or JSON lines");
    addSettingFlags(readParser, *read);
    readParser->add_option("-o,--output", read->output, "output file (default: standard output)");
    // An unknown format is refused while parsing, before readFile tests the word again.
    readParser->add_option("--format", read->format, "csv, tsv, jsonl or geojson (a FeatureCollection)")
        ->check(CLI::IsMember({"csv", "tsv", "jsonl", "geojson"}));
    readParser->add_option("--geometry", read->geometry,
                           "with --format geojson: the SpatialObj column of the geometry (default: the first)");
    readParser->add_flag("--schema", read->schema, "print the columns with their host and .yxdb types instead");
    commands.push_back(Command{readParser, [read](RunnerContext& context) { return readFile(context, *read); }});

    auto check = std::make_shared<ReadOptions>();
    CLI::App* checkParser = app.add_subcommand("check", "read and decode every record of a .yxdb file, print the count");
    addSettingFlags(checkParser, *check);
    commands.push_back(Command{checkParser, [check](RunnerContext& context) { return checkFile(context, *check); }});

    auto sample = std::make_shared<std::string>();
    CLI::App* sampleParser = app.add_subcommand("sample", "write a small .yxdb file with one column of every type");
    sampleParser->add_option("file", *sample, "the file to write")->required();
    // The context goes unnamed because writing the sample needs neither the plug-in nor an action.
    commands.push_back(Command{sampleParser, [sample](RunnerContext&) { return writeSample(*sample); }});
}
