// vostrel head FILE: the first rows of a .yxdb file, as an aligned table on a
// terminal and as CSV anywhere else.
#include "commands.h"
#include "interruption.h"
#include "output.h"
#include "readrows.h"
#include "runnercontext.h"
#include "tablewriter/bytesink.h"
#include "texttable.h"

#include <memory>
#include <unistd.h>

namespace
{
// Prints the first rows of one file through readRows(), with the form chosen by where standard
// output leads. On a terminal the rows are collected as TSV in a MemorySink, and tableOfTsv()
// lines them up afterwards; elsewhere CSV goes straight to the Output. Both ways end in the same
// commit.
struct HeadOptions
{
    std::string file;
    qint64 rows = 10;
    qint64 offset = 0;
    std::vector<std::string> columns;
};

class MemorySink final : public ByteSink
{
public:
    bool write(const char* data, size_t size) override
    {
        bytes.append(data, int(size));
        return true;
    }
    // Empty because write() above cannot report a failure.
    QString errorString() const override { return QString(); }
    QByteArray bytes;
};

// The table of TSV text: its lines, their cells split at the tabs it escapes within cells.
QString tableOfTsv(const QByteArray& tsv)
{
    QVector<QStringList> rows;
    for (const QByteArray& line : tsv.split('\n'))
    {
        // Text that ends in a newline splits into one empty piece too many: "a\tb\n1\t2\n" gives
        // three pieces but two rows. The first line is kept even when empty, so the table has its
        // header row.
        if (!line.isEmpty() || rows.isEmpty())
            rows.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    }
    return alignedTable(rows);
}

int head(RunnerContext& context, const HeadOptions& options)
{
    ReaderOptions reading;
    reading.files = {options.file};
    reading.limit = options.rows;
    reading.offset = options.offset;
    reading.columns = options.columns;
    Output output;
    // Opened before the read, so that an output that cannot be written is told before any row is
    // decoded.
    if (!output.open())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2").arg(output.name(), output.errorString()));
        return 1;
    }
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    MemorySink table;
    bool written = false;
    // Column widths depend on all the rows, hence the detour through memory on a terminal. CSV
    // needs no widths and is written as it is read.
    const RunEnd run = terminal ? readRows(context, reading, options.file, table, TableFormat::Tsv, &written)
                                : readRows(context, reading, options.file, output, TableFormat::Csv, &written);
    // Comes before the messages and the commit: an interrupted run takes neither path.
    if (run.interrupted)
        return reportInterruption(&output);
    for (const QString& message : run.messages)
        printError(message);
    // From here written stands for the real output; until now it told only whether the table in
    // memory was finished.
    if (terminal && written)
        written = output.write(tableOfTsv(table.bytes).toUtf8());
    if (!written || !output.commit())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2").arg(output.name(), output.errorString()));
        return 1;
    }
    // The rows read before a failure have been committed above; only the exit status tells that
    // the run did not end well.
    return run.failed ? 1 : 0;
}
} // namespace

void addHeadCommand(CLI::App& app, CommandList& commands)
{
    auto options = std::make_shared<HeadOptions>();
    CLI::App* parser = app.add_subcommand(
        "head", "print the first rows of a .yxdb file: an aligned table on a terminal, CSV anywhere else");
    parser->add_option("file", options->file, "the .yxdb file (- for standard input)")->required()->type_name("FILE");
    parser->add_option("-n,--rows", options->rows, "how many rows")->check(CLI::NonNegativeNumber)->capture_default_str();
    parser->add_option("--offset", options->offset, "skip the first K records")->check(CLI::NonNegativeNumber)->type_name("K");
    // One argument is split at its commas: "b,a" selects two columns, b first.
    parser->add_option("--columns", options->columns, "only these columns, in this order (names separated by commas)")
        ->delimiter(',')
        ->type_name("NAMES");
    commands.push_back({parser, [options](RunnerContext& context) { return head(context, *options); }});
}
