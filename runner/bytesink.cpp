/*
 * Writes and flushes in one step; the first failure is kept and makes every later write return
 * false.
 */
#include "bytesink.h"

#include <cerrno>
#include <cstring>

ByteSink::~ByteSink() = default;

bool FileSink::write(const char* bytes, size_t size)
{
    if (!failure.empty())
        return false;
    // Cleared so that an older error is not reported as the reason.
    errno = 0;
    if (std::fwrite(bytes, 1, size, out) == size && std::fflush(out) == 0)
        return true;
    failure = errno ? std::strerror(errno) : "the stream refused the bytes";
    return false;
}
