// vostrel certs: certificate or signature columns for a table of PEM text, by a
// SignatureCrypto action run as the host runs it.
#include "actionitem.h"
#include "commands.h"
#include "csvinput.h"
#include "peminput.h"
#include "rowsource.h"
#include "rundriver.h"
#include "runnercontext.h"
#include "tablewriter.h"

#include <QFile>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// CLI11 writes into these fields through references bound in addCertsCommand; a field keeps its
// default here when its option is not given.
struct CertsOptions
{
    std::string input;
    std::vector<std::string> pemFiles;
    std::string col;
    bool pkcs7 = false;
    int nCertif = 1;
    bool noBoundaries = false;
    bool boundaries = false;
    bool noExtensions = false;
    bool audit = false;
    std::string prefix;
    TableFormat format = TableFormat::Csv;
    std::string output;
};

// The action's settings as attributes, as the host stores them.
QStringList actionSettings(const CertsOptions& options, bool pemMode, CLI::App* parser)
{
    QStringList settings;
    // With --pem and no column named, the column is PEM, the name runCerts gives the second column
    // of its source.
    const std::string col = options.col.empty() && pemMode ? std::string("PEM") : options.col;
    // For CSV input without --col no setting is written and the action's own default holds. An
    // explicit --col "" still writes an empty col setting there, which is why the parser's count
    // is asked as well as the text.
    if (!col.empty() || parser->count("--col") > 0)
        settings << QStringLiteral("col=") + QString::fromStdString(col);
    if (options.pkcs7)
        settings << QStringLiteral("job=1");
    // The count is tested, not the value, so an explicit --ncertif 1 is passed on too, while
    // leaving the option out leaves the choice to the action.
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
    if (!options.prefix.empty())
        settings << QStringLiteral("prefix=") + QString::fromStdString(options.prefix);
    return settings;
}

// Returns 2 for trouble with the arguments, the input or the output file, 1 when the action cannot
// be made or its run fails, and 0 otherwise.
int runCerts(RunnerContext& context, const CertsOptions& options, CLI::App* parser)
{
    const bool pemMode = !options.pemFiles.empty();
    // The two sides are equal when both inputs are given (true == true) or neither is (false ==
    // false), so one test refuses both cases.
    if (pemMode == !options.input.empty())
    {
        printError(QStringLiteral("vostrel certs: give either INPUT.csv or --pem FILE..."));
        return 2;
    }

    std::unique_ptr<RowSource> source;
    // Declared outside the branch because the row source's lambda keeps a reference to it through
    // the run, and its error is asked for afterwards.
    CsvInput csv;
    if (pemMode)
    {
        QStringList files;
        for (const std::string& file : options.pemFiles)
            files << QString::fromStdString(file);
        QVector<QVector<QString>> rows;
        QString error;
        if (!readPemRows(files, &rows, &error))
        {
            printError(QStringLiteral("vostrel certs: ") + error);
            return 2;
        }
        // The names follow the order of the values in a row: the file first, then the PEM block.
        source = std::make_unique<RowSource>(QVector<QString>{QStringLiteral("File"), QStringLiteral("PEM")}, rows);
    }
    else
    {
        if (!csv.open(QString::fromStdString(options.input)))
        {
            printError(QStringLiteral("vostrel certs: ") + csv.error());
            return 2;
        }
        // Rows are pulled one at a time while the driver runs, so a fault further down the CSV
        // file shows up after this point and is checked once the run is over.
        source = std::make_unique<RowSource>(csv.columnNames(),
                                             [&csv](QVector<QString>& values) { return csv.next(values); });
    }

    GlobalParameters parameters;
    // The parameters are declared before the action that is given their address, so they are
    // destroyed after it.
    std::unique_ptr<ActionItem> action =
        context.makeAction(QStringLiteral("SignatureCrypto"), actionSettings(options, pemMode, parser), &parameters);
    if (!action)
        return 1;

    // The output is opened after the input and the action are ready: "wb" empties an existing
    // file, and a wrong setting or unreadable input should not cost the user that file.
    FILE* out = stdout;
    if (!options.output.empty())
    {
        out = std::fopen(QFile::encodeName(QString::fromStdString(options.output)).constData(), "wb");
        if (!out)
        {
            printError(QStringLiteral("vostrel certs: cannot write %1").arg(QString::fromStdString(options.output)));
            return 2;
        }
    }
    TableWriter writer(out, options.format);
    RunDriver driver(&parameters);
    const RunResult result = driver.run({action.get()}, source.get(), &writer);
    // finish has to come before fclose, since the writer still works on the stream. It is called
    // after a failed run as well.
    const bool written = writer.finish();
    if (out != stdout)
        std::fclose(out);

    // Messages are shown for successful runs too. The checks below set which fault decides the
    // exit code: a failed run first, then a CSV reading error, then a writing error.
    for (const QString& message : result.log)
        printError(message);
    if (result.failed)
        return 1;
    if (!csv.error().isEmpty())
    {
        printError(QStringLiteral("vostrel certs: ") + csv.error());
        return 2;
    }
    if (!written)
    {
        printError(QStringLiteral("vostrel certs: the output could not be written"));
        return 2;
    }
    return 0;
}
} // namespace

