// vostrel certs: certificate or signature columns for a table of PEM text, by a
// SignatureCrypto action run as the host runs it.
#include "host/actionitem.h"
#include "host/cells.h"
#include "commands.h"
#include "csvinput.h"
#include "formatchoice.h"
#include "inputcertificates.h"
#include "interruption.h"
#include "libcryptohint.h"
#include "output.h"
#include "outputsettling.h"
#include "peminput.h"
#include "host/rowsource.h"
#include "host/rundriver.h"
#include "runnercontext.h"
#include "samefile.h"
#include "tablewriter/csvsafe.h"
#include "tablewriter/tablewriter.h"

#include <QSet>
#include <QTemporaryFile>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The parser writes straight into these fields, and what is set here stands when an option is not
// given. addCertsCommand keeps the object alive until the command has run.
struct CertsOptions
{
    std::string input;
    std::vector<std::string> pemFiles;
    std::string col;
    bool pkcs7 = false;
    int nCertif = 1;
    // Two flags rather than one, because giving neither is a third case: CSV cells are then
    // wrapped and PEM blocks are not.
    bool noBoundaries = false;
    bool boundaries = false;
    bool noExtensions = false;
    bool audit = false;
    bool inventory = false;
    std::string trust;
    bool chainFromInput = false;
    std::string asOf;
    bool each = false;
    bool csvSafe = false;
    std::string lineEnding = "crlf"; // CSV
    std::string prefix;
    std::string format;
    std::string output;
    bool partial = false;
};

// The action's settings as attributes, as the host stores them.
QStringList actionSettings(const CertsOptions& options, const QString& col, bool pemMode, CLI::App* parser)
{
    QStringList settings{QStringLiteral("col=") + col};
    if (options.pkcs7)
        settings << QStringLiteral("job=1");
    // Asks whether the option was given instead of comparing its value: --ncertif 1 is passed on,
    // while leaving it out keeps the action's own default.
    if (parser->count("--ncertif") > 0)
        settings << QStringLiteral("nCertif=%1").arg(options.nCertif);
    // PEM blocks carry their own boundary lines; CSV cells keep the action's default.
    if (options.boundaries)
        settings << QStringLiteral("addBE=1");
    else if (options.noBoundaries || pemMode)
        settings << QStringLiteral("addBE=0");
    if (options.noExtensions)
        settings << QStringLiteral("extractExtension=0");
    if (options.audit)
        settings << QStringLiteral("auditColumns=1");
    if (options.inventory)
        settings << QStringLiteral("inventoryColumns=1");
    if (!options.trust.empty())
        settings << QStringLiteral("trustFile=") + QString::fromStdString(options.trust);
    if (!options.asOf.empty())
        settings << QStringLiteral("asOf=") + QString::fromStdString(options.asOf);
    if (options.each)
        settings << QStringLiteral("oneRowPerCertificate=1");
    if (!options.prefix.empty())
        settings << QStringLiteral("prefix=") + QString::fromStdString(options.prefix);
    return settings;
}

