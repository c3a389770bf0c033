#pragma once

#include "tablewriter/tablewriter.h"

#include <QString>
#include <string>

namespace CLI
{
class App;
class Option;
} // namespace CLI

// The words of --format, in any case, and the output extensions that choose a
// format when --format is not given. A new format joins the table in formatchoice.cpp.
namespace FormatChoice
{
// "csv, tsv, jsonl, json or geojson"
std::string words();
// Adds --format WORD to a command; the word is checked when parsing.
CLI::Option* addOption(CLI::App* parser, std::string* word);
bool fromWord(const std::string& word, TableFormat* format);
// From the extension of path (".csv", ".tsv", ".jsonl", ".json", ".geojson", any
// case, each also before ".gz"); false for another.
bool fromExtension(const QString& path, TableFormat* format);
// The format for --format WORD (when given), else from output's extension, else
// CSV. JSON is written as JSON lines that the output makes one array of.
TableFormat choose(const std::string& word, const QString& output);
bool isJsonArray(const std::string& word, const QString& output);
// The usage error for an output whose extension names no format while no
// --format is given ("rows.txt"); empty when there is none.
QString unknownExtension(const std::string& word, const QString& output);
// The extension that files of --format WORD get in a folder, without the dot.
QString extension(const std::string& word);
// Adds --line-ending crlf|lf (any case) for CSV lines; *ending keeps its default.
CLI::Option* addLineEndingOption(CLI::App* parser, std::string* ending);
} // namespace FormatChoice
