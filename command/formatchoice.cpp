#include "formatchoice.h"

#include <CLI/CLI.hpp>
#include <QFileInfo>

namespace
{
struct FormatWord
{
    const char* word; // also the extension
    TableFormat format;
};

const FormatWord formatWords[] = {
    {"csv", TableFormat::Csv},
    {"tsv", TableFormat::Tsv},
    {"jsonl", TableFormat::Jsonl},
    {"geojson", TableFormat::GeoJson},
};
} // namespace

std::string FormatChoice::words()
{
    std::string text;
    const size_t count = sizeof formatWords / sizeof formatWords[0];
    for (size_t i = 0; i < count; ++i)
    {
        if (i)
            text += i + 1 == count ? " or " : ", ";
        text += formatWords[i].word;
    }
    return text;
}

bool FormatChoice::fromWord(const std::string& word, TableFormat* format)
{
    const QString lower = QString::fromStdString(word).toLower();
    for (const FormatWord& candidate : formatWords)
        if (lower == QLatin1String(candidate.word))
        {
            *format = candidate.format;
            return true;
        }
    return false;
}

CLI::Option* FormatChoice::addOption(CLI::App* parser, std::string* word)
{
    return parser
        ->add_option("--format", *word,
                     "output format: " + words() + " (default: from the -o extension, else csv)")
        ->type_name("WORD")
        ->check(
            [](const std::string& value) {
                TableFormat format;
                return fromWord(value, &format) ? std::string() : "the format is " + words() + ", not '" + value + "'";
            },
            words());
}

bool FormatChoice::fromExtension(const QString& path, TableFormat* format)
{
    const QString suffix = QFileInfo(path).suffix();
    return !suffix.isEmpty() && fromWord(suffix.toStdString(), format);
}

TableFormat FormatChoice::choose(const std::string& word, const QString& output)
{
    TableFormat format = TableFormat::Csv;
    if (!word.empty() && fromWord(word, &format))
        return format;
    if (fromExtension(output, &format))
        return format;
    return TableFormat::Csv;
}

QString FormatChoice::extension(TableFormat format)
{
    for (const FormatWord& candidate : formatWords)
        if (candidate.format == format)
            return QLatin1String(candidate.word);
    return QStringLiteral("txt");
}
