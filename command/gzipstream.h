#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// Bytes compressed as one gzip member through zlib, handed on as they come
// out. write() and finish() return false when handing on fails.
class GzipStream
{
public:
    using HandOn = std::function<bool(const char* data, size_t size)>;

    GzipStream();
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    bool write(const char* data, size_t size, const HandOn& handOn);
    // Ends the member (its trailer holds the length and CRC); nothing may follow.
    bool finish(const HandOn& handOn);

private:
    bool deflateAll(int flush, const HandOn& handOn);

    struct State;
    std::unique_ptr<State> state;
};
