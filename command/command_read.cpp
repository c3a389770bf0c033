// vostrel read FILE...: the rows of .yxdb files as CSV, TSV, JSON lines or GeoJSON, read by
// the plug-in's ReadAlteryx action through the host's run driver. vostrel check reads
// and decodes every record without writing rows; vostrel sample writes a small file.
#include "host/actionitem.h"
#include "host/cells.h"
#include "commands.h"
#include "failurereport.h"
#include "yxdb/fieldtypes.h"
#include "formatchoice.h"
#include "hosttypename.h"
#include "host/globalparameters.h"
#include "interruption.h"
#include "host/mainui.h"
#include "output.h"
#include "outputsettling.h"
#include "progressbar.h"
#include "readeroptions.h"
#include "inputname.h"
#include "readrows.h"
#include "runnercontext.h"
#include "host/rundriver.h"
#include "samefile.h"
#include "tablewriter/csvsafe.h"
#include "schematext.h"
#include "tablewriter/tablewriter.h"
#include "host/xmlnode.h"
#include "yxdb/filedescription.h"
#include "yxdb/yxdbheader.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
struct ReadOptions : ReaderOptions
{
    std::string output;
    std::string format;
    bool schema = false;
    bool partial = false;
    bool csvSafe = false;
    std::string geometry; // GeoJSON: the column of the geometry
    std::string lineEnding = "crlf"; // CSV
};

struct Input : InputName
{
    explicit Input(const std::string& given) : InputName(given, QStringLiteral("/dev/stdin")) {}
};

// Reads every cell as the host would, without keeping any of it.
class TouchingSink final : public RowSink
{
public:
    Q_NEVER_INLINE void columns(const OneRow& row) override
    {
        width = row.numberOfColumns;
        floats.clear();
        keys.clear();
        strings.clear();
        for (int i = 0; i < row.numberOfColumns; ++i)
        {
            switch (row.getMetaType(i).type)
            {
            case MetaTypeFloat:
                floats.push_back(i);
                break;
            case MetaTypeKey:
                keys.push_back(i);
                break;
            case MetaTypeString:
                strings.push_back(i);
                break;
            }
        }
    }
    void consume(const OneRow& row) override
    {
        // The types are the row's for the whole run; grouped once, the cells need no test each.
        if (width != row.numberOfColumns)
            columns(row);
        const char* const* cells = row.cellAddresses;
        quint64 sum = checksum;
        for (const int i : floats)
        {
            quint64 bits;
            std::memcpy(&bits, cells[i], 8);
            sum += bits;
        }
        for (const int i : keys)
            sum += Cells::keyCellValue(cells[i]);
        if (!strings.empty())
            sum += stringUnits(cells);
        checksum = sum;
    }
    quint64 checksum = 0;

private:
    // Apart from the numbers' loops, which then keep their registers to themselves.
    Q_NEVER_INLINE quint64 stringUnits(const char* const* cells) const
    {
        quint64 sum = 0;
#if defined(__SSE2__)
        __m128i wide = _mm_setzero_si128();
#endif
        for (const int i : strings)
        {
            const char* cell = cells[i];
            quint32 n;
            const int prefix = Cells::readPrefix(cell, &n);
            // Every byte of the units is read, sixteen or eight at a time; the
            // last piece overlaps the one before, so that no loop goes byte by
            // byte and none reads past the cell.
            const char* units = cell + prefix;
            const size_t bytes = n > 1 ? 2 * size_t(n - 1) : 0;
#if defined(__SSE2__)
            if (bytes >= 16)
            {
                for (size_t at = 0; at + 16 <= bytes; at += 16)
                    wide = _mm_add_epi64(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at)));
                wide = _mm_add_epi64(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + bytes - 16)));
                continue;
            }
