// The floor of the reader's benchmarks: reads a .yxdb file's header, then every
// block, and expands each compressed one with liblzf, looking at no record. Plain
// reads, no Qt, so that start-up costs nothing next to the work.
//
//   yxdb_lzf_floor FILE.yxdb
// Prints the blocks and bytes; exit status 1 when a block is cut off or corrupt,
// 2 for bad usage.
#include "tests/support/yxdbblocks/yxdbblocks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <lzf.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: yxdb_lzf_floor FILE.yxdb\n");
        return 2;
    }
    YxdbBlockFile file;
    if (!file.open(argv[1]))
    {
        std::fprintf(stderr, "yxdb_lzf_floor: %s\n", file.error().c_str());
        return 1;
    }
    // The reader's sizes: 256 KiB blocks expanded into a record buffer of 320 KiB.
    std::vector<char> block(0x40000), records(0x50000);
    long long blocks = 0, expanded = 0;
    uint32_t length;
    bool lzf;
    YxdbBlockFile::Next next;
    while ((next = file.next(block, length, lzf)) == YxdbBlockFile::Next::Block)
    {
        ++blocks;
        if (!lzf)
        {
            expanded += length;
            continue;
        }
        for (;;)
        {
            errno = 0;
            const unsigned n = length ? lzf_decompress(block.data(), length, records.data(), unsigned(records.size())) : 0;
            if (n > 0)
            {
                expanded += n;
                break;
            }
            if (errno != E2BIG)
            {
                std::fprintf(stderr, "yxdb_lzf_floor: block %lld of %s is corrupt\n", blocks, argv[1]);
                return 1;
            }
            records.resize(records.size() + 0x40000);
        }
    }
    if (next == YxdbBlockFile::Next::CutOff)
    {
        std::fprintf(stderr, "yxdb_lzf_floor: %s ends inside block %lld\n", argv[1], blocks + 1);
        return 1;
    }
    std::printf("%lld blocks, %lld bytes of records (%lld records in the header)\n", blocks, expanded,
                static_cast<long long>(file.recordCount()));
    return 0;
}
