/*
 * Maps format words and file extensions to table formats through one table, formatWords. A given
 * --format word wins over the output's extension, and CSV is used when neither yields a format.
 * choose() and isJsonArray() both decide through chosenWord(), so they agree when given the same
 * arguments. Because choose() silently falls back to CSV for an unknown extension, only
 * unknownExtension() reports one.
 */
#include "formatchoice.h"

#include <CLI/CLI.hpp>
#include <map>
#include <QFileInfo>
#include <QStringList>

namespace
{
struct FormatWord
{
    const char* word; // also the extension
    TableFormat format;
    bool jsonArray; // JSON lines, written as one array (see Output)
};

// Words must be lower case, since wordOf() lowers only its input. The row order is also the order
// in the help and error texts. "jsonl" and "json" share a format and differ only in the array
// flag.
const FormatWord formatWords[] = {
    {"csv", TableFormat::Csv, false},
    {"tsv", TableFormat::Tsv, false},
    {"jsonl", TableFormat::Jsonl, false},
    {"json", TableFormat::Jsonl, true},
    {"geojson", TableFormat::GeoJson, false},
};

const FormatWord* wordOf(const QString& word)
{
    const QString lower = word.toLower();
    for (const FormatWord& candidate : formatWords)
        if (lower == QLatin1String(candidate.word))
            return &candidate;
    return nullptr;
}

// The extension that names the format: "csv" of rows.csv and of rows.csv.gz.
QString formatSuffix(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    // "rows.CSV.gz" becomes "rows.CSV" and yields "CSV", while plain "rows.gz" becomes "rows" and
    // yields an empty suffix, as if it had no extension.
    if (name.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        name.chop(3);
    return QFileInfo(name).suffix();
}

// The word given, else the output's extension; null for neither.
const FormatWord* chosenWord(const std::string& word, const QString& output)
{
    // An unknown word gives null here; the extension is not tried as a second choice.
    if (!word.empty())
        return wordOf(QString::fromStdString(word));
    const QString suffix = formatSuffix(output);
    return suffix.isEmpty() ? nullptr : wordOf(suffix);
}
} // namespace

std::string FormatChoice::words()
{
    std::string text;
    const size_t count = sizeof formatWords / sizeof formatWords[0];
    for (size_t i = 0; i < count; ++i)
    {
        // The separator precedes every word but the first: with five rows, i = 4 is the last and
        // gets " or ".
        if (i)
            text += i + 1 == count ? " or " : ", ";
        text += formatWords[i].word;
    }
    return text;
}

// Leaves *format untouched when the word is unknown, so use it only after true.
bool FormatChoice::fromWord(const std::string& word, TableFormat* format)
{
    const FormatWord* known = wordOf(QString::fromStdString(word));
    if (known)
        *format = known->format;
    return known != nullptr;
}

CLI::Option* FormatChoice::addOption(CLI::App* parser, std::string* word)
{
    return parser
        ->add_option("--format", *word,
                     "output format: " + words() + " (default: from the -o extension, else csv)")
        ->type_name("WORD")
        ->check(
            [](const std::string& value) {
                // CLI11 takes an empty string as valid and other text as the error. The format
                // found is dropped and the word kept, as the format alone could not tell "json"
                // from "jsonl".
                TableFormat format;
                return fromWord(value, &format) ? std::string() : "the format is " + words() + ", not '" + value + "'";
            },
            words());
}

bool FormatChoice::fromExtension(const QString& path, TableFormat* format)
{
    const QString suffix = formatSuffix(path);
    return !suffix.isEmpty() && fromWord(suffix.toStdString(), format);
}

TableFormat FormatChoice::choose(const std::string& word, const QString& output)
{
    const FormatWord* chosen = chosenWord(word, output);
    return chosen ? chosen->format : TableFormat::Csv;
}

bool FormatChoice::isJsonArray(const std::string& word, const QString& output)
{
    const FormatWord* chosen = chosenWord(word, output);
    return chosen && chosen->jsonArray;
}

QString FormatChoice::unknownExtension(const std::string& word, const QString& output)
{
    if (!word.empty() || output.isEmpty() || output == QLatin1String("-"))
        return QString();
    const QString suffix = formatSuffix(output);
    if (suffix.isEmpty() || wordOf(suffix))
        return QString();
    QStringList known;
    for (const FormatWord& candidate : formatWords)
        known << QLatin1Char('.') + QLatin1String(candidate.word);
    return QStringLiteral("vostrel: %1: the extension '.%2' names no format; the known ones are %3 (each also "
                          "with .gz), or give --format")
        .arg(output, suffix, known.join(QLatin1String(", ")));
}

QString FormatChoice::extension(const std::string& word)
{
    // Goes by the word and not the format, so "json" and "jsonl" keep different extensions; an
    // empty or unknown word gives "csv".
    const FormatWord* chosen = word.empty() ? nullptr : wordOf(QString::fromStdString(word));
    return QLatin1String(chosen ? chosen->word : "csv");
}

CLI::Option* FormatChoice::addLineEndingOption(CLI::App* parser, std::string* ending)
{
    // The transformer replaces the input with the mapped value, so "CRLF" is stored as "crlf" and
    // later code can compare lower case only. The default shown in the help is what *ending holds
    // at this call, so set it before.
    return parser->add_option("--line-ending", *ending, "CSV lines end in crlf (as RFC 4180 has it) or lf")
        ->transform(CLI::CheckedTransformer(std::map<std::string, std::string>{{"crlf", "crlf"}, {"lf", "lf"}}, CLI::ignore_case)
                        .description("{crlf,lf}"))
        ->capture_default_str();
}
