#include "readeroptions.h"

#include <CLI/CLI.hpp>
#include <map>

void addReaderOptions(CLI::App* parser, ReaderOptions& options)
{
    parser->add_option("files", options.files, "the .yxdb files (- for standard input)")->required()->type_name("FILE");
    parser->add_flag("--int16-to-key", options.int16ToKey, "Int16 fields become Key columns");
    parser->add_flag("--int32-to-key", options.int32ToKey, "Int32 fields become Key columns");
    parser->add_flag("--int64-to-key", options.int64ToKey, "Int64 fields become Key columns");
    parser->add_flag("--blobs", options.blobs,
                     "Blob and SpatialObj fields as hexadecimal text, each byte's low digit first (default: missing)");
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
    parser->add_flag("--latin1", options.latin1, "the same as --encoding latin1")->excludes(encoding);
    parser->add_option("--threads", options.threads,
                       "threads that read the file and, for read, format the rows, shared between both (default or 0: one per core, at most 5, for read at most 7; "
                       "1: everything on the run thread)")
        ->check(CLI::Range(0, 64));
    parser->add_flag("--geojson", options.geoJson,
                     "SpatialObj fields as GeoJSON geometry text, whatever --blobs says (--format geojson sets it)");
}

QStringList readerSettings(const ReaderOptions& options, const QString& path)
{
    QStringList settings{QStringLiteral("fileName=") + path};
    if (options.int16ToKey)
        settings << QStringLiteral("int16ToKey=1");
    if (options.int32ToKey)
        settings << QStringLiteral("int32ToKey=1");
    if (options.int64ToKey)
        settings << QStringLiteral("int64ToKey=1");
    if (options.blobs)
        settings << QStringLiteral("doBlob=1");
    if (options.latin1 || options.encoding == "latin1")
        settings << QStringLiteral("encoding=1");
    else if (options.encoding == "auto")
        settings << QStringLiteral("detectEncoding=1");
    if (options.threads > 0)
        settings << QStringLiteral("threads=%1").arg(options.threads);
    if (options.geoJson)
        settings << QStringLiteral("spatialAsGeoJSON=1");
    return settings;
}