// Passes the rows on, and sees what a person needs to know about them: added
// columns that take an input column's name, and whether every row failed.
class WatchingSink : public RowSink
{
public:
    // next is borrowed, must outlive this sink and may be null. The names of the input columns are
    // needed to tell them from those the action adds.
    WatchingSink(RowSink* next, const QVector<QString>& inputColumns, const QString& pemColumn, const QString& prefix)
        : next(next), inputColumns(inputColumns), pemColumn(pemColumn), prefix(prefix)
    {
    }
    // Has to run before consume, which relies on the two indexes found here.
    void columns(const OneRow& row) override
    {
        const QVector<QString> names = row.getColNamesDeep();
        // The search starts behind the input columns, which are expected to come first in the row.
        // With the input columns Status and PEM it starts at index 2 and finds the action's
        // Status, not the input's. Without such a column the result is -1 and no row counts as an
        // error.
        statusColumn = names.indexOf(prefix + QStringLiteral("Status"), inputColumns.size());
        pemIndex = inputColumns.indexOf(pemColumn);
        // An added column clashes when its full name, prefix included, is already an input
        // column's.
        const QSet<QString> taken(inputColumns.begin(), inputColumns.end());
        for (int i = inputColumns.size(); i < names.size(); ++i)
            if (taken.contains(names.at(i)))
                clashing << names.at(i);
        if (next)
            next->columns(row);
    }
    void consume(const OneRow& row) override
    {
        if (!headerOnly && next)
            next->consume(row);
        if (headerOnly)
            return;
        ++rows;
        // The PEM text is looked at only in rows that failed, so good rows cost one short
        // comparison.
        if (statusColumn >= 0 && Cells::stringCellText(row.cellAddresses[statusColumn]) == QLatin1String("Error"))
        {
            ++errorRows;
            if (pemIndex >= 0)
            {
                const QString pem = Cells::stringCellText(row.cellAddresses[pemIndex]);
                // Both flags stay set once a failed row has set them; one such cell is enough to
                // choose a hint.
                boundaryLines = boundaryLines || pem.contains(QLatin1String("-----BEGIN "));
                signatures = signatures || pem.contains(QLatin1String("PKCS7")) || pem.contains(QLatin1String("BEGIN CMS"));
            }
        }
    }

    bool headerOnly = false; // the one row fed only to learn the columns
    QStringList clashing;
    // Counts the rows passed on. It stays 0 for a header-only run, which keeps printHints from
    // speaking of failed rows.
    qint64 rows = 0;
    qint64 errorRows = 0;
    bool boundaryLines = false;
    bool signatures = false;

private:
    RowSink* next;
    QVector<QString> inputColumns;
    QString pemColumn;
    QString prefix;
    // -1 until columns has run, and after it when the column was not found.
    int statusColumn = -1;
    int pemIndex = -1;
};

// The clash warning is independent of the hint below it; one run can print both. addsBoundaries
// must say what the action was really told, or the hint names the wrong flag.
void printHints(const WatchingSink& watcher, const CertsOptions& options, bool addsBoundaries)
{
    if (!watcher.clashing.isEmpty())
        printError(QStringLiteral("vostrel certs: warning: the input already has %1 %2; "
                                  "give --prefix P to tell the added columns apart")
                       .arg(QLatin1String(watcher.clashing.size() == 1 ? "a column named" : "columns named"),
                            QLatin1Char('\'') + watcher.clashing.join(QLatin1String("', '")) + QLatin1Char('\'')));
    // A single good row is enough to drop the hint, since the settings then evidently fit some of
    // the input.
    if (watcher.rows == 0 || watcher.errorRows != watcher.rows)
        return;
    QString cause;
    // The order matters, as the first match wins. Cells with a BEGIN PKCS7 line in a CSV read with
    // the defaults fit the first two cases, and the doubled boundary lines are named first.
    if (addsBoundaries && watcher.boundaryLines)
        cause = QStringLiteral("the cells already hold BEGIN/END lines: try --no-boundaries");
    else if (!options.pkcs7 && watcher.signatures)
        cause = QStringLiteral("the cells hold signatures: try --pkcs7");
    else if (options.pkcs7 && !watcher.signatures && watcher.boundaryLines)
        cause = QStringLiteral("the cells may hold certificates, not signatures: try without --pkcs7");
    else
        cause = QStringLiteral("the cells hold no certificate the library can read");
    printError(QStringLiteral("vostrel certs: hint: every row's Status is Error; %1").arg(cause));
}

