// The floor of the e2 benchmarks: walks an e2 file's blocks after its header and
// metadata, and expands every record block with libsnappy, looking at no record;
// blob and spatial blocks are passed by. Plain reads, no Qt, so that start-up
// costs nothing next to the work.
//
//   yxdb_e2_floor FILE.yxdb
// Prints the record blocks, records and decoded bytes; exit status 1 when the file
// is not e2, a block is cut off or corrupt, 2 for bad usage.
#include "yxdb/e2layout.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <snappy.h>
#include <vector>

using namespace E2Layout;

namespace
{
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int fail(const char* path, const char* what, long long at)
{
    std::fprintf(stderr, "yxdb_e2_floor: %s: %s at byte %lld\n", path, what, at);
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: yxdb_e2_floor FILE.yxdb\n");
        return 2;
    }
    const char* path = argv[1];
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return fail(path, "cannot open", 0);
    unsigned char header[headerSize];
    if (std::fread(header, 1, headerSize, file) != size_t(headerSize) || std::memcmp(header, signature, signatureSize) != 0)
        return fail(path, "no e2 header", 0);
    long long at = headerSize + (long long)le32(header + metadataLengthAt);
    if (std::fseek(file, long(at), SEEK_SET) != 0)
        return fail(path, "cut off", at);
    std::vector<char> stream, decoded;
    long long blocks = 0, records = 0, bytes = 0;
    for (;;)
    {
        unsigned char head[blobHead];
        if (std::fread(head, 1, 1, file) != 1)
            return fail(path, "cut off", at);
        const int type = head[0];
        if (type == indexBlock)
            break;
        const int size = type == recordBlock ? recordHead : type == blobBlock ? blobHead
                         : type == spatialBlock || type == spatialIndexBlock ? spatialHead : 0;
        if (size == 0 || std::fread(head + 1, 1, size_t(size - 1), file) != size_t(size - 1))
            return fail(path, "unknown or cut-off block", at);
        const uint32_t stored = le32(head + storedLengthAt);
        if (stored == 0)
            return fail(path, "empty block", at);
        const size_t n = stored - 1;
        if (type != recordBlock)
        {
            if (std::fseek(file, long(n), SEEK_CUR) != 0)
                return fail(path, "cut off", at);
        }
        else
        {
            if (stream.size() < n)
                stream.resize(n);
            size_t length = 0;
            if (std::fread(stream.data(), 1, n, file) != n || !snappy::GetUncompressedLength(stream.data(), n, &length) ||
                length < size_t(recordBlockPrefix))
                return fail(path, "corrupt record block", at);
            if (decoded.size() < length)
                decoded.resize(length);
            if (!snappy::RawUncompress(stream.data(), n, decoded.data()))
                return fail(path, "corrupt record block", at);
            ++blocks;
            records += le32(reinterpret_cast<const unsigned char*>(decoded.data()) + 4);
            bytes += (long long)length;
        }
        at += size - 1 + (long long)stored;
    }
    std::fclose(file);
    std::printf("%lld record blocks, %lld records, %lld bytes decoded\n", blocks, records, bytes);
    return 0;
}
