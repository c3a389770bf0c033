#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace CLI
{
class App;
}

// The options that `read` and `check` share: the input files and the reader's
// settings. A new reader option is declared here, once, for both commands.
struct ReaderOptions
{
    std::vector<std::string> files; // "-": standard input
    bool int16ToKey = false;
    bool int32ToKey = false;
    bool int64ToKey = false;
    bool blobs = false;
    // A person converting a file wants its text right, whatever the action's own default.
    std::string encoding = "auto";
    bool latin1 = false;
    int threads = 0; // 0: automatic; read shares the count with its table writer (shareThreads)
    bool geoJson = false; // SpatialObj fields as GeoJSON text
};

void addReaderOptions(CLI::App* parser, ReaderOptions& options);

// The ReadAlteryx settings (NAME=VALUE) that read the file at path.
QStringList readerSettings(const ReaderOptions& options, const QString& path);
