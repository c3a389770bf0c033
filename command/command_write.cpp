// vostrel write IN... -o OUT.yxdb: rows of CSV, JSON Lines or .yxdb files written as
// a classic .yxdb file by the plug-in's WriteAlteryx action through the host's run
// driver; a .yxdb input is read by ReadAlteryx and keeps its own types.
#include "commands.h"
#include "failurereport.h"
#include "host/actionitem.h"
#include "host/globalparameters.h"
#include "host/mainui.h"
#include "host/rowsource.h"
#include "host/rundriver.h"
#include "inputname.h"
#include "interruption.h"
#include "jsonlinesinput.h"
#include "csvinput.h"
#include "outputsettling.h"
#include "progressbar.h"
#include "readeroptions.h"
#include "runnercontext.h"
#include "samefile.h"
#include "typeinference.h"
#include "yxdb/blockreadahead.h"
#include "yxdb/filedescription.h"
#include "yxdb/yxdbheader.h"
#include "yxdbwriter/fieldentrytext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <deque>
#include <memory>

namespace
{
// Rows of standard input that the types are inferred from; the rest must fit them.
constexpr int inferredRowsOfStandardInput = 100000;

struct WriteOptions
{
    std::vector<std::string> files;
    std::string output;
    std::string types;
    std::string from = "auto";
    bool badAsMissing = false;
    int threads = 0;
    qint64 limit = -1; // below 0: every record
    qint64 offset = 0;
    std::vector<std::string> columns; // empty: every column
};

enum class InputKind
{
    Csv,
    JsonLines,
    Yxdb,
};

// Standard input is read by the command itself, so it keeps its "-".
struct Input : InputName
{
    explicit Input(const std::string& given) : InputName(given, QStringLiteral("-")) {}
};

InputKind kindOf(const Input& input, const std::string& from)
{
    if (from == "csv")
        return InputKind::Csv;
    if (from == "jsonl")
        return InputKind::JsonLines;
    if (from == "yxdb")
        return InputKind::Yxdb;
    if (input.standardInput)
        return InputKind::Csv;
    QFile file(input.path);
    if (file.open(QIODevice::ReadOnly) && file.read(7) == "Alteryx")
        return InputKind::Yxdb;
    const QString suffix = QFileInfo(input.path).suffix().toLower();
    if (suffix == QLatin1String("yxdb"))
        return InputKind::Yxdb;
    if (suffix == QLatin1String("jsonl") || suffix == QLatin1String("ndjson"))
        return InputKind::JsonLines;
    return InputKind::Csv;
}

// The threads of a .yxdb input's reader and of the writer's compression: a
// count given is both's; by default the cores beside the run thread are split
// between them, so that neither's workers take the run thread's core.
struct ThreadSplit
{
    int reading = 0; // the reader's threads setting: 1 + its workers
    int writing = 0; // the writer's: its workers, or 1 for none
};

ThreadSplit splitThreads(int given)
{
    if (given > 0)
        return {given, given};
    const int spare = BlockReadAhead::workersFor(0);
    if (spare < 2)
        return {1 + spare, 1};
    const int writing = qMax(2, spare / 2);
    return {1 + qMax(1, spare - writing), writing};
}

// records: the rows the run brings, for the action's completion; below 0 when not known.
QStringList writerSettings(const WriteOptions& options, const QString& target, const QStringList& fields, qint64 records,
                           int threads)
{
    QStringList entries = fields;
    // The types given by hand come last and take precedence.
    if (!options.types.empty())
        entries << QString::fromStdString(options.types);
    QStringList settings{QStringLiteral("fileName=") + target};
    if (!entries.isEmpty())
        settings << QStringLiteral("fields=") + entries.join(QLatin1Char(','));
    if (options.badAsMissing)
        settings << QStringLiteral("onBadValue=missing");
    if (threads > 0)
        settings << QStringLiteral("threads=%1").arg(threads);
    if (records > 0)
        settings << QStringLiteral("expectedRecords=%1").arg(records);
    return settings;
}

// The records of the window over a file of count records; -1 when count is not known.
qint64 windowRecords(const WriteOptions& options, qint64 count)
{
    if (count < 0)
        return -1;
    const qint64 after = qMax<qint64>(0, count - options.offset);
    return options.limit >= 0 ? qMin(after, options.limit) : after;
}

// The field table that keeps a .yxdb file's own types; empty when its metadata
// cannot be read here (the reader then says why).
QStringList yxdbFields(const YxdbFileDescription& described)
{
    QStringList fields;
    for (const YxdbColumnDescription& column : described.columns)
    {
        QString entry = FieldEntryText::escapedName(column.name) + QLatin1Char('=') + column.type;
        if (!column.size.isEmpty())
            entry += QLatin1Char(':') + column.size;
        if (!column.scale.isEmpty())
            entry += QLatin1Char(':') + column.scale;
        fields << entry;
    }
    return fields;
}

// Rows of text, read once to learn the types and then again (a file) or from
// what was kept (standard input) to be written.
class TextRows
{
public:
    virtual ~TextRows() = default;
    virtual bool open(const QString& path) = 0;
    virtual QVector<QString> columnNames() const = 0;
    virtual bool next(QVector<QString>& values) = 0;
    virtual QString error() const = 0;
};

template <typename In> class Rows final : public TextRows
{
public:
    bool open(const QString& path) override { return input.open(path); }
    QVector<QString> columnNames() const override { return input.columnNames(); }
    bool next(QVector<QString>& values) override { return input.next(values); }
    QString error() const override { return input.error(); }

private:
    In input;
};

// The window of --offset, --limit and --columns over rows of text, as the
// reader cuts a .yxdb file: rows skipped, then at most the limit, each with
// the chosen columns in their order. A JSON Lines key may first appear in a
// later row, so a chosen name is looked up until it is found.
class WindowRows final : public TextRows
{
public:
    WindowRows(std::unique_ptr<TextRows> rows, const WriteOptions& options) : rows(std::move(rows))
    {
        skip = options.offset;
        left = options.limit;
        for (const std::string& column : options.columns)
            chosen << QString::fromStdString(column);
        at.fill(-1, chosen.size());
    }
    bool open(const QString& path) override { return rows->open(path); }
    QVector<QString> columnNames() const override { return chosen.isEmpty() ? rows->columnNames() : chosen; }
    bool next(QVector<QString>& values) override
    {
        for (; skip > 0; --skip)
            if (!rows->next(values))
                return false;
        if (left == 0 || !rows->next(chosen.isEmpty() ? values : all))
            return false;
        if (left > 0)
            --left;
        if (chosen.isEmpty())
            return true;
        values.resize(chosen.size());
        for (int i = 0; i < chosen.size(); ++i)
        {
            if (at[i] < 0)
                at[i] = rows->columnNames().indexOf(chosen.at(i));
            values[i] = at[i] < 0 ? QString() : all.value(at[i]);
        }
        return true;
    }
    QString error() const override { return rows->error(); }

