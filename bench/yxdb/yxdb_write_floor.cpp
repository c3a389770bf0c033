// The floor of the writer's benchmarks: takes the record bytes of a .yxdb file
// (its blocks expanded with liblzf, as little as reading can be) and compresses
// them with liblzf into blocks of 256 KiB written to OUT, stored where they do
// not shrink; no record is looked at. One thread, plain reads and writes, no Qt.
//
//   yxdb_write_floor IN.yxdb OUT
// Prints the blocks and bytes; exit status 1 on a read or write failure, 2 for bad usage.
#include "tests/support/yxdbblocks/yxdbblocks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <lzf.h>
#include <vector>

namespace
{
constexpr unsigned blockBytes = 0x40000;

bool writeBlock(std::FILE* out, const char* data, unsigned size, std::vector<char>& packed, long long* written)
{
    unsigned n = lzf_compress(data, size, packed.data() + 4, size - 1);
    uint32_t word = n ? n : (size | 0x80000000u);
    std::memcpy(packed.data(), &word, 4);
    if (!n)
        std::memcpy(packed.data() + 4, data, size);
    const size_t total = 4 + (n ? n : size);
    *written += static_cast<long long>(total);
    return std::fwrite(packed.data(), 1, total, out) == total;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: yxdb_write_floor IN.yxdb OUT\n");
        return 2;
    }
    YxdbBlockFile file;
    if (!file.open(argv[1]))
    {
        std::fprintf(stderr, "yxdb_write_floor: %s\n", file.error().c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
    {
        std::fprintf(stderr, "yxdb_write_floor: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::vector<char> block(blockBytes), stream(2 * blockBytes + 0x40000), packed(blockBytes + 4);
    size_t pending = 0;
    long long blocks = 0, written = 0;
    uint32_t length;
    bool lzf;
    YxdbBlockFile::Next next;
    while ((next = file.next(block, length, lzf)) == YxdbBlockFile::Next::Block)
    {
        if (stream.size() < pending + length + blockBytes)
            stream.resize(pending + length + blockBytes);
        unsigned n = length;
        if (lzf)
        {
            n = length ? lzf_decompress(block.data(), length, stream.data() + pending, unsigned(stream.size() - pending)) : 0;
            if (n == 0)
            {
                std::fprintf(stderr, "yxdb_write_floor: a block of %s is corrupt\n", argv[1]);
                return 1;
            }
        }
        else
            std::memcpy(stream.data() + pending, block.data(), length);
        pending += n;
        size_t at = 0;
        for (; pending - at >= blockBytes; at += blockBytes, ++blocks)
            if (!writeBlock(out, stream.data() + at, blockBytes, packed, &written))
                return std::fprintf(stderr, "yxdb_write_floor: cannot write %s\n", argv[2]), 1;
        std::memmove(stream.data(), stream.data() + at, pending - at);
        pending -= at;
    }
    if (next == YxdbBlockFile::Next::CutOff)
    {
        std::fprintf(stderr, "yxdb_write_floor: %s is cut off\n", argv[1]);
        return 1;
    }
    if (pending > 1 && !writeBlock(out, stream.data(), unsigned(pending), packed, &written))
        return std::fprintf(stderr, "yxdb_write_floor: cannot write %s\n", argv[2]), 1;
    blocks += pending > 1;
    if (std::fclose(out) != 0)
        return std::fprintf(stderr, "yxdb_write_floor: cannot write %s\n", argv[2]), 1;
    std::printf("%lld blocks, %lld bytes written\n", blocks, written);
    return 0;
}
