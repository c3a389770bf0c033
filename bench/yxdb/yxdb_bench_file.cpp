// Writes a benchmark file with the project's writer: the layouts of benchfiles.h.
//
//   yxdb_bench_file numeric|text|accented|polygons RECORDS OUT.yxdb
#include "benchfiles.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    BenchFiles::Kind kind;
    bool counted = false;
    // counted stays false when the text is no whole number, which tells a bad count from a true 0;
    // 0 records are accepted.
    const qint64 records = args.size() == 4 ? args.at(2).toLongLong(&counted) : 0;
    // The size is tested first because args.at(1) needs the argument to exist. Past this test kind
    // has been set.
    if (args.size() != 4 || !BenchFiles::kindFromName(args.at(1), &kind) || !counted || records < 0)
    {
        std::fprintf(stderr, "usage: yxdb_bench_file numeric|text|accented|polygons RECORDS OUT.yxdb\n");
        return 2;
    }
    if (!BenchFiles::writeFile(args.at(3), kind, records))
    {
        std::fprintf(stderr, "yxdb_bench_file: cannot write %s\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