#endif
            if (bytes >= 8)
            {
                quint64 word;
                for (size_t at = 0; at + 8 <= bytes; at += 8)
                {
                    std::memcpy(&word, units + at, 8);
                    sum += word;
                }
                std::memcpy(&word, units + bytes - 8, 8);
                sum += word;
            }
            else if (bytes >= 4)
            {
                quint32 first, last;
                std::memcpy(&first, units, 4);
                std::memcpy(&last, units + bytes - 4, 4);
                sum += first + quint64(last);
            }
            else if (bytes == 2)
            {
                quint16 unit;
                std::memcpy(&unit, units, 2);
                sum += unit;
            }
        }
#if defined(__SSE2__)
        sum += quint64(_mm_cvtsi128_si64(wide)) + quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(wide, wide)));
#endif
        return sum;
    }

    int width = -1;
    std::vector<int> floats;
    std::vector<int> keys;
    std::vector<int> strings;
};

QStringList failureMessages(const RunResult& result, const Input& input, ActionItem& action)
{
    const QVector<QString> columns = action.getOutputRowForOutputPin(0)->getColNamesDeep();
    QStringList messages;
    for (const QString& message : result.log)
        messages << FailureReport::inContext(message, input.shown, input.path, columns);
    if (messages.isEmpty())
        messages << QStringLiteral("vostrel: %1: the run failed").arg(input.shown);
    if (result.rows == 0)
    {
        const QString reason = FailureReport::unreadableReason(input.path);
        if (!reason.isEmpty())
            messages.first() += QStringLiteral(": ") + reason;
        else if (!input.standardInput)
        {
            const QString hint = FailureReport::yxdbSignatureHint(input.path, input.shown);
            if (!hint.isEmpty())
                messages << hint;
        }
    }
    return messages;
}

template <typename Sink>
RunEnd runReader(RunnerContext& context, const ReaderOptions& options, const Input& input, Sink* sink)
{
    RunEnd run;
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action =
        context.makeAction(QStringLiteral("ReadAlteryx"), readerSettings(options, input.path), &parameters);
    if (!action)
    {
        run.failed = true;
        return run;
    }
    StoppingSink stopping(sink, action.get());
    RunDriver driver(&parameters);
    ProgressBar progress(input.path);
    progress.attach(driver);
    const RunResult result = driver.run({action.get()}, nullptr, &stopping);
    run.rows = result.rows;
    if (Interruption::requested())
    {
        progress.clear();
        run.interrupted = true;
        return run;
    }
    progress.end();
    if (result.failed)
    {
        run.failed = true;
        run.messages = failureMessages(result, input, *action);
    }
    else
    {
        // A run that succeeded may still say what it could not read.
        const QVector<QString> columns = action->getOutputRowForOutputPin(0)->getColNamesDeep();
        for (const QString& message : result.log)
            run.messages << FailureReport::inContext(message, input.shown, input.path, columns);
    }
    return run;
}

void printAll(const QStringList& messages)
{
    for (const QString& message : messages)
        printError(message);
}

// What the command learns about a file before or beside its run, in one place:
// the format library's description of its columns (name, type and size
// attributes) and its layout; no columns when the file cannot be read.
QVector<YxdbColumnDescription> describedColumns(const QString& path)
{
    return describeYxdbFile(path).columns;
}

