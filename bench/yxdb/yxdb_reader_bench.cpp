// Speed and memory of the .yxdb reader: the plug-in's ReadAlteryx action through
// the host's run driver into a sink that touches every cell, against the floor of
// reading and expanding the same file's blocks with liblzf alone.
//
//   yxdb_reader_bench [--records=N] [--pairs=N] [benchmark flags]
// Files are written once into the temporary folder (VOSTREL_BENCH_DIR overrides it).
// Then the text layout is read with the detected encoding and with UTF-8 in turns,
// N pairs (11 unless told; 0 skips it), and the medians are compared; again on the
// same layout with letters beyond ASCII in its 8-bit values.
#include "host/actionitem.h"
#include "benchfiles.h"
#include "host/cells.h"
#include "host/globalparameters.h"
#include "host/mainui.h"
#include "host/pluginregistry.h"
#include "host/rundriver.h"
#include "host/xmlnode.h"
#include "yxdb/yxdbheader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <lzf.h>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace
{
// main may replace this through --records before any file is written or timed. It names the files
// and scales the rates, so it must not change afterwards.
qint64 recordsPerFile = 2000000;
int encodingPairs = 11;
// Set by loadPlugin, which has to run before the first readThroughTheHost. The registry is kept
// until the process ends.
PluginRegistry* plugins = nullptr;

// accented wins over text, so the pair (true, true) gives the accented file. The layout and the
// record count stand in the name: the text layout with 2000000 records is
// vostrel-bench-v1-text-2000000.yxdb, and another --records never picks it up by mistake.
QString benchFile(bool text, qint64 records, bool accented = false)
{
    const QString dir = qEnvironmentVariableIsSet("VOSTREL_BENCH_DIR") ? qEnvironmentVariable("VOSTREL_BENCH_DIR") : QDir::tempPath();
    const QString path = QStringLiteral("%1/vostrel-bench-v1-%2-%3.yxdb").arg(dir, accented ? QStringLiteral("accented") : text ? QStringLiteral("text") : QStringLiteral("numeric")).arg(records);
    // A file of that name is taken as it stands, without a look inside. A change to what
    // BenchFiles writes therefore needs another name here, or old files go on being measured.
    if (QFileInfo::exists(path))
        return path;
    const BenchFiles::Kind kind = accented ? BenchFiles::Kind::Accented : text ? BenchFiles::Kind::Text : BenchFiles::Kind::Numeric;
    if (!BenchFiles::writeFile(path, kind, records))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Touches every cell: the first byte of each is read, whatever its type.
class TouchingSink : public RowSink
{
public:
    void consume(const OneRow& row) override
    {
        const char* const* cells = row.cellAddresses;
        const int n = row.numberOfColumns;
        // Adding the bytes up makes the read of each cell count for something. Every address in
        // the row must point to at least one readable byte.
        for (int i = 0; i < n; ++i)
            sum += quint8(cells[i][0]);
    }
    // Public so that the caller can hand it to DoNotOptimize; a sum nobody used would let the
    // compiler drop the reads.
    quint64 sum = 0;
};

// attributes: further settings of the action, as they stand in its element.
qint64 readThroughTheHost(const QString& path, const QString& attributes = QString())
{
    // Declared before the action and the driver, which both get its address, so that it is
    // destroyed after them.
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> factoryAction(plugins->createAction(QStringLiteral("ReadAlteryx")));
    const ToXMLStringTool tool;
    // The path goes into a quoted attribute and is escaped for that; attributes is inserted as it
    // is and must already be valid XML. Both go through one arg call, so a %1 or %2 inside the
    // path is not taken for a placeholder.
    std::unique_ptr<ActionItem> action(factoryAction->createFromXML(
        XMLNode::parseString(QStringLiteral("<Action fileName='%1' %2/>").arg(tool.toXML(path), attributes)), &parameters));
    TouchingSink sink;
    RunDriver driver(&parameters);
    // There is no row source: the action under test brings the rows itself, and the sink receives
    // them.
    const RunResult result = driver.run({action.get()}, nullptr, &sink);
    if (result.failed)
        qFatal("the reader failed: %s", qPrintable(result.log.join(QLatin1Char('\n'))));
    benchmark::DoNotOptimize(sink.sum);
    return result.rows;
}

// The floor: the blocks read and expanded by liblzf, no record looked at.
qint64 expandBlocksOnly(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    YxdbDescription description;
    QString message;
    // A true result means failure here. The loop below reads on from the position this call leaves
    // the file at, so nothing may move the file in between.
    if (readYxdbDescription(file, path, &description, &message))
        qFatal("%s", qPrintable(message));
    std::vector<char> block(0x40000), records(0x50000);
    qint64 expanded = 0;
    quint32 length;
    // Fewer than four bytes for the length word means the end of the file and ends the loop.
    while (file.read(reinterpret_cast<char*>(&length), 4) == 4)
    {
        length = qFromLittleEndian(length);
        // The top bit marks a block stored without compression, the other 31 bits give its size:
        // 0x80040000 is a stored block of 0x40000 bytes, that is 262144.
        if (length & 0x80000000u)
        {
            const quint32 n = length & 0x7FFFFFFFu;
            if (records.size() < n)
                records.resize(n);
            // A stored block is read straight into the record buffer, which spares a copy and
            // keeps the floor low.
            file.read(records.data(), n);
            expanded += n;
            continue;
        }
        if (block.size() < length)
            block.resize(length);
        file.read(block.data(), length);
        expanded += lzf_decompress(block.data(), length, records.data(), unsigned(records.size()));
    }
    benchmark::DoNotOptimize(records.data());
    return expanded;
}

// Filled by runTimed and read by main for the summary. A benchmark that was filtered out on the
// command line leaves no entry.
std::map<std::string, double> bestSeconds;

// reader: -1 for the floor, else the reader's threads setting.
void runTimed(benchmark::State& state, const std::string& key, const QString& path, int reader)
{
    const double fileBytes = double(QFileInfo(path).size());
    double best = 1e300;
    for (auto _ : state)
    {
        // Timed by hand besides the library's own clock, because the summary wants the best single
        // pass and the library reports a mean.
        const auto start = std::chrono::steady_clock::now();
        if (reader >= 0)
            benchmark::DoNotOptimize(readThroughTheHost(path, reader > 0 ? QStringLiteral("threads='%1'").arg(reader) : QString()));
        else
            benchmark::DoNotOptimize(expandBlocksOnly(path));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The library may call a benchmark several times while it looks for an iteration count, so the
    // best is kept across calls. The right side has to be evaluated before bestSeconds[key] on the
    // left creates an entry of 0, or the minimum would be 0 from the start.
    bestSeconds[key] = std::min(bestSeconds.count(key) ? bestSeconds[key] : 1e300, best);
    // The counter is given per iteration; the flag makes the library multiply it by the iterations
    // and divide by the time.
    state.counters["records/s"] = benchmark::Counter(double(recordsPerFile), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] = benchmark::Counter(fileBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The keys of these six functions are built again in main from "reader " or "floor ", the layout
// and ", one thread". A key changed here alone makes its summary line vanish without a message.
void BM_ReaderNumeric(benchmark::State& state)
{
    // 0 leaves the threads attribute out, so the action's own default applies.
    runTimed(state, "reader numeric", benchFile(false, recordsPerFile), 0);
}
void BM_ReaderNumericOneThread(benchmark::State& state)
{
    runTimed(state, "reader numeric, one thread", benchFile(false, recordsPerFile), 1);
}
void BM_FloorNumeric(benchmark::State& state)
{
    runTimed(state, "floor numeric", benchFile(false, recordsPerFile), -1);
}
void BM_ReaderText(benchmark::State& state)
{
    runTimed(state, "reader text", benchFile(true, recordsPerFile), 0);
}
void BM_ReaderTextOneThread(benchmark::State& state)
{
    runTimed(state, "reader text, one thread", benchFile(true, recordsPerFile), 1);
}
void BM_FloorText(benchmark::State& state)
{
    runTimed(state, "floor text", benchFile(true, recordsPerFile), -1);
}

// Takes a copy, so that sorting leaves the caller's order alone. {3, 1, 2} gives 2 and {4, 1, 3,
// 2} gives (2 + 3) / 2 = 2.5. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The text layout read with the detected encoding against UTF-8, in turns (which
// goes first alternates), so that both see the same state of the machine.
void compareEncodings(int pairs, bool accented)
{
    // A missing file is written here, before the first clock starts.
    const QString path = benchFile(true, recordsPerFile, accented);
    const QString detected = QStringLiteral("detectEncoding='1'");
    std::vector<double> utf8Seconds, detectedSeconds, ratios;
    for (int i = 0; i < pairs; ++i)
    {
        double seconds[2];
        for (int turn = 0; turn < 2; ++turn)
        {
            // In pair 0 UTF-8 goes first, in pair 1 the detected encoding, and so on.
            const bool detecting = (turn + i) % 2 == 1;
            const auto start = std::chrono::steady_clock::now();
            readThroughTheHost(path, detecting ? detected : QString());
            // The bool is the index: 0 holds UTF-8, 1 the detected encoding, whichever ran first.
            seconds[detecting] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        utf8Seconds.push_back(seconds[0]);
        detectedSeconds.push_back(seconds[1]);
        // Each ratio is taken within one pair, so a slow spell of the machine that covers both
        // turns largely cancels out. The printed figure is the median of these ratios, not the
        // ratio of the two medians.
        ratios.push_back(seconds[1] / seconds[0]);
    }
    // Serves to give nanoseconds per cell: with 20 million cells, 0.5 s is 25 ns each.
    const double cells = double(recordsPerFile) * double(BenchFiles::columns(BenchFiles::Kind::Text).size());
    const double utf8 = median(utf8Seconds), detect = median(detectedSeconds);
    std::printf("%-8s encodings, %d pairs: UTF-8 %.1f ms (%.2f ns per cell), detected %.1f ms (%.2f ns per cell); "
                "median ratio detected/UTF-8 %.3f\n",
                accented ? "accented" : "text", pairs, utf8 * 1e3, utf8 * 1e9 / cells, detect * 1e3, detect * 1e9 / cells, median(ratios));
}

// Peak resident memory of a fresh process reading the file through the host.
long peakKilobytes(const QString& path)
{
    // The system reports a peak for the whole life of a process, and it never falls. Measured in
    // this process it would include every benchmark run before, so the program starts itself again
    // for one single read.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-memory-of"), path});
    child.waitForFinished(-1);
    // The child must print the number and nothing else on standard output; other text there would
    // make toLong return 0.
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong();
}

void loadPlugin()
{
    plugins = new PluginRegistry;
    if (!plugins->load(QStringLiteral(VOSTREL_PLUGIN_PATH)))
        qFatal("cannot load the plug-in: %s", qPrintable(plugins->error()));
}
} // namespace

// Wall-clock time is used because work done on other threads would not show in the main thread's
// CPU time.
BENCHMARK(BM_FloorNumeric)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReaderNumeric)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReaderNumericOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FloorText)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReaderText)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReaderTextOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // The mode peakKilobytes starts. It comes before flag parsing, file writing and benchmarks, so
    // that the peak covers just the host, the plug-in and one read.
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory-of") == 0)
    {
        loadPlugin();
        readThroughTheHost(QString::fromLocal8Bit(argv[2]));
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%ld\n", usage.ru_maxrss);
        return 0;
    }
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        // The program's own flags are taken out here, and the rest, with the program name first,
        // goes to the benchmark library. 10 is the length of "--records=", so argv[i] + 10 points
        // at the digits.
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            recordsPerFile = std::atoll(argv[i] + 10);
        else if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            encodingPairs = std::atoi(argv[i] + 8);
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    loadPlugin();
    // Written before timing, and read once so that the page cache is warm.
    for (const bool text : {false, true})
    {
        expandBlocksOnly(benchFile(text, recordsPerFile));
        // The files of a tenth of the records serve only the memory comparison at the end, so they
        // are written but not read.
        benchFile(text, recordsPerFile / 10);
    }
    benchmark::RunSpecifiedBenchmarks();
    // The test also keeps median from getting an empty list.
    if (encodingPairs > 0)
    {
        compareEncodings(encodingPairs, false);
        compareEncodings(encodingPairs, true);
    }

    for (const char* layout : {"numeric", "text"})
    {
        const std::string name(layout);
        for (const std::string& reader : {"reader " + name, "reader " + name + ", one thread"})
        {
            // Tested with count, since operator[] would add an entry of 0 and the ratio would
            // divide by it.
            if (!bestSeconds.count(reader) || !bestSeconds.count("floor " + name))
                continue;
            const QString path = benchFile(name == "text", recordsPerFile);
            // A ratio of 1.5 says the reader took half as long again as reading and expanding the
            // blocks alone. 2000000 records in 0.5 s print as 4.00 M records/s.
            const double seconds = bestSeconds[reader], floor = bestSeconds["floor " + name];
            const double mb = double(QFileInfo(path).size()) / 1e6;
            std::printf("%-26s %.1f ms, floor %.1f ms, ratio %.3f; %.2f M records/s, %.0f MB/s of file\n", reader.c_str(),
                        seconds * 1e3, floor * 1e3, seconds / floor, double(recordsPerFile) / seconds / 1e6, mb / seconds);
        }
        // Ten times the records should barely move the peak of a reader that streams: 50000 KiB
        // against 51000 KiB prints as +2.0%.
        const long small = peakKilobytes(benchFile(name == "text", recordsPerFile / 10));
        const long large = peakKilobytes(benchFile(name == "text", recordsPerFile));
        std::printf("%-8s peak memory: %ld KiB for %lld records, %ld KiB for %lld records (%+.1f%%)\n", layout, small,
                    static_cast<long long>(recordsPerFile / 10), large, static_cast<long long>(recordsPerFile),
                    100.0 * double(large - small) / double(small));
    }
    benchmark::Shutdown();
    return 0;
}
