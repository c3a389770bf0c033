#include "lzfdecompress.h"

#ifdef VOSTREL_LIBLZF_DECODER

#include "liblzfdecompress.h"

int lzfDecompress(const void* input, quint32 inputLength, void* output, quint32 outputRoom)
{
    return liblzfDecompress(input, inputLength, output, outputRoom);
}

#else

#include <climits>
#include <cstddef>
#include <cstring>

// The format: a control byte 000LLLLL starts a literal run of L + 1 bytes; LLLooooo
// with L < 7, or 111ooooo followed by an extension byte E (L = 7 + E), then an
// offset byte, copies L + 2 bytes from ((ooooo << 8) | offset) + 1 bytes back.
// Where the bounds leave room, runs are copied in fixed widths of 8, 16 or 32 bytes,
// which may write past the run but never past the room; near the ends, exactly.
namespace
{
using Byte = unsigned char;

constexpr size_t longestLiteral = 32;
constexpr size_t referenceOverrun = 16;

inline void copy8(Byte* to, const Byte* from)
{
    std::memcpy(to, from, 8);
}

inline void copy16(Byte* to, const Byte* from)
{
    std::memcpy(to, from, 16);
}

// A back reference copies forwards byte by byte, so a distance below its length
// repeats the last distance bytes; the wide copies keep that by reading only
// bytes already written. Writes up to 15 bytes past length.
inline void copyReferenceWide(Byte* to, size_t distance, size_t length)
{
    const Byte* from = to - distance;
    if (distance >= 16)
    {
        for (size_t i = 0; i < length; i += 16)
            copy16(to + i, from + i);
    }
    else if (distance >= 8)
    {
        for (size_t i = 0; i < length; i += 8)
            copy8(to + i, from + i);
    }
    else
    {
        // A period below 8: the first whole periods reaching 8 bytes one by one,
        // then 8 at a time from that many periods back.
        static constexpr Byte periodsReaching8[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        const size_t step = periodsReaching8[distance];
        const size_t head = length < step ? length : step;
        for (size_t i = 0; i < head; ++i)
            to[i] = from[i];
        for (size_t i = step; i < length; i += 8)
            copy8(to + i, to + i - step);
    }
}
} // namespace

int lzfDecompress(const void* input, quint32 inputLength, void* output, quint32 outputRoom)
{
    if (inputLength == 0)
        return -2;
    // The result must stay representable as a positive int.
    if (outputRoom > quint32(INT_MAX))
        outputRoom = quint32(INT_MAX);
    const Byte* in = static_cast<const Byte*>(input);
    const Byte* const inEnd = in + inputLength;
    Byte* const outStart = static_cast<Byte*>(output);
    Byte* out = outStart;
    Byte* const outEnd = outStart + outputRoom;

    do
    {
        const size_t control = *in++;
        if (control < 32)
        {
            const size_t length = control + 1;
            if (size_t(inEnd - in) >= longestLiteral && size_t(outEnd - out) >= longestLiteral)
            {
                copy16(out, in);
                copy16(out + 16, in + 16);
            }
            else
            {
                if (size_t(outEnd - out) < length)
                    return -1;
                if (size_t(inEnd - in) < length)
                    return -2;
                std::memcpy(out, in, length);
            }
            out += length;
            in += length;
            continue;
        }

        size_t length = control >> 5;
        if (in == inEnd)
            return -2;
        if (length == 7)
        {
            length += *in++;
            if (in == inEnd)
                return -2;
        }
        const size_t distance = ((control & 31) << 8) + *in++ + 1;
        length += 2;
        if (size_t(outEnd - out) >= length + referenceOverrun)
        {
            if (size_t(out - outStart) < distance)
                return -2;
            copyReferenceWide(out, distance, length);
        }
        else
        {
            if (size_t(outEnd - out) < length)
                return -1;
            if (size_t(out - outStart) < distance)
                return -2;
            const Byte* from = out - distance;
            for (size_t i = 0; i < length; ++i)
                out[i] = from[i];
        }
        out += length;
    } while (in < inEnd);
    return int(out - outStart);
}

#endif