void addCertsCommand(CLI::App& app, CommandList& commands)
{
    // Shared with the command's lambda, so the fields CLI11 refers to stay in place after this
    // function returns.
    auto options = std::make_shared<CertsOptions>();
    CLI::App* parser = app.add_subcommand(
        "certs", "certificate (X509) or signature (PKCS7) columns for a CSV column or PEM files, by SignatureCrypto");
    parser->add_option("input", options->input, "CSV file with a header row");
    // One or more names, without an upper limit: in "--pem a.pem b.pem" both go to this option,
    // and b.pem is not taken as the CSV input.
    parser->add_option("--pem", options->pemFiles, "PEM files: one row per PEM block (columns File and PEM)")
        ->expected(1, -1);
    parser->add_option("--col", options->col, "the column holding the PEM text (default with --pem: PEM)");
    parser->add_flag("--pkcs7", options->pkcs7, "read PKCS7 signatures instead of X509 certificates");
    parser->add_option("--ncertif", options->nCertif, "PKCS7: how many certificate columns (default 1)");
    CLI::Option* noBoundaries =
        parser->add_flag("--no-boundaries", options->noBoundaries, "do not wrap cells in BEGIN/END lines");
    // Giving both flags is a parsing error, so actionSettings never has to choose between them;
    // --boundaries also overrides the default of --pem.
    parser->add_flag("--boundaries", options->boundaries, "wrap cells in BEGIN/END lines (default for CSV input)")
        ->excludes(noBoundaries);
    parser->add_flag("--no-extensions", options->noExtensions, "X509: leave out the seven extension columns");
    parser->add_flag("--audit", options->audit,
                     "X509: add fingerprints, key algorithm and bits, signature algorithm and self-signed");
    parser->add_option("--prefix", options->prefix, "text put before every added column's name");
    const std::map<std::string, TableFormat> formats{
        {"csv", TableFormat::Csv}, {"tsv", TableFormat::Tsv}, {"jsonl", TableFormat::Jsonl}};
    // The transformer turns the word into the enum value while parsing, so "TSV" and "tsv" both
    // arrive as TableFormat::Tsv and an unknown word is refused before runCerts starts.
    parser->add_option("--format", options->format, "output format: csv (default), tsv or jsonl")
        ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case));
    parser->add_option("-o,--output", options->output, "write the table to this file (default: standard output)");
    // The parser is captured along with the options because actionSettings asks it which options
    // were really given.
    commands.push_back(
        Command{parser, [options, parser](RunnerContext& context) { return runCerts(context, *options, parser); }});
}