// Works in stages: bad usage returns 2 before any input is opened, then the input is opened, the
// action made, and only after that the output opened. An early failure thus leaves an existing
// output file alone. Keep new checks above the stage they protect.
int runCerts(RunnerContext& context, const CertsOptions& options, CLI::App* parser)
{
    const bool pemMode = !options.pemFiles.empty();
    // True when both kinds of input are given (true == true) and when neither is (false == false).
    if (pemMode == !options.input.empty())
    {
        printError(QStringLiteral("vostrel certs: give either INPUT.csv (- for standard input) or --pem FILE..."));
        return 2;
    }
    // --each is enough by itself to allow the trust, date and chain options, without --inventory.
    const bool inventorying = options.inventory || options.each;
    if (!inventorying && (!options.trust.empty() || !options.asOf.empty() || options.chainFromInput))
    {
        printError(QStringLiteral("vostrel certs: --trust, --as-of and --chain-from-input go with --inventory or --each"));
        return 2;
    }
    if (inventorying && options.pkcs7)
    {
        printError(QStringLiteral("vostrel certs: --inventory and --each read certificates, not --pkcs7 signatures"));
        return 2;
    }
    QStringList inputs;
    if (pemMode)
        for (const std::string& file : options.pemFiles)
            inputs << QString::fromStdString(file);
    else
        inputs << QString::fromStdString(options.input);
    const QString target = options.output.empty() ? QStringLiteral("-") : QString::fromStdString(options.output);
    // Has to come before the output is opened, since writing to a file still being read would
    // destroy the input. A null result means that no input is the target.
    const QString reading = inputWrittenAsOutput(inputs, target);
    if (!reading.isNull())
    {
        printError(QStringLiteral("vostrel certs: %1 is the input %2 itself; nothing written")
                       .arg(target == QLatin1String("-") ? QStringLiteral("standard output") : target, reading));
        return 2;
    }
    const QString refused = FormatChoice::unknownExtension(options.format, target);
    if (!refused.isEmpty())
    {
        printError(refused);
        return 2;
    }

    std::unique_ptr<RowSource> source;
    CsvInput csv;
    QVector<QString> columns;
    QVector<QString> firstRecord;
    // Stays true for PEM files; only a CSV without records clears it.
    bool hasRecords = true;
    QVector<QVector<QString>> rows;
    if (pemMode)
    {
        QString error;
        if (!readPemRows(inputs, &rows, &error, options.pkcs7 ? QStringLiteral("PKCS7") : QStringLiteral("CERTIFICATE")))
        {
            printError(QStringLiteral("vostrel certs: ") + error);
            return 1;
        }
        columns = {QStringLiteral("File"), QStringLiteral("PEM")};
        source = std::make_unique<RowSource>(columns, rows);
    }
    else
    {
        // An open that was interrupted is reported as an interruption, not as an unreadable file.
        if (!csv.open(inputs.first()))
        {
            if (Interruption::requested())
                return reportInterruption(nullptr);
            printError(QStringLiteral("vostrel certs: ") + csv.error());
            return 1;
        }
        columns = csv.columnNames();
        // The first record is read ahead, to learn whether there is one before choosing how to
        // run. False with an empty error means a file with only its header, which is allowed;
        // false with an error is a failure.
        hasRecords = csv.next(firstRecord);
        if (!hasRecords && !csv.error().isEmpty())
        {
            printError(QStringLiteral("vostrel certs: ") + csv.error());
            return 1;
        }
        bool first = hasRecords;
        // Hands out the record read ahead, then streams the rest, so the file is not held in
        // memory. csv and firstRecord are captured by reference and must live until the run is
        // over; first is the lambda's own copy, which it changes.
        source = std::make_unique<RowSource>(columns, [&csv, &firstRecord, first](QVector<QString>& values) mutable {
            if (first)
            {
                first = false;
                values = firstRecord;
                return true;
            }
            // An interruption looks to the driver like the end of the input. That is why it is
            // asked for again after the run.
            return !Interruption::requested() && csv.next(values);
        });
    }

    // Only PEM files have a default column. For a CSV an empty name goes on to the check below,
    // which lists the columns to choose from.
    const QString col = QString::fromStdString(options.col.empty() && pemMode ? std::string("PEM") : options.col);
    if (!columns.contains(col))
    {
        const QString listed = QStringList(columns.begin(), columns.end()).join(QLatin1String("', '"));
        if (col.isEmpty())
            printError(QStringLiteral("vostrel certs: give the column of PEM text with --col NAME; the input's columns: '%1'")
                           .arg(listed));
        else
            printError(QStringLiteral("vostrel certs: the input has no column '%1'; its columns: '%2'").arg(col, listed));
        return 2;
    }

    QStringList settings = actionSettings(options, col, pemMode, parser);
    // Declared out here because the temporary file is removed when this object is destroyed, and
    // the action reads it by name during the run.
    QTemporaryFile inputCertificates;
    if (options.chainFromInput)
    {
        QVector<QString> cells;
        QString error;
        const int pemIndex = columns.indexOf(col);
        // PEM rows are already in memory. A CSV is streamed, so its column is read from the file
        // in a separate pass that leaves the record read ahead untouched.
        if (pemMode)
            for (const QVector<QString>& row : rows)
                cells << row.value(pemIndex);
        // The same rule as addBE in actionSettings and the argument of printHints at the end:
        // --boundaries wraps, --no-boundaries does not, and with neither only CSV cells are
        // wrapped. Change all three together.
        const bool addsBoundaries = options.boundaries || (!options.noBoundaries && !pemMode);
        if ((!pemMode && !InputCertificates::readColumn(inputs.first(), col, &cells, &error)) ||
            !InputCertificates::write(cells, addsBoundaries, &inputCertificates, &error))
        {
            printError(QStringLiteral("vostrel certs: ") + error);
            return 1;
        }
        settings << QStringLiteral("intermediatesFile=") + inputCertificates.fileName();
    }

    // The action and the driver both get its address, so it is declared before them and destroyed
    // after them.
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = context.makeAction(QStringLiteral("SignatureCrypto"), settings, &parameters);
    if (!action)
        return 1;

    Output output(target);
    // An array is a property of the output, not a table format of its own, and is set before open.
    if (FormatChoice::isJsonArray(options.format, target))
        output.writeJsonArray();
    if (!output.open())
    {
        printError(QStringLiteral("vostrel certs: cannot write %1: %2").arg(output.name(), output.errorString()));
        return 1;
    }
    const TableFormat format = FormatChoice::choose(options.format, target);
    TableWriter writer(output, format);
    if (options.lineEnding == "lf")
        writer.endCsvLinesWithLf();
    // Without --csv-safe the sink is told Jsonl, whatever the real format is, because the guarding
    // is meant for CSV and TSV alone.
    CsvSafeSink safe(&writer, options.csvSafe ? format : TableFormat::Jsonl);
    // Rows pass from the driver through stopping, watcher and safe to the writer, which writes to
    // output. The watcher stands before safe and so sees the cells without the added quote marks.
    // Each sink holds a pointer to the next, so they are declared from the last to the first.
    WatchingSink watcher(&safe, columns, col, QString::fromStdString(options.prefix));
    StoppingSink stopping(&watcher, action.get());
    RunDriver driver(&parameters);
    RunResult result;
    if (hasRecords)
        result = driver.run({action.get()}, source.get(), &stopping);
    else
    {
        // No record: one row of missing cells lets the action declare its columns, for the header.
        RowSource empty(columns, {QVector<QString>(columns.size())});
        // Set before the run, so that the watcher passes the columns on but holds back the
        // placeholder row, which would otherwise show up as a record.
        watcher.headerOnly = true;
        result = driver.run({action.get()}, &empty, &stopping);
    }

    RunEnd end;
    end.interrupted = Interruption::requested();
    end.rows = watcher.rows;
    // A read error in the middle of the CSV ends the source like a normal end of input, so the run
    // itself can succeed. Without the second test a table cut short would count as complete.
    end.failed = result.failed || !csv.error().isEmpty();
    bool libcryptoMissing = false;
    for (const QString& message : result.log)
    {
        end.messages << QStringLiteral("vostrel certs: ") + message;
        // Goes by the wording of the log message; if that text changes, the hint on loading
        // libcrypto is no longer given.
        libcryptoMissing = libcryptoMissing || message.contains(QLatin1String("Cannot load/find"));
    }
    if (libcryptoMissing)
        end.messages << libcryptoLoadHint();
    if (!csv.error().isEmpty())
        end.messages << QStringLiteral("vostrel certs: ") + csv.error();
    // Gets the collected end of the run and --partial, and its result is the exit status. The
    // hints follow only on status 0, so that they do not mix with the messages of a failure.
    const int status = settleOutput(output, writer, end, options.partial);
    if (status == 0)
        printHints(watcher, options, options.boundaries || (!options.noBoundaries && !pemMode));
    return status;
}
} // namespace

