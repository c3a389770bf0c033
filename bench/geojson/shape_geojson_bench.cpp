// Cost of turning SpatialObj values into GeoJSON, per point, and the memory it takes.
//
// - converter against floor: ShapeGeoJson on polygons held in memory, in turns with a
//   bare loop of our own that prints the same coordinates with the same brackets
//   (std::to_chars, no checks, no nesting, no turning of rings).
// - reader: a file of 200,000 polygons of 5 to 200 points through the host's run
//   driver, spatialAsGeoJSON on, in turns with the same file read with the shapes
//   skipped; the difference per point is the conversion's cost inside the reader.
// - peak memory of a fresh process reading the file with the setting, for the whole
//   file and for a tenth of it.
//
// Times are the process's CPU time, paired in turns, medians of the turns.
//
//   shape_geojson_bench [--records=N] [benchmark flags]
// The file is written once into the temporary folder (VOSTREL_BENCH_DIR overrides it).
#include "host/actionitem.h"
#include "host/globalparameters.h"
#include "host/pluginregistry.h"
#include "host/rundriver.h"
#include "bench/yxdb/benchfiles.h"
#include "yxdb/shapegeojson.h"
#include "host/xmlnode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <ctime>
#include <cstring>
#include <memory>

namespace
{
qint64 recordCount = 200000;
const int inMemoryShapes = 20000;
PluginRegistry* plugins = nullptr;
// Process CPU time, worker threads included: on a shared machine another program's
// turn on the same core does not count.
double cpuNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

QString benchDir()
{
    return qEnvironmentVariableIsSet("VOSTREL_BENCH_DIR") ? qEnvironmentVariable("VOSTREL_BENCH_DIR") : QDir::tempPath();
}

// The file of `records` polygons, and the number of points it holds.
QString polygonFile(qint64 records, qint64* points)
{
    const QString path = QStringLiteral("%1/vostrel-bench-v1-polygons-%2.yxdb").arg(benchDir()).arg(records);
    *points = 0;
    for (qint64 i = 0; i < records; ++i)
    {
        qint64 n;
        BenchFiles::polygonShape(i, &n);
        *points += n;
    }
    if (!QFileInfo::exists(path) && !BenchFiles::writeFile(path, BenchFiles::Kind::Polygons, records))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

struct InMemory
{
    std::vector<QByteArray> shapes;
    qint64 points = 0;
};

const InMemory& inMemory()
{
    static InMemory polygons = [] {
        InMemory m;
        for (qint64 i = 0; i < inMemoryShapes; ++i)
        {
            qint64 points;
            m.shapes.push_back(BenchFiles::polygonShape(i, &points));
            m.points += points;
        }
        return m;
    }();
    return polygons;
}

size_t convertAll(ShapeGeoJson& converter, const InMemory& m)
{
    size_t bytes = 0;
    for (const QByteArray& shape : m.shapes)
    {
        if (converter.convert(shape.constData(), size_t(shape.size())) != ShapeGeoJson::Outcome::Written)
            qFatal("a bench shape did not convert");
        bytes += converter.text().size();
    }
    return bytes;
}

// The floor: every coordinate printed with its brackets and commas, nothing else.
size_t printCoordinates(std::string& out, const InMemory& m)
{
    size_t bytes = 0;
    char text[32];
    for (const QByteArray& shape : m.shapes)
    {
        out.clear();
        qint32 points;
        std::memcpy(&points, shape.constData() + 40, 4);
        qint32 parts;
        std::memcpy(&parts, shape.constData() + 36, 4);
        const char* xy = shape.constData() + 44 + 4 * parts;
        out += "{\"type\":\"Polygon\",\"coordinates\":[[";
        for (qint32 i = 0; i < points; ++i)
        {
            double v[2];
            std::memcpy(v, xy + 16 * i, 16);
            out += i ? ",[" : "[";
            out.append(text, size_t(std::to_chars(text, text + 32, v[0]).ptr - text));
            out += ',';
            out.append(text, size_t(std::to_chars(text, text + 32, v[1]).ptr - text));
            out += ']';
        }
        out += "]]}";
        bytes += out.size();
    }
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The CPU nanoseconds of one turn of each, per benchmark iteration, who goes first
// changing each time so that neither always finds the caches warm.
struct Pairs
{
    std::vector<double> first, second;

    double ratio() const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < first.size(); ++i)
            ratios.push_back(first[i] / second[i]);
        return median(ratios);
    }
};

template <typename First, typename Second> Pairs inTurns(benchmark::State& state, First first, Second second)
{
    Pairs pairs;
    bool firstFirst = true;
    for (auto _ : state)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool firstTurn = firstFirst == (turn == 0);
            const double start = cpuNanoseconds();
            firstTurn ? first() : second();
            (firstTurn ? pairs.first : pairs.second).push_back(cpuNanoseconds() - start);
        }
        firstFirst = !firstFirst;
    }
    return pairs;
}

