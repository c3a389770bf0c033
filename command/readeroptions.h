#pragma once

#include "actions/readalteryx/readersettings.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace CLI
{
class App;
}

// The options that `read` and `check` share: the input files and the reader's
// settings. A reader setting is declared in the action's table
// (readersettings.h): a flag of its own there, or a form of the command's here.
struct ReaderOptions
{
    std::vector<std::string> files; // "-": standard input
    ReadAlteryxSettings flags; // the settings set by the table's flags
    // A person converting a file wants its text right, whatever the action's own default.
    std::string encoding = "auto";
    bool latin1 = false;
    int threads = 0; // 0: automatic; read shares the count with its table writer (shareThreads)
    qint64 limit = -1; // below 0: every record
    qint64 offset = 0;
    std::vector<std::string> columns; // empty: every column
    // A person converting a file wants its numbers exact: Int64 and FixedDecimal as their decimal text.
    bool int64AsDouble = false;
};

void addReaderOptions(CLI::App* parser, ReaderOptions& options);

// The ReadAlteryx settings (NAME=VALUE) that read the file at path.
QStringList readerSettings(const ReaderOptions& options, const QString& path);
