// Writes the seed corpus of lzf_decompress_fuzz into a folder: blocks made with
// lzf_compress from data of varied kinds, and the compressed blocks of the .yxdb
// files named after it, each behind a room byte.
//
//   lzf_fuzz_seeds OUTDIR [FILE.yxdb ...]
#include "tests/support/yxdbblocks/yxdbblocks.h"

#include <cstdint>
#include <cstdio>
#include <lzf.h>
#include <random>
#include <string>
#include <vector>

namespace
{
// Long blocks are cut: the fuzzer's inputs stay short enough to run fast.
const size_t longestSeed = 65536;

bool writeSeed(const std::string& folder, const std::string& name, unsigned char room, const char* block, size_t length)
{
    const std::string path = folder + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const size_t n = length < longestSeed ? length : longestSeed;
    const bool written = std::fputc(room, out) != EOF && std::fwrite(block, 1, n, out) == n;
    return std::fclose(out) == 0 && written;
}

std::vector<std::vector<char>> variedData()
{
    std::mt19937 random(8);
    std::vector<std::vector<char>> kinds(7);
    for (int i = 0; i < 3000; ++i)
    {
        const std::string line = "customer " + std::to_string(i) + (i % 3 ? " alpha" : " bravo of the north") + "\n";
        kinds[0].insert(kinds[0].end(), line.begin(), line.end());
        for (int b = 0; b < 8; ++b) // 64-bit integers and doubles, as records hold them
            kinds[1].push_back(char((int64_t(i) * 7919) >> (8 * b)));
        const double d = i * 0.001 + 0.5;
        const char* bytes = reinterpret_cast<const char*>(&d);
        kinds[1].insert(kinds[1].end(), bytes, bytes + 8);
        kinds[2].push_back(char(random()));
        for (int period = 1; period <= 7; ++period) // short periods: overlapping references
            kinds[3].push_back(char('a' + (i / 40 % 7 == period - 1 ? i % period : 0)));
        kinds[4].push_back(char(i % 300 < 270 ? 0 : i)); // long runs of zeros
        kinds[5].push_back(char("abcdefghijklmnopq"[i % (1 + i / 200)])); // growing periods up to 15
    }
    kinds[6].assign(40, 'z'); // one short block
    return kinds;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: lzf_fuzz_seeds OUTDIR [FILE.yxdb ...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    int seeds = 0;
    const std::vector<std::vector<char>> kinds = variedData();
    for (size_t k = 0; k < kinds.size(); ++k)
    {
        std::vector<char> packed(kinds[k].size() * 2 + 64);
        const unsigned n = lzf_compress(kinds[k].data(), unsigned(kinds[k].size()), packed.data(), unsigned(packed.size()));
        for (const unsigned char room : {0, 1, 77})
            if (!writeSeed(folder, "made-" + std::to_string(k) + "-" + std::to_string(room), room, packed.data(), n))
            {
                std::fprintf(stderr, "lzf_fuzz_seeds: cannot write into %s\n", folder.c_str());
                return 1;
            }
        seeds += 3;
    }
    for (int f = 2; f < argc; ++f)
    {
        YxdbBlockFile file;
        if (!file.open(argv[f]))
        {
            std::fprintf(stderr, "lzf_fuzz_seeds: %s\n", file.error().c_str());
            return 1;
        }
        std::vector<char> payload;
        uint32_t length;
        bool lzf;
        // Real files may hold more than blocks after their last one; what the walk
        // reads there still makes fair seeds.
        for (int b = 0; file.next(payload, length, lzf) == YxdbBlockFile::Next::Block; ++b)
        {
            if (!lzf || length == 0)
                continue;
            const std::string name = "file-" + std::to_string(f - 1) + "-block-" + std::to_string(b);
            if (!writeSeed(folder, name, (unsigned char)(b), payload.data(), length))
            {
                std::fprintf(stderr, "lzf_fuzz_seeds: cannot write into %s\n", folder.c_str());
                return 1;
            }
            ++seeds;
        }
    }
    std::printf("%d seeds in %s\n", seeds, folder.c_str());
    return 0;
}