    // Why the choice cannot be made of the input's columns (as the reader says
    // it of a file's); empty when it can.
    QString choiceProblem(const QString& shown) const
    {
        const QVector<QString> names = rows->columnNames();
        QStringList listed;
        for (const QString& name : names)
            listed << QStringLiteral("'%1'").arg(name);
        for (int i = 0; i < chosen.size(); ++i)
        {
            if (!names.contains(chosen.at(i)))
                return QStringLiteral("%1 has no column '%2'; its columns: %3")
                    .arg(shown, chosen.at(i), listed.isEmpty() ? QStringLiteral("none") : listed.join(QStringLiteral(", ")));
            if (chosen.indexOf(chosen.at(i)) != i)
                return QStringLiteral("column '%1' of %2 is chosen twice").arg(chosen.at(i), shown);
        }
        return QString();
    }

private:
    std::unique_ptr<TextRows> rows;
    QVector<QString> chosen;
    QVector<int> at; // the chosen columns' places in the input's rows; -1 until seen
    QVector<QString> all;
    qint64 skip = 0;
    qint64 left = -1;
};

std::unique_ptr<WindowRows> textRows(InputKind kind, const WriteOptions& options)
{
    std::unique_ptr<TextRows> rows;
    if (kind == InputKind::JsonLines)
        rows = std::make_unique<Rows<JsonLinesInput>>();
    else
        rows = std::make_unique<Rows<CsvInput>>();
    return std::make_unique<WindowRows>(std::move(rows), options);
}

int reportRun(const RunResult& result, const Input& input, const QString& target, qint64 rows,
              const QString& readError)
{
    if (Interruption::requested())
        return reportInterruption(nullptr);
    const bool failed = result.failed || !readError.isEmpty();
    for (const QString& message : result.log)
        printError(FailureReport::inContext(message, input.shown, input.path, {}));
    if (!readError.isEmpty())
        printError(QStringLiteral("vostrel: %1").arg(readError));
    if (failed)
    {
        if (result.log.isEmpty() && readError.isEmpty())
            printError(QStringLiteral("vostrel: %1: the run failed").arg(input.shown));
        if (rows == 0 && !input.standardInput)
        {
            const QString hint = FailureReport::yxdbSignatureHint(input.path, input.shown);
            if (!hint.isEmpty())
                printError(hint);
        }
        printError(QStringLiteral("vostrel: %1: no output written").arg(target));
        return 1;
    }
    printError(QStringLiteral("vostrel: wrote %1: %2").arg(target, countText(rows, "record", "records")));
    return 0;
}

int writeText(RunnerContext& context, const WriteOptions& options, const Input& input, InputKind kind,
              const QString& target)
{
    std::unique_ptr<WindowRows> rows = textRows(kind, options);
    if (!rows->open(input.path))
    {
        printError(QStringLiteral("vostrel: %1").arg(rows->error()));
        return 1;
    }
    TypeInference inference(rows->columnNames().size());
    std::deque<QVector<QString>> kept;
    QVector<QString> values;
    qint64 counted = 0;
    bool more = true;
    while (more && (!input.standardInput || int(kept.size()) < inferredRowsOfStandardInput))
    {
        more = rows->next(values);
        if (!more)
            break;
        inference.add(values);
        ++counted;
        if (input.standardInput)
            kept.push_back(values);
    }
    if (!rows->error().isEmpty())
    {
        printError(QStringLiteral("vostrel: %1").arg(rows->error()));
        return 1;
    }
    const QString choice = rows->choiceProblem(input.shown);
    if (!choice.isEmpty())
    {
        printError(QStringLiteral("vostrel: %1").arg(choice));
        return 1;
    }
    if (more && input.standardInput)
        printError(QStringLiteral("vostrel: the types of the columns of standard input are inferred from its first %1 rows")
                       .arg(inferredRowsOfStandardInput));
    const QVector<QString> names = rows->columnNames();
    if (!input.standardInput)
    {
        rows = textRows(kind, options);
        if (!rows->open(input.path))
        {
            printError(QStringLiteral("vostrel: %1").arg(rows->error()));
            return 1;
        }
        more = true;
    }
    QStringList fields;
    for (int i = 0; i < names.size(); ++i)
        fields << FieldEntryText::escapedName(names.at(i)) + QLatin1Char('=') + inference.typeOf(i);

    GlobalParameters parameters;
    std::unique_ptr<ActionItem> writer =
        context.makeAction(QStringLiteral("WriteAlteryx"),
                           writerSettings(options, QFileInfo(target).absoluteFilePath(), fields, input.standardInput && more ? -1 : counted,
                                          options.threads),
                           &parameters);
    if (!writer)
        return 1;
    QString readError;
    qint64 rowsFed = 0;
    RowSource source(names, [&](QVector<QString>& out) {
        if (!kept.empty())
        {
            out = std::move(kept.front());
            kept.pop_front();
        }
        else if (!more || !rows->next(out))
        {
            readError = rows->error();
            // A read that failed ends the input early: the file must not be kept.
            if (!readError.isEmpty())
                parameters.runStatus = 5;
            return false;
        }
        // A key that standard input's later rows bring has no column to go to.
        if (out.size() > names.size())
        {
            readError = QStringLiteral("%1: record %2 has a key that the rows the types came from do not have: %3")
                            .arg(input.shown, QString::number(rowsFed + 1), rows->columnNames().value(names.size()));
            parameters.runStatus = 5;
            return false;
        }
        out.resize(names.size());
        ++rowsFed;
        return true;
    });
    StoppingSink<RowSink> stopping(nullptr, writer.get());
    RunDriver driver(&parameters);
    ProgressBar progress(input.path);
    progress.attach(driver);
    const RunResult result = driver.run({writer.get()}, &source, &stopping);
    progress.end();
    return reportRun(result, input, target, rowsFed, readError);
}

int writeYxdb(RunnerContext& context, const WriteOptions& options, const Input& input, const QString& target)
{
    const YxdbFileDescription described = input.standardInput ? YxdbFileDescription() : describeYxdbFile(input.path);
    const QStringList fields = yxdbFields(described);
    if (fields.isEmpty() && input.standardInput)
        printError(QStringLiteral("vostrel: the columns of standard input are written with the types of their host types"));
    GlobalParameters parameters;
    const QString readPath = input.standardInput ? QStringLiteral("/dev/stdin") : input.path;
    // Int64 and FixedDecimal values as their exact text (the reader options' default),
    // which the writer takes as it is; one thread means everything on the run thread,
    // the reading too.
    ReaderOptions reading;
    reading.flags.doBlob = true;
    const ThreadSplit split = splitThreads(options.threads);
    reading.threads = split.reading;
    reading.limit = options.limit;
    reading.offset = options.offset;
    reading.columns = options.columns;
    const QStringList readerSettings = ::readerSettings(reading, readPath);
    std::unique_ptr<ActionItem> reader = context.makeAction(QStringLiteral("ReadAlteryx"), readerSettings, &parameters);
    std::unique_ptr<ActionItem> writer = context.makeAction(
        QStringLiteral("WriteAlteryx"),
        writerSettings(options, QFileInfo(target).absoluteFilePath(), fields, windowRecords(options, described.recordCount),
                       split.writing),
        &parameters);
    if (!reader || !writer)
        return 1;
    StoppingSink<RowSink> stopping(nullptr, writer.get());
    RunDriver driver(&parameters);
    ProgressBar progress(input.path);
    progress.attach(driver);
    const RunResult result = driver.run({reader.get(), writer.get()}, nullptr, &stopping);
    progress.end();
    return reportRun(result, input, target, result.rows, QString());
}

// target is shown as given; the action writes its absolute path.
int writeOne(RunnerContext& context, const WriteOptions& options, const Input& input, const QString& target)
{
    const InputKind kind = kindOf(input, options.from);
    if (kind == InputKind::Yxdb)
        return writeYxdb(context, options, input, target);
    return writeText(context, options, input, kind, target);
}

int writeFiles(RunnerContext& context, const WriteOptions& options)
{
    QStringList inputs;
    if (!namedInputs(options.files, &inputs))
    {
        printError(QStringLiteral("vostrel: standard input can be read once"));
        return 2;
    }
    if (options.output.empty() || options.output == "-")
    {
        printError(QStringLiteral("vostrel: write needs a file to write: -o OUT.yxdb, or -o FOLDER/ for several inputs"));
        return 2;
    }
    QStringList targets;
    const QString output = QString::fromStdString(options.output);
    if (!isFolderTarget(options.output))
    {
        if (inputs.size() > 1)
        {
            printError(QStringLiteral("vostrel: several files are written into a folder: -o FOLDER/"));
            return 2;
        }
        targets << output;
    }
    else
    {
        QSet<QString> seen;
        for (const QString& input : inputs)
        {
            if (input == QLatin1String("-"))
            {
                printError(QStringLiteral("vostrel: standard input has no name to write into %1").arg(output));
                return 2;
            }
            const QString target = QDir(output).filePath(QFileInfo(input).completeBaseName() + QStringLiteral(".yxdb"));
            const QString key = QFileInfo(target).absoluteFilePath();
            if (seen.contains(key))
            {
                printError(QStringLiteral("vostrel: two inputs would both be written to %1").arg(target));
                return 2;
            }
            seen.insert(key);
            targets << target;
        }
    }
    for (const QString& target : targets)
    {
        const QString reading = inputWrittenAsOutput(inputs, target);
        if (!reading.isNull())
        {
            printError(QStringLiteral("vostrel: %1 would be written over the input %2; nothing written").arg(target, reading));
            return 2;
        }
    }
    if (isFolderTarget(options.output) && !QFileInfo(output).isDir() && !QDir().mkpath(output))
    {
        printError(QStringLiteral("vostrel: cannot make the folder %1").arg(output));
        return 1;
    }
    int failures = 0;
    for (int i = 0; i < inputs.size(); ++i)
    {
        const int status = writeOne(context, options, Input(options.files.at(size_t(i))), targets.at(i));
        if (status > 2)
            return status;
        if (status != 0)
            ++failures;
    }
    if (failures && inputs.size() > 1)
        printError(QStringLiteral("vostrel: %1 of %2 files failed").arg(failures).arg(inputs.size()));
    return failures ? 1 : 0;
}
} // namespace

