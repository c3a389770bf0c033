#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Walks the block stream of a .yxdb file with plain reads, without Qt and without
// the reader: the header's record count and compression field, then each block's
// payload in file order. For the benchmarks' floor and the fuzz corpus.
class YxdbBlockFile
{
public:
    enum class Next
    {
        Block,   // a payload was read
        End,     // the file ends after the last block
        CutOff,  // the file ends inside a length word or a payload
    };

    YxdbBlockFile() = default;
    YxdbBlockFile(const YxdbBlockFile&) = delete;
    YxdbBlockFile& operator=(const YxdbBlockFile&) = delete;
    ~YxdbBlockFile();

    // Opens the file and skips its header and metadata; false, with error(), when
    // it cannot be opened or is shorter than both.
    bool open(const std::string& path);
    const std::string& error() const { return message; }
    int64_t recordCount() const { return records; }
    bool compressed() const { return lzfFile; }

    // Reads the next block's payload into `payload` (grown when needed, never
    // shrunk) and its length into `length`; `lzf` tells whether it is compressed.
    Next next(std::vector<char>& payload, uint32_t& length, bool& lzf);

private:
    bool readAll(void* to, size_t count);

    int fd = -1;
    std::string message;
    int64_t records = 0;
    bool lzfFile = false;
};
