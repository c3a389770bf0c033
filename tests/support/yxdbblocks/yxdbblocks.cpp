/*
 * Reads a .yxdb file block by block with POSIX calls. open takes the record count and the
 * compression field from the header and leaves the descriptor at the first block. Each call of
 * next then reads one length word and its payload, moving that shared position on, so a successful
 * open must come first.
 */
#include "yxdbblocks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

YxdbBlockFile::~YxdbBlockFile()
{
    if (fd >= 0)
        ::close(fd);
}

bool YxdbBlockFile::readAll(void* to, size_t count)
{
    char* at = static_cast<char*>(to);
    while (count > 0)
    {
        // read may return fewer bytes than asked for, so the loop goes on until count is used up;
        // 0 means the file ended early.
        const ssize_t n = ::read(fd, at, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        count -= size_t(n);
    }
    return true;
}

bool YxdbBlockFile::open(const std::string& path)
{
    fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
    {
        message = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    unsigned char header[512];
    if (!readAll(header, sizeof header))
    {
        message = path + " has no whole header";
        return false;
    }
    const int32_t metadataUnits = int32_t(le32(header + 80));
    records = int64_t(uint64_t(le32(header + 104)) | uint64_t(le32(header + 108)) << 32);
    lzfFile = le32(header + 112) != 0;
    // Metadata is counted in 2-byte units: 100 units put the first block at 512 + 200 = 712.
    if (metadataUnits < 0 || ::lseek(fd, 512 + 2 * off_t(metadataUnits), SEEK_SET) < 0)
    {
        message = path + " has no whole metadata";
        return false;
    }
    return true;
}

YxdbBlockFile::Next YxdbBlockFile::next(std::vector<char>& payload, uint32_t& length, bool& lzf)
{
    unsigned char word[4];
    ssize_t got = 0;
    while (got < 4)
    {
        const ssize_t n = ::read(fd, word + got, size_t(4 - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return got == 0 ? Next::End : Next::CutOff;
        got += n;
    }
    const uint32_t raw = le32(word);
    // In a compressed file the top bit marks a block stored as is: 0x80000010 gives lzf false and
    // length 16.
    lzf = lzfFile && !(raw & 0x80000000u);
    length = lzfFile ? raw & 0x7FFFFFFFu : raw;
    if (payload.size() < length)
        payload.resize(length);
    return readAll(payload.data(), length) ? Next::Block : Next::CutOff;
}
