#pragma once

#include "textbuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Copies n bytes (a multiple of 4) from from to at with streaming stores, for
// the reason StreamingAppend gives, and zeros after them up to the next
// multiple of 16. at is on a 16-byte boundary (else the bytes are copied with
// ordinary stores). Reads nothing past from + n.
inline void streamCopy(char* at, const char* from, size_t n)
{
#if defined(__SSE2__)
    if ((reinterpret_cast<uintptr_t>(at) & 15) == 0)
    {
        size_t done = 0;
        for (; done + 16 <= n; done += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(at + done),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done)));
        const size_t tail = n - done;
        if (tail == 0)
            return;
        int word;
        std::memcpy(&word, from + done + (tail == 12 ? 8 : 0), 4);
        __m128i last = _mm_cvtsi32_si128(word);
        if (tail >= 8)
        {
            const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + done));
            last = tail == 8 ? low : _mm_unpacklo_epi64(low, last);
        }
        _mm_stream_si128(reinterpret_cast<__m128i*>(at + done), last);
        return;
    }
#endif
    std::memcpy(at, from, n);
    std::memset(at + n, 0, ((n + 15) & ~size_t(15)) - n);
}

// Appends bytes to a buffer that another thread read last, with streaming
// stores of whole aligned 16 bytes: an ordinary store would first take each
// line back from that thread's cache. The bytes after the last whole 16 wait
// here until more come or flush() writes them, so the buffer holds all it was
// given only after flush(); its size() counts them all along. The buffer's
// bytes must start on a 16-byte boundary, and only this appends to it until
// the flush. Readers on other threads need a store fence after the flush.
class StreamingAppend
{
public:
    // The 16 bytes after the n at bytes must be readable: what waits is copied
    // in whole 16s, without a call.
    static constexpr size_t slack = 16;

    void append(TextBuffer& out, const char* bytes, size_t n)
    {
        char* const end = out.room(n);
        char* line = end - waiting; // on a 16-byte boundary
        size_t at = 0;
        if (waiting)
        {
            at = n < 16 - waiting ? n : 16 - waiting;
            std::memcpy(pending + waiting, bytes, 16);
            waiting += at;
            if (waiting < 16)
            {
                out.commit(end + n);
                return;
            }
            stream(line, pending);
            line += 16;
            waiting = 0;
        }
        for (; at + 16 <= n; at += 16, line += 16)
            stream(line, bytes + at);
        waiting = n - at;
        std::memcpy(pending, bytes + at, 16);
        out.commit(end + n);
    }

    // Writes the bytes that wait; out must be the buffer they were given for.
    void flush(TextBuffer& out)
    {
        if (waiting)
            std::memcpy(out.room(0) - waiting, pending, waiting);
        waiting = 0;
    }

private:
    static void stream(char* line, const char* from)
    {
#if defined(__SSE2__)
        _mm_stream_si128(reinterpret_cast<__m128i*>(line), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
        std::memcpy(line, from, 16);
#endif
    }

    // The bytes that wait, and room for a whole 16 after them; never across a
    // page, as they are read back right after they are written.
    alignas(32) char pending[32];
    size_t waiting = 0;
};