void converterAgainstFloor(benchmark::State& state)
{
    const InMemory& m = inMemory();
    ShapeGeoJson converter;
    std::string floorText;
    const Pairs pairs = inTurns(
        state, [&] { benchmark::DoNotOptimize(convertAll(converter, m)); },
        [&] { benchmark::DoNotOptimize(printCoordinates(floorText, m)); });
    state.counters["converter_ns_per_point"] = median(pairs.first) / double(m.points);
    state.counters["floor_ns_per_point"] = median(pairs.second) / double(m.points);
    state.counters["ratio"] = pairs.ratio();
    state.counters["points"] = double(m.points);
}

qint64 readThroughTheHost(const QString& path, bool geoJson)
{
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> factoryAction(plugins->createAction(QStringLiteral("ReadAlteryx")));
    const ToXMLStringTool tool;
    const QString element = QStringLiteral("<Action fileName='%1'%2/>")
                                .arg(tool.toXML(path), geoJson ? QStringLiteral(" spatialAsGeoJSON='1'") : QString());
    std::unique_ptr<ActionItem> action(factoryAction->createFromXML(XMLNode::parseString(element), &parameters));
    // Every cell is looked at: its first byte is read.
    struct Sink : RowSink
    {
        void consume(const OneRow& row) override { sum += quint8(row.cellAddresses[1][0]) + quint8(row.cellAddresses[0][0]); }
        quint64 sum = 0;
    } sink;
    RunDriver driver(&parameters);
    const RunResult result = driver.run({action.get()}, nullptr, &sink);
    if (result.failed || !result.log.isEmpty())
        qFatal("the reader failed: %s", qPrintable(result.log.join(QLatin1Char('\n'))));
    benchmark::DoNotOptimize(sink.sum);
    return result.rows;
}

void readerWithAndWithoutGeoJson(benchmark::State& state)
{
    qint64 points;
    const QString path = polygonFile(recordCount, &points);
    const Pairs pairs = inTurns(
        state, [&] { benchmark::DoNotOptimize(readThroughTheHost(path, true)); },
        [&] { benchmark::DoNotOptimize(readThroughTheHost(path, false)); });
    std::vector<double> perPoint;
    for (size_t i = 0; i < pairs.first.size(); ++i)
        perPoint.push_back((pairs.first[i] - pairs.second[i]) / double(points));
    state.counters["geojson_ms"] = median(pairs.first) / 1e6;
    state.counters["skipped_ms"] = median(pairs.second) / 1e6;
    state.counters["ratio"] = pairs.ratio();
    state.counters["conversion_ns_per_point"] = median(perPoint);
    state.counters["points"] = double(points);
}

void loadPlugin()
{
    plugins = new PluginRegistry;
    if (!plugins->load(QStringLiteral(VOSTREL_PLUGIN_PATH)))
        qFatal("cannot load the plug-in: %s", qPrintable(plugins->error()));
}

// Peak resident memory of a fresh process reading the file through the host.
long peakKilobytes(const QString& path, bool geoJson)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-memory-of"), path, geoJson ? QStringLiteral("1") : QStringLiteral("0")});
    child.waitForFinished(-1);
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong();
}
} // namespace

BENCHMARK(converterAgainstFloor)->Name("GeoJson/converter_against_floor")->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(readerWithAndWithoutGeoJson)->Name("GeoJson/reader_with_against_without")->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--peak-memory-of") == 0)
    {
        loadPlugin();
        readThroughTheHost(QString::fromLocal8Bit(argv[2]), argv[3][0] == '1');
        // VmHWM belongs to this program's own memory; getrusage's peak would carry the parent's over exec.
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::printf("%s\n", line.mid(6).trimmed().split(' ').value(0).constData());
        return 0;
    }
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            recordCount = std::atoll(argv[i] + 10);
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    loadPlugin();
    qint64 points, tenthPoints;
    const QString whole = polygonFile(recordCount, &points);
    const QString tenth = polygonFile(recordCount / 10, &tenthPoints);
    readThroughTheHost(whole, false); // the page cache warm
    benchmark::RunSpecifiedBenchmarks();

    for (const bool geoJson : {false, true})
    {
        const long small = peakKilobytes(tenth, geoJson), large = peakKilobytes(whole, geoJson);
        std::printf("peak memory, shapes %s: %ld KiB for %lld polygons (%lld points), %ld KiB for %lld polygons (%lld "
                    "points)\n",
                    geoJson ? "as GeoJSON" : "skipped", small, static_cast<long long>(recordCount / 10),
                    static_cast<long long>(tenthPoints), large, static_cast<long long>(recordCount),
                    static_cast<long long>(points));
    }
    benchmark::Shutdown();
    return 0;
}
