/*
 * Carries the reader's settings from the command line to NAME=VALUE strings. Both functions walk
 * readerSettingTable: a setting with an option there becomes a flag in the first and "=1" in the
 * second without code of its own, while the rest are matched by name and need a branch in each.
 * The parser fills the options when it parses, so readerSettings is to be called after that.
 */
#include "readeroptions.h"

#include <CLI/CLI.hpp>
#include <map>

// The parser keeps references to the fields of options, so that object must stay in place until
// parsing is over.
void addReaderOptions(CLI::App* parser, ReaderOptions& options)
{
    parser->add_option("files", options.files, "the .yxdb files (- for standard input)")->required()->type_name("FILE");
    // In the table's order: its flags, and the command's own forms of the encoding and the threads.
    for (const ReaderSetting& setting : readerSettingTable)
    {
        // setting.flag points to a member of ReadAlteryxSettings, so the table itself says which
        // field a flag sets. A row with neither an option nor a branch below adds nothing to the
        // command line.
        const QLatin1String name(setting.name);
        if (setting.option)
            parser->add_flag(setting.option, options.flags.*setting.flag, setting.optionHelp);
        else if (name == QLatin1String("encoding"))
        {
            // The transformer reduces the spellings to three values, so readerSettings need
            // compare no others: "ISO-8859-1" is stored as "latin1" and "CP1252" as "auto". A name
            // outside the map is a parse error.
            CLI::Option* encoding =
                parser->add_option("--encoding", options.encoding,
                                   "8-bit text fields: utf8, latin1, or auto (each value UTF-8 when it is, else Windows-1252; "
                                   "also cp1252), in any case")
                    ->transform(CLI::CheckedTransformer(std::map<std::string, std::string>{{"utf8", "utf8"},
                                                                                    {"utf-8", "utf8"},
                                                                                    {"latin1", "latin1"},
                                                                                    {"latin-1", "latin1"},
                                                                                    {"iso-8859-1", "latin1"},
                                                                                    {"auto", "auto"},
                                                                                    {"cp1252", "auto"},
                                                                                    {"windows-1252", "auto"}},
                                                        CLI::ignore_case)
                                   .description("{utf8,latin1,auto}"))
                    ->capture_default_str();
            // Giving both is a parse error, but the default of --encoding does not count as given.
            // After --latin1 alone, encoding is therefore still "auto", and readerSettings has to
            // look at latin1 as well.
            parser->add_flag("--latin1", options.latin1, "the same as --encoding latin1")->excludes(encoding);
        }
        else if (name == QLatin1String("threads"))
            parser->add_option("--threads", options.threads,
                               "threads that read the file and, for read, format the rows, shared between both (default or 0: one per core, at most 5, for read at most 7; "
                               "1: everything on the run thread)")
                ->check(CLI::Range(0, 64));
        else if (name == QLatin1String("int64AsText"))
            parser->add_flag("--int64-as-double", options.int64AsDouble,
                             "Int64 and FixedDecimal fields as doubles, as the action's default is (default: their exact "
                             "decimal text, written as numbers)");
        else if (name == QLatin1String("recordLimit"))
            parser->add_option("--limit", options.limit, "at most N records of each file")
                ->check(CLI::NonNegativeNumber)
                ->type_name("N");
        else if (name == QLatin1String("recordOffset"))
            parser->add_option("--offset", options.offset, "skip the first K records of each file (framed, not decoded)")
                ->check(CLI::NonNegativeNumber)
                ->type_name("K");
        else if (name == QLatin1String("columns"))
            parser->add_option("--columns", options.columns, "only these columns, in this order (names separated by commas)")
                ->delimiter(',')
                ->type_name("NAMES");
    }
}

// A setting that was not asked for is left out, so the action's own default holds for it: threads
// and offset at 0, limit below 0. A limit of 0 is passed on, since only a negative one means every
// record.
QStringList readerSettings(const ReaderOptions& options, const QString& path)
{
    QStringList settings;
    for (const ReaderSetting& setting : readerSettingTable)
    {
        // The first branch that holds wins, so a row gives at most one entry; a row whose flag is
        // unset still goes on to the tests by name. latin1 selects "encoding" and keeps
        // "detectEncoding" out, "auto" does the reverse, and "utf8" gives neither. int64AsDouble
        // works backwards: its absence is what sets the two AsText settings.
        const QLatin1String name(setting.name);
        if (name == QLatin1String("fileName"))
            settings << name + QStringLiteral("=") + path;
        else if (setting.option && options.flags.*setting.flag)
            settings << name + QStringLiteral("=1");
        else if (name == QLatin1String("encoding") && (options.latin1 || options.encoding == "latin1"))
            settings << name + QStringLiteral("=1");
        else if (name == QLatin1String("detectEncoding") && !options.latin1 && options.encoding == "auto")
            settings << name + QStringLiteral("=1");
        else if ((name == QLatin1String("int64AsText") || name == QLatin1String("fixedDecimalAsText")) &&
                 !options.int64AsDouble)
            settings << name + QStringLiteral("=1");
        else if (name == QLatin1String("threads") && options.threads > 0)
            settings << name + QStringLiteral("=%1").arg(options.threads);
        else if (name == QLatin1String("recordLimit") && options.limit >= 0)
            settings << name + QStringLiteral("=%1").arg(options.limit);
        else if (name == QLatin1String("recordOffset") && options.offset > 0)
            settings << name + QStringLiteral("=%1").arg(options.offset);
        else if (name == QLatin1String("columns") && !options.columns.empty())
        {
            // The parser has already split the names at commas; here they are joined with newlines
            // within a single entry. "--columns Id,Name" becomes "columns=Id", a newline and
            // "Name".
            QStringList names;
            for (const std::string& column : options.columns)
                names << QString::fromStdString(column);
            settings << name + QStringLiteral("=") + names.join(QLatin1Char('\n'));
        }
    }
    return settings;
}
