/*
 * Runs bytes through one zlib deflate stream and hands each filled part of a 64 KiB buffer to the
 * caller's function. write() and finish() set the input fields and share the loop in deflateAll(),
 * which they call with different flush modes. The stream holds bytes back between calls, so the
 * output is complete only once finish() has returned true.
 */
#include "gzipstream.h"

#include <vector>
#include <zlib.h>

struct GzipStream::State
{
    z_stream stream{};
    std::vector<unsigned char> out = std::vector<unsigned char>(1 << 16);
};

GzipStream::GzipStream() : state(std::make_unique<State>())
{
    // 15 + 16: the largest window, with a gzip header and trailer.
    deflateInit2(&state->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
}

GzipStream::~GzipStream()
{
    deflateEnd(&state->stream);
}

bool GzipStream::deflateAll(int flush, const HandOn& handOn)
{
    z_stream& z = state->stream;
    for (;;)
    {
        z.next_out = state->out.data();
        z.avail_out = uInt(state->out.size());
        const int result = deflate(&z, flush);
        const size_t produced = state->out.size() - z.avail_out;
        if (produced && !handOn(reinterpret_cast<const char*>(state->out.data()), produced))
            return false;
        // Room left in the buffer shows that deflate has nothing more to give for now. A full
        // buffer may hide pending output, so the loop goes round again even with avail_in at 0.
        if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0)
            return true;
        if (result != Z_OK && result != Z_BUF_ERROR)
            return false;
    }
}

bool GzipStream::write(const char* data, size_t size, const HandOn& handOn)
{
    z_stream& z = state->stream;
    // avail_in is 32 bits: a larger piece goes in slices.
    while (size > 0)
    {
        const size_t slice = std::min<size_t>(size, 1u << 30);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = uInt(slice);
        if (!deflateAll(Z_NO_FLUSH, handOn))
            return false;
        data += slice;
        size -= slice;
    }
    return true;
}

bool GzipStream::finish(const HandOn& handOn)
{
    state->stream.next_in = nullptr;
    state->stream.avail_in = 0;
    return deflateAll(Z_FINISH, handOn);
}
