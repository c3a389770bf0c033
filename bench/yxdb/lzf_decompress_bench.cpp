// The project's LZF decoder against liblzf on the blocks of the reader's own
// benchmark layouts (and of a real file when the shared fixtures are there). As in
// the reader, each block is first read into a block buffer of 256 KiB and expanded
// from there into a record buffer of 320 KiB; both decoders expand every block in
// turns, and the medians of the rounds give GB/s of expanded bytes and their ratio.
//
//   lzf_decompress_bench [benchmark flags]
#include "benchfiles.h"
#include "yxdb/liblzfdecompress.h"
#include "yxdb/lzfdecompress.h"
#include "tests/support/yxdbblocks/yxdbblocks.h"

#include <QByteArray>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <lzf.h>
#include <map>
#include <string>
#include <vector>

namespace
{
using Decoder = int (*)(const void*, quint32, void*, quint32);

struct BlockSet
{
    std::vector<std::vector<char>> blocks; // compressed payloads
    double expandedBytes = 0;
};

std::vector<char> outputRoom(0x50000), blockBuffer(0x40000);

BlockSet compressedBlocksOf(const QByteArray& stream)
{
    BlockSet set;
    const int size = int(stream.size());
    for (int at = 0; at < size; at += 0x40000)
    {
        const int n = std::min(0x40000, size - at);
        std::vector<char> packed(size_t(n) + n / 16 + 64);
        const unsigned length = lzf_compress(stream.constData() + at, unsigned(n), packed.data(), unsigned(packed.size()));
        if (length == 0)
            continue; // stored in a file, never expanded
        packed.resize(length);
        set.blocks.push_back(std::move(packed));
        set.expandedBytes += n;
    }
    return set;
}

BlockSet fileBlocks(const std::string& path)
{
    BlockSet set;
    YxdbBlockFile file;
    if (!file.open(path))
        return set;
    std::vector<char> payload;
    uint32_t length;
    bool lzf;
    while (file.next(payload, length, lzf) == YxdbBlockFile::Next::Block)
    {
        const int n = lzf ? liblzfDecompress(payload.data(), length, outputRoom.data(), quint32(outputRoom.size())) : 0;
        if (n <= 0)
            continue; // real files hold more than blocks after the last one
        set.blocks.emplace_back(payload.begin(), payload.begin() + length);
        set.expandedBytes += n;
    }
    return set;
}

qint64 expandAll(Decoder decoder, const BlockSet& set)
{
    qint64 total = 0;
    for (const std::vector<char>& block : set.blocks)
        total += decoder(block.data(), quint32(block.size()), outputRoom.data(), quint32(outputRoom.size()));
    return total;
}

// One round: seconds of each decoder over all blocks, the block freshly in the
// block buffer before each expansion.
void timeRound(const BlockSet& set, bool oursFirst, double* ours, double* theirs)
{
    *ours = *theirs = 0;
    for (const std::vector<char>& block : set.blocks)
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool isOurs = (turn == 0) == oursFirst;
            std::memcpy(blockBuffer.data(), block.data(), block.size());
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize((isOurs ? lzfDecompress : liblzfDecompress)(
                blockBuffer.data(), quint32(block.size()), outputRoom.data(), quint32(outputRoom.size())));
            benchmark::ClobberMemory();
            (isOurs ? *ours : *theirs) += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Figures
{
    double liblzf, ours; // GB/s
};
std::map<std::string, Figures> figures;

void pairedRounds(benchmark::State& state, const std::string& name, const BlockSet& set)
{
    if (set.blocks.empty())
    {
        state.SkipWithError("no blocks");
        return;
    }
    if (expandAll(lzfDecompress, set) != expandAll(liblzfDecompress, set))
    {
        state.SkipWithError("the decoders disagree");
        return;
    }
    std::vector<double> theirs, ours;
    bool oursFirst = false;
    for (auto _ : state)
    {
        double a, b;
        timeRound(set, oursFirst, &a, &b);
        ours.push_back(a);
        theirs.push_back(b);
        oursFirst = !oursFirst;
    }
    const Figures f{set.expandedBytes / median(theirs) / 1e9, set.expandedBytes / median(ours) / 1e9};
    figures[name] = f;
    state.counters["liblzf_GB/s"] = f.liblzf;
    state.counters["ours_GB/s"] = f.ours;
    state.counters["speedup"] = f.ours / f.liblzf;
}

void BM_Numeric(benchmark::State& state)
{
    static const BlockSet set = compressedBlocksOf(BenchFiles::recordStream(BenchFiles::Kind::Numeric, 300000));
    pairedRounds(state, "numeric layout", set);
}

void BM_Text(benchmark::State& state)
{
    static const BlockSet set = compressedBlocksOf(BenchFiles::recordStream(BenchFiles::Kind::Text, 200000));
    pairedRounds(state, "text layout", set);
}

void BM_RealFile(benchmark::State& state)
{
    static const BlockSet set = fileBlocks(VOSTREL_SHARED_FIXTURES "/yxdb/LotsOfRecords.yxdb");
    if (set.blocks.empty())
    {
        state.SkipWithError("no " VOSTREL_SHARED_FIXTURES "/yxdb/LotsOfRecords.yxdb: the shared fixtures are absent");
        return;
    }
    pairedRounds(state, "LotsOfRecords.yxdb", set);
}
} // namespace

BENCHMARK(BM_Numeric)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_RealFile)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [name, f] : figures)
        std::printf("%-20s liblzf %.2f GB/s, ours %.2f GB/s: %.2fx (medians of paired rounds)\n", name.c_str(), f.liblzf,
                    f.ours, f.ours / f.liblzf);
    benchmark::Shutdown();
    return 0;
}