void addCertsCommand(CLI::App& app, CommandList& commands)
{
    // The parser keeps references to these fields and the handler runs after this function has
    // returned, so the options live on the heap. The copy of the pointer in the handler keeps them
    // alive.
    auto options = std::make_shared<CertsOptions>();
    CLI::App* parser = app.add_subcommand(
        "certs", "certificate (X509) or signature (PKCS7) columns for a CSV column or PEM files, by SignatureCrypto");
    parser->add_option("input", options->input, "CSV file with a header row (- for standard input)");
    // Takes one or more files after a single --pem.
    parser->add_option("--pem", options->pemFiles,
                       "PEM (or DER) files: one row per PEM block (columns File and PEM)")
        ->expected(1, -1);
    parser->add_option("--col", options->col, "the column holding the PEM text (default with --pem: PEM)");
    parser->add_flag("--pkcs7", options->pkcs7, "read PKCS7 signatures instead of X509 certificates");
    // The check returns an empty text for a good value and a message for a bad one. It looks only
    // at a leading minus: -3 is refused here and 0 passes, while text that is no number fails when
    // the parser converts it.
    parser->add_option("--ncertif", options->nCertif, "PKCS7: how many certificate columns (default 1)")
        ->check(
            [](const std::string& value) {
                return !value.empty() && value[0] == '-' ? "the number of certificate columns is 0 or more, not " + value
                                                         : std::string();
            },
            "0 or more");
    // Kept in a variable only so that --boundaries can exclude it. The parser refuses both
    // together, so actionSettings need not settle which one wins.
    CLI::Option* noBoundaries =
        parser->add_flag("--no-boundaries", options->noBoundaries, "do not wrap cells in BEGIN/END lines");
    parser->add_flag("--boundaries", options->boundaries, "wrap cells in BEGIN/END lines (default for CSV input)")
        ->excludes(noBoundaries);
    parser->add_flag("--no-extensions", options->noExtensions, "X509: leave out the seven extension columns");
    parser->add_flag("--audit", options->audit,
                     "X509: add fingerprints, key algorithm and bits, signature algorithm and self-signed");
    parser->add_flag("--inventory", options->inventory,
                     "X509: add Verify_Status, Verify_Depth, Days_To_Expiry, Validation_Level, SCT_Count, SCT_Logs "
                     "and SAN_DNS, SAN_IP, SAN_Email, SAN_URI");
    parser->add_option("--trust", options->trust,
                       "--inventory: verify against the certificates of this PEM bundle (default: the system's)");
    parser->add_flag("--chain-from-input", options->chainFromInput,
                     "--inventory: every certificate of the input may serve as an untrusted intermediate");
    parser->add_option("--as-of", options->asOf,
                       "--inventory: verify and count days as of YYYY-MM-DD[Thh:mm:ssZ] (default: now, logged)");
    parser->add_flag("--each", options->each,
                     "X509: one row per certificate of a cell, with Cert_Index, Chain_Role and Issuer_Index");
    parser->add_option("--prefix", options->prefix, "text put before every added column's name");
    parser->add_flag("--csv-safe", options->csvSafe,
                     "CSV, TSV: put ' before a text that begins with =, +, -, @, a tab or a carriage return");
    FormatChoice::addOption(parser, &options->format);
    FormatChoice::addLineEndingOption(parser, &options->lineEnding);
    parser->add_option("-o,--output", options->output,
                       "write the table to this file, replaced only when the run succeeds (default or -: standard output)");
    parser->add_flag("--partial", options->partial, "on a failure, keep the rows written before it in the output file");
    // Captures parser as well, since actionSettings asks it whether --ncertif was given.
    commands.push_back(
        Command{parser, [options, parser](RunnerContext& context) { return runCerts(context, *options, parser); }});
}
