// Differential libFuzzer target: the project's LZF decoder against liblzf. The
// first byte chooses a room, the rest is the block. Both must give the same
// result, and the same bytes on success, in ample room, in the expansion's exact
// room, one byte short of it and in the chosen room; rooms other than the ample
// one are heap blocks of exactly that size, so that a write past one is caught.
#include "yxdb/liblzfdecompress.h"
#include "yxdb/lzfdecompress.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void expectSame(const uint8_t* block, quint32 length, quint32 room)
{
    std::unique_ptr<uint8_t[]> ours(new uint8_t[room]), theirs(new uint8_t[room]);
    const int a = lzfDecompress(block, length, ours.get(), room);
    const int b = liblzfDecompress(block, length, theirs.get(), room);
    if (a != b || (a > 0 && std::memcmp(ours.get(), theirs.get(), size_t(a)) != 0))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t chosen = data[0];
    const uint8_t* block = data + 1;
    const quint32 length = quint32(size - 1);

    // No operation yields more than 88 bytes per byte of input (3 bytes copy 264).
    const quint32 ample = length * 88 + 64;
    static std::vector<uint8_t> ours, theirs;
    if (ours.size() < ample)
    {
        ours.resize(ample);
        theirs.resize(ample);
    }
    const int a = lzfDecompress(block, length, ours.data(), ample);
    const int full = liblzfDecompress(block, length, theirs.data(), ample);
    if (a != full || (a > 0 && std::memcmp(ours.data(), theirs.data(), size_t(a)) != 0))
        std::abort();

    if (full > 0)
    {
        expectSame(block, length, quint32(full));
        expectSame(block, length, quint32(full - 1));
        expectSame(block, length, quint32(full) - quint32(chosen) % quint32(full));
    }
    else
    {
        expectSame(block, length, quint32(chosen) * 4);
    }
    return 0;
}