// Whether the input can be looked at ahead of its run: a pipe would lose its bytes.
bool regularFile(const Input& input)
{
    struct stat status;
    return !input.standardInput && ::stat(QFile::encodeName(input.path).constData(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

// What a run's input says of itself, read once ahead of the run: only from a
// regular file, since a pipe would lose its bytes; no columns otherwise.
YxdbFileDescription describedAhead(const Input& input)
{
    return regularFile(input) ? describeYxdbFile(input.path) : YxdbFileDescription{};
}

// Whether the reader's workers make most of the file's cells (shareThreads):
// those of its text, beside a variable part, which they make unless a blob or
// shape is among them. Every text of an e2 file is variable in the form its
// workers image.
bool readerMakesText(const YxdbFileDescription& described)
{
    const YxdbColumnMix mix = columnMix(described.columns);
    return mix.binary == 0 && (described.e2 ? mix.text : mix.variableText) > 0 && mix.text > mix.other;
}

// The columns as the action's first step declares them, beside the metadata's
// types. The first step also decodes the first record; a failure there says
// nothing about the columns, so only a failure before they are declared counts.
int printSchema(RunnerContext& context, const ReadOptions& options, const Input& input)
{
    if (input.standardInput)
    {
        printError(QStringLiteral("vostrel: --schema reads a file, not standard input"));
        return 2;
    }
    // The metadata is read by the action and again here: a pipe would give its bytes once.
    struct stat status;
    if (::stat(QFile::encodeName(input.path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        printError(QStringLiteral("vostrel: --schema reads a regular file, not a pipe or device: %1").arg(input.shown));
        return 2;
    }
    // The file's columns, whatever --columns, --limit and --offset choose; no record is read.
    ReadOptions whole = options;
    whole.columns.clear();
    whole.offset = 0;
    whole.limit = 0;
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action =
        context.makeAction(QStringLiteral("ReadAlteryx"), readerSettings(whole, input.path), &parameters);
    if (!action)
        return 1;
    MainUI::takeLog();
    action->startRun();
    action->rowStep(action.get());
    const bool failed = action->stopFlag || parameters.runStatus == 5;
    RunResult result;
    result.log = MainUI::takeLog();
    const OneRow* row = action->getOutputRowForOutputPin(0);
    const QVector<QString> names = row->getColNamesDeep();
    const YxdbFileDescription described = describeYxdbFile(input.path);
    const QVector<YxdbColumnDescription>& types = described.columns;
    bool declared = names.size() == types.size() && !types.isEmpty();
    for (int i = 0; declared && i < types.size(); ++i)
        declared = names.at(i) == types.at(i).name;
    action->freeRunMemory();
    if (failed && !declared)
    {
        printAll(failureMessages(result, input, *action));
        return 1;
    }
    QVector<QStringList> rows;
    for (int i = 0; i < row->numberOfColumns; ++i)
    {
        const YxdbColumnDescription type = types.value(i);
        rows << QStringList{QString::number(i), names.value(i), QLatin1String(hostTypeName(row->getMetaType(i).type)),
                            type.type, type.size};
    }
    // TSV unless --format or the output's name says otherwise.
    const QString target = options.output.empty() ? QStringLiteral("-") : QString::fromStdString(options.output);
    TableFormat format = TableFormat::Tsv;
    if (!options.format.empty() || FormatChoice::fromExtension(target, &format))
        format = FormatChoice::choose(options.format, target);
    Output output(target);
    if (FormatChoice::isJsonArray(options.format, target))
        output.writeJsonArray();
    QByteArray text = schemaText({"index", "name", "host type", "yxdb type", "size"}, rows, format,
                                 options.lineEnding == "lf");
    // The person's form names the layout above the table; CSV and JSON Lines stay one table.
    if (format == TableFormat::Tsv)
        text.prepend(described.e2 ? "layout\te2\n" : "layout\tclassic\n");
    if (!output.open() || !output.write(text) || !output.commit())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2").arg(output.name(), output.errorString()));
        return 1;
    }
    return 0;
}

// The column that a FeatureCollection takes its geometry from: the one --geometry
// names, else the file's first SpatialObj column; -1 for none. -2 after a usage
// error has been printed.
int geometryColumnOf(const ReadOptions& options, const Input& input)
{
    if (input.standardInput)
    {
        printError(QStringLiteral("vostrel: --format geojson reads a file, not standard input"));
        return -2;
    }
    // The metadata is read once here and again by the run: a pipe would lose its first bytes.
    struct stat status;
    if (::stat(QFile::encodeName(input.path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        printError(QStringLiteral("vostrel: --format geojson reads a regular file, not a pipe or device: %1").arg(input.shown));
        return -2;
    }
    const QVector<YxdbColumnDescription> columns = describedColumns(input.path);
    const QString wanted = QString::fromStdString(options.geometry);
    for (int i = 0; i < columns.size(); ++i)
    {
        // By the reader's own reading of type names.
        const bool spatial = fieldTypeFromName(columns.at(i).type) == int(YxdbFieldType::SpatialObj);
        if (wanted.isEmpty() ? spatial : columns.at(i).name == wanted)
        {
            if (spatial)
                return i;
            printError(QStringLiteral("vostrel: column '%1' is not a SpatialObj column").arg(wanted));
            return -2;
        }
    }
    if (wanted.isEmpty())
        return -1;
    printError(QStringLiteral("vostrel: no column '%1' in %2").arg(wanted, input.shown));
    return -2;
}

// CSV and TSV have no form for a shape unless it is asked for: said once, before
// the rows, for each such column of a regular file (a pipe gives its metadata once).
void sayWhereShapesGo(const ReadOptions& options, const Input& input, const YxdbFileDescription& described,
                      TableFormat format)
{
    if ((format != TableFormat::Csv && format != TableFormat::Tsv) || options.flags.doBlob || options.flags.spatialAsGeoJSON)
        return;
    for (const YxdbColumnDescription& column : described.columns)
        if (fieldTypeFromName(column.type) == int(YxdbFieldType::SpatialObj))
            printError(QStringLiteral("vostrel: %1: the SpatialObj column '%2' is left empty in %3: --geojson gives "
                                      "its GeoJSON text, --blobs its bytes")
                           .arg(input.shown, column.name, format == TableFormat::Csv ? "CSV" : "TSV"));
}

// The columns the reader makes exact decimal text of, by name: numbers to the table writer.
// Only a regular file is described ahead; a pipe's are written as texts.
QSet<QString> numberTextColumns(const ReadOptions& options, const YxdbFileDescription& described)
{
    QSet<QString> names;
    if (options.int64AsDouble)
        return names;
    for (const YxdbColumnDescription& column : described.columns)
    {
        const int type = fieldTypeFromName(column.type);
        if (type == int(YxdbFieldType::Int64) || type == int(YxdbFieldType::FixedDecimal))
            names.insert(column.name);
    }
    return names;
}

// Writes one file's rows to output; the output is committed or discarded here.
int readInto(RunnerContext& context, const ReadOptions& options, const Input& input, Output& output,
             TableFormat format)
{
    ReadOptions reading = options;
    int geometryColumn = -1;
    if (format == TableFormat::GeoJson)
    {
        geometryColumn = geometryColumnOf(options, input);
        if (geometryColumn == -2)
            return 2;
        reading.flags.spatialAsGeoJSON = true;
    }
    else if (!options.geometry.empty())
    {
        printError(QStringLiteral("vostrel: --geometry goes with --format geojson"));
        return 2;
    }
    if (!output.open())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2").arg(output.name(), output.errorString()));
        return 1;
    }
    // GeoJson is written on the run thread: the reader takes every thread, as many as by default.
    const int threads = options.threads                  ? options.threads
                        : format == TableFormat::GeoJson ? defaultThreadCount()
                                                         : defaultThreadCount(mostReadThreads);
    const YxdbFileDescription described = describedAhead(input);
    int formatting = threads;
    if (format != TableFormat::GeoJson)
    {
        const ThreadShare share = shareThreads(threads, readerMakesText(described));
        reading.threads = share.reading;
        formatting = share.formatting;
    }
    sayWhereShapesGo(options, input, described, format);
    TableWriter writer(output, format, formatting);
    writer.setGeometryColumn(geometryColumn);
    if (options.lineEnding == "lf")
        writer.endCsvLinesWithLf();
    const QSet<QString> numberTexts = numberTextColumns(options, described);
    writer.setNumberTextColumns(numberTexts);
    CsvSafeSink safe(&writer, format);
    safe.setNumberTextColumns(numberTexts);
    const RunEnd run = options.csvSafe ? runReader(context, reading, input, &safe)
                                       : runReader(context, reading, input, &writer);
    return settleOutput(output, writer, run, options.partial);
}

int readFiles(RunnerContext& context, const ReadOptions& options)
{
    QStringList inputs;
    if (!namedInputs(options.files, &inputs))
    {
        printError(QStringLiteral("vostrel: standard input can be read once"));
        return 2;
    }
    if (options.schema)
    {
        const QString target = options.output.empty() ? QStringLiteral("-") : QString::fromStdString(options.output);
        const QString refused = FormatChoice::unknownExtension(options.format, target);
        if (!refused.isEmpty() || (target != QLatin1String("-") && inputs.size() > 1) || isFolderTarget(options.output))
        {
            printError(refused.isEmpty() ? QStringLiteral("vostrel: --schema -o FILE reads one file") : refused);
            return 2;
        }
        if (sameFile(inputs.first(), target))
        {
            printError(QStringLiteral("vostrel: %1 is the input itself; nothing written").arg(target));
            return 2;
        }
        int status = 0;
        for (const std::string& file : options.files)
            status = qMax(status, printSchema(context, options, Input(file)));
        return status;
    }

    const bool toFolder = isFolderTarget(options.output);
    if (!toFolder)
    {
        if (inputs.size() > 1)
        {
            printError(QStringLiteral("vostrel: several files are read into a folder: -o FOLDER/"));
            return 2;
        }
        const QString target = options.output.empty() ? QStringLiteral("-") : QString::fromStdString(options.output);
        if (sameFile(inputs.first(), target))
        {
            printError(QStringLiteral("vostrel: %1 is the input itself; nothing written")
                           .arg(target == QLatin1String("-") ? QStringLiteral("standard output") : target));
            return 2;
        }
        const QString refused = FormatChoice::unknownExtension(options.format, target);
        if (!refused.isEmpty())
        {
            printError(refused);
            return 2;
        }
        Output output(target);
        if (FormatChoice::isJsonArray(options.format, target))
            output.writeJsonArray();
        return readInto(context, options, Input(options.files.front()), output,
                        FormatChoice::choose(options.format, target));
    }

    // One output per input, NAME.EXT in the folder; all checked before any is written.
    const QString folder = QString::fromStdString(options.output);
    const TableFormat format = FormatChoice::choose(options.format, QString());
    QStringList targets;
    QSet<QString> seen;
    for (const QString& input : inputs)
    {
        if (input == QLatin1String("-"))
        {
            printError(QStringLiteral("vostrel: standard input has no name to write into %1").arg(folder));
            return 2;
        }
        const QString target =
            QDir(folder).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') + FormatChoice::extension(options.format));
        const QString key = QFileInfo(target).absoluteFilePath();
        if (seen.contains(key))
        {
            printError(QStringLiteral("vostrel: two inputs would both be written to %1").arg(target));
            return 2;
        }
        seen.insert(key);
        const QString reading = inputWrittenAsOutput(inputs, target);
        if (!reading.isNull())
        {
            printError(QStringLiteral("vostrel: %1 would be written over the input %2; nothing written").arg(target, reading));
            return 2;
        }
        targets << target;
    }
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
    {
        printError(QStringLiteral("vostrel: cannot make the folder %1").arg(folder));
        return 1;
    }
    int failures = 0;
    for (int i = 0; i < inputs.size(); ++i)
    {
        Output output(targets.at(i));
        if (FormatChoice::isJsonArray(options.format, QString()))
            output.writeJsonArray();
        const int status = readInto(context, options, Input(options.files.at(size_t(i))), output, format);
        if (status > 2)
            return status;
        if (status != 0)
            ++failures;
    }
    if (failures && inputs.size() > 1)
        printError(QStringLiteral("vostrel: %1 of %2 files failed").arg(failures).arg(inputs.size()));
    return failures ? 1 : 0;
}

int checkFiles(RunnerContext& context, const ReaderOptions& options)
{
    if (std::count(options.files.begin(), options.files.end(), std::string("-")) > 1)
    {
        printError(QStringLiteral("vostrel: standard input can be read once"));
        return 2;
    }
    const bool several = options.files.size() > 1;
    Output stdoutput;
    int failures = 0;
    for (const std::string& file : options.files)
    {
        const Input input(file);
        TouchingSink sink;
        const RunEnd run = runReader(context, options, input, &sink);
        if (run.interrupted)
            return reportInterruption(nullptr);
        QString line;
        if (run.failed)
        {
            ++failures;
            if (several)
            {
                line = run.messages.value(0).mid(int(std::strlen("vostrel: ")));
                if (!line.startsWith(input.shown + QStringLiteral(": ")))
                    line = input.shown + QStringLiteral(": ") + line;
                printAll(run.messages.mid(1));
            }
            else
            {
                line = countText(run.rows, "record", "records") + QStringLiteral(" before the failure");
                printAll(run.messages);
            }
        }
        else
        {
            printAll(run.messages);
            line = countText(run.rows, "record", "records");
            if (several)
                line = input.shown + QStringLiteral(": ") + line;
        }
        if (!stdoutput.write((line + QLatin1Char('\n')).toUtf8()))
        {
            printError(QStringLiteral("vostrel: standard output: %1").arg(stdoutput.errorString()));
            return 1;
        }
    }
    return failures ? 1 : 0;
}

int writeSample(const std::string& path)
{
    QBuffer bytes;
    bytes.open(QIODevice::ReadWrite);
    const int records = YxdbWriter::writeSample(&bytes);
    Output output(QString::fromStdString(path));
    if (!output.open() || !output.write(bytes.data()) || !output.commit())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2").arg(output.name(), output.errorString()));
        return 1;
    }
    printError(QStringLiteral("vostrel: wrote %1: %2, %3")
                   .arg(output.name(), countText(YxdbWriter::sampleColumns().size(), "column", "columns"),
                        countText(records, "record", "records")));
    return 0;
}
} // namespace

RunEnd readRows(RunnerContext& context, const ReaderOptions& options, const std::string& file, ByteSink& sink,
                TableFormat format, bool* written)
{
    TableWriter writer(sink, format, 1);
    const RunEnd run = runReader(context, options, Input(file), &writer);
    *written = writer.finish();
    return run;
}

void addReadCommands(CLI::App& app, CommandList& commands)
{
    auto read = std::make_shared<ReadOptions>();
    CLI::App* readParser =
        app.add_subcommand("read", "write the rows of .yxdb files as " + FormatChoice::words() + " (default csv)");
    addReaderOptions(readParser, *read);
    readParser->add_option("-o,--output", read->output,
                           "output file, replaced only when the run succeeds (default or -: standard output); "
                           "FOLDER/ for one NAME.EXT per input");
    FormatChoice::addOption(readParser, &read->format);
    FormatChoice::addLineEndingOption(readParser, &read->lineEnding);
    readParser->add_flag("--partial", read->partial, "on a failure, keep the rows read before it in the output file");
    readParser->add_flag("--csv-safe", read->csvSafe,
                         "CSV, TSV: put ' before a text that begins with =, +, -, @, a tab or a carriage return");
    readParser->add_flag("--schema", read->schema, "print the columns with their host and .yxdb types instead");
    readParser->add_option("--geometry", read->geometry,
                           "with --format geojson: the SpatialObj column of the geometry (default: the first)")
        ->type_name("NAME");
    Command readCommand{readParser, [read](RunnerContext& context) { return readFiles(context, *read); }};
    readCommand.needsApplication = false;
    commands.push_back(readCommand);

    auto check = std::make_shared<ReaderOptions>();
    CLI::App* checkParser =
        app.add_subcommand("check", "read and decode every record of .yxdb files, print the count of each");
    addReaderOptions(checkParser, *check);
    Command checkCommand{checkParser, [check](RunnerContext& context) { return checkFiles(context, *check); }};
    checkCommand.needsApplication = false;
    commands.push_back(checkCommand);

    auto sample = std::make_shared<std::string>();
    CLI::App* sampleParser = app.add_subcommand("sample", "write a small .yxdb file with one column of every type");
    sampleParser->add_option("file", *sample, "the file to write (- for standard output)")->required();
    Command sampleCommand{sampleParser, [sample](RunnerContext&) { return writeSample(*sample); }};
    sampleCommand.needsPlugin = false;
    commands.push_back(sampleCommand);
}
