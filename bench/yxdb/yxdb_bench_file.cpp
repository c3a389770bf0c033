// Writes a benchmark file with the project's writer: the layouts of benchfiles.h.
//
//   yxdb_bench_file numeric|text|accented|polygons RECORDS OUT.yxdb
//   yxdb_bench_file numeric|text RECORDS OUT.yxdb --e2     (the e2 layout)
#include "benchfiles.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    BenchFiles::Kind kind;
    bool counted = false;
    const bool e2 = args.size() == 5 && args.at(4) == QLatin1String("--e2");
    const qint64 records = args.size() == 4 || e2 ? args.at(2).toLongLong(&counted) : 0;
    if ((args.size() != 4 && !e2) || !BenchFiles::kindFromName(args.at(1), &kind) || !counted || records < 0 ||
        (e2 && kind != BenchFiles::Kind::Numeric && kind != BenchFiles::Kind::Text))
    {
        std::fprintf(stderr, "usage: yxdb_bench_file numeric|text|accented|polygons RECORDS OUT.yxdb\n"
                             "       yxdb_bench_file numeric|text RECORDS OUT.yxdb --e2\n");
        return 2;
    }
    if (!(e2 ? BenchFiles::writeE2File(args.at(3), kind, records) : BenchFiles::writeFile(args.at(3), kind, records)))
    {
        std::fprintf(stderr, "yxdb_bench_file: cannot write %s\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