void addWriteCommand(CLI::App& app, CommandList& commands)
{
    auto options = std::make_shared<WriteOptions>();
    CLI::App* parser = app.add_subcommand(
        "write", "write CSV, JSON Lines or .yxdb files (either layout) as classic .yxdb files");
    parser->add_option("files", options->files, "the input files (- for standard input)")->required()->type_name("FILE");
    parser->add_option("-o,--output", options->output,
                       "the .yxdb file, replaced only when the run succeeds; FOLDER/ for one NAME.yxdb per input")
        ->required();
    parser->add_option("--types", options->types,
                       "column types instead of the inferred ones: NAME=TYPE[:SIZE[:SCALE]],... "
                       "(e.g. id=Int16,code=V_String:40,price=FixedDecimal:19:2)")
        ->type_name("LIST");
    parser->add_option("--from", options->from, "the input's kind (default auto: .yxdb by its first bytes, "
                                                ".jsonl and .ndjson as JSON Lines, else CSV)")
        ->check(CLI::IsMember({"auto", "csv", "jsonl", "yxdb"}))
        ->capture_default_str();
    parser->add_flag("--bad-as-missing", options->badAsMissing,
                     "write a value that does not fit its column as missing and count them (default: the run fails)");
    parser->add_option("--limit", options->limit, "at most N records of each input")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N");
    parser->add_option("--offset", options->offset, "skip the first K records of each input")
        ->check(CLI::NonNegativeNumber)
        ->type_name("K");
    parser->add_option("--columns", options->columns, "only these columns, in this order (names separated by commas)")
        ->delimiter(',')
        ->type_name("NAMES");
    parser->add_option("--threads", options->threads,
                       "threads that compress the blocks, and read a .yxdb input (default: the cores but one, at most 4, shared between both for a .yxdb input; 1: all on the run thread)")
        ->check(CLI::Range(1, 64));
    Command command{parser, [options](RunnerContext& context) { return writeFiles(context, *options); }};
    command.needsApplication = false;
    commands.push_back(command);
}
