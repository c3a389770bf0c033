#include "lzfdecompress.h"

#ifdef VOSTREL_LIBLZF_DECODER

#include "liblzfdecompress.h"

int lzfDecompress(const void* input, quint32 inputLength, void* output, quint32 outputRoom)
{
    return liblzfDecompress(input, inputLength, output, outputRoom);
}

#else

#include <QtEndian>
#include <climits>
#include <cstddef>
#include <cstring>

// The format: a control byte 000LLLLL starts a literal run of L + 1 bytes; LLLooooo
// with L < 7, or 111ooooo followed by an extension byte E (L = 7 + E), then an
// offset byte, copies L + 2 bytes from ((ooooo << 8) | offset) + 1 bytes back.
// While both ends are far, runs are copied in fixed widths of 8, 16 or 32 bytes,
// which may write past the run but never past the room, and only the distance can
// fail; near the ends every bound is checked and bytes are copied exactly.
namespace
{
using Byte = unsigned char;

// A literal reads a control byte and up to 32 bytes; a reference copies up to 264
// bytes and its widest copies may write 15 more.
constexpr size_t farFromInputEnd = 33;
constexpr size_t farFromRoomEnd = 264 + 16;
constexpr ptrdiff_t maxDistance = 8192;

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
        copy16(to, from);
        for (size_t i = 16; i < length; i += 16)
            copy16(to + i, from + i);
    }
    else if (distance >= 8)
    {
        copy8(to, from);
        for (size_t i = 8; i < length; i += 8)
            copy8(to + i, from + i);
    }
    else
    {
        // A period below 8: the period's bytes repeated over 8, the rest 8 at a time
        // from the shortest whole number of periods back that reaches 8.
        static constexpr quint64 repeats[8] = {0,
                                               0x0101010101010101u,
                                               0x0001000100010001u,
                                               0x0001000001000001u,
                                               0x0000000100000001u,
                                               0x0000010000000001u,
                                               0x0001000000000001u,
                                               0x0100000000000001u};
        static constexpr Byte periodsReaching8[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        if (distance >= 4 && length <= 4)
        {
            std::memcpy(to, from, 4); // [from, from + 4) ends at or before to
            return;
        }
        if (length <= distance)
        {
            for (size_t i = 0; i < length; ++i)
                to[i] = from[i];
            return;
        }
        quint64 period = 0;
        for (size_t i = 0; i < distance; ++i)
            period |= quint64(from[i]) << (8 * i);
        const quint64 first = qToLittleEndian(period * repeats[distance]);
        std::memcpy(to, &first, 8);
        const size_t step = periodsReaching8[distance];
        for (size_t i = 8; i < length; i += 8)
            copy8(to + i, to + i - step);
    }
}
// Expands operations while in <= inFar and out <= outFar; with checkReach, a
// reference that reaches before outStart fails (false).
template <bool checkReach>
inline bool expandFar(const Byte** input, const Byte* inFar, Byte** output, const Byte* outFar, const Byte* outStart)
{
    const Byte* in = *input;
    Byte* out = *output;
    bool ok = true;
    while (in <= inFar && out <= outFar)
    {
        const size_t control = in[0];
        if (control < 32)
        {
            copy16(out, in + 1);
            copy16(out + 16, in + 17);
            out += control + 1;
            in += control + 2;
            continue;
        }
        size_t length, distance;
        if (control < 0xE0)
        {
            length = (control >> 5) + 2;
            distance = ((control & 31) << 8) + in[1] + 1;
            in += 2;
        }
        else
        {
            length = size_t(in[1]) + 9;
            distance = ((control & 31) << 8) + in[2] + 1;
            in += 3;
        }
        if (checkReach && size_t(out - outStart) < distance)
        {
            ok = false;
            break;
        }
        // A short reference, 3 to 8 bytes, takes one 8-byte copy once its distance allows it.
        if (length <= 8 && distance >= 8)
            copy8(out, out - distance);
        else
            copyReferenceWide(out, distance, length);
        out += length;
    }
    *input = in;
    *output = out;
    return ok;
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

    if (inputLength >= farFromInputEnd && outputRoom >= farFromRoomEnd)
    {
        const Byte* const inFar = inEnd - farFromInputEnd;
        Byte* const outFar = outEnd - farFromRoomEnd;
        // No reference reaches further back than the longest distance: past that
        // much output, none can reach before the start.
        Byte* const reachChecked = outFar - outStart > maxDistance ? outStart + maxDistance : outFar;
        if (!expandFar<true>(&in, inFar, &out, reachChecked, outStart) ||
            !expandFar<false>(&in, inFar, &out, outFar, outStart))
            return -2;
    }

    // Near an end, each operation fails where liblzf's does: a literal run on room
    // before input, a reference on its own bytes, then room, then distance.
    while (in < inEnd)
    {
        const size_t control = *in++;
        if (control < 32)
        {
            const size_t length = control + 1;
            if (size_t(outEnd - out) < length)
                return -1;
            if (size_t(inEnd - in) < length)
                return -2;
            std::memcpy(out, in, length);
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
        if (size_t(outEnd - out) < length)
            return -1;
        if (size_t(out - outStart) < distance)
            return -2;
        const Byte* from = out - distance;
        for (size_t i = 0; i < length; ++i)
            out[i] = from[i];
        out += length;
    }
    return int(out - outStart);
}

#endif
