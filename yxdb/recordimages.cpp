#include "recordimages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// One field over a run of records, its kind fixed so that the switch folds away.
// Returns the records imaged before the first refused value.
template <FixedNumber kind>
qint64 imageField(const ImagePlan& plan, const ImagedField& field, const char* records, qint64 count, char* images)
{
    // Held apart from the plan, which the stores through slot might otherwise reach.
    const qint64 recordSize = plan.recordSize;
    const qint64 imageSize = plan.imageSize;
    const char* at = records + field.offset;
    char* slot = images + field.slot;
    for (qint64 i = 0; i < count; ++i, at += recordSize, slot += imageSize)
    {
        quint64 bits;
        qint64 refused;
        if (FixedNumbers::slotBits(kind, at, &bits, &refused) != FixedNumbers::Refusal::None)
            return i;
        std::memcpy(slot, &bits, 8);
    }
    return count;
}

using FieldImager = qint64 (*)(const ImagePlan&, const ImagedField&, const char*, qint64, char*);

template <size_t... kinds>
constexpr std::array<FieldImager, sizeof...(kinds)> imagersOf(std::index_sequence<kinds...>)
{
    return {{imageField<FixedNumber(kinds)>...}};
}

// One loop per kind, by the kind's value; None's is never called.
constexpr auto imagers = imagersOf(std::make_index_sequence<size_t(FixedNumber::Double) + 1>());

// bytes, a multiple of 16, between 16-byte aligned buffers, past the caches;
// done before the caller's next lock hands them on.
void streamWhole16(char* to, const char* from, size_t bytes)
{
#if defined(__SSE2__)
    for (size_t at = 0; at < bytes; at += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), _mm_load_si128(reinterpret_cast<const __m128i*>(from + at)));
    _mm_sfence();
#else
    std::memcpy(to, from, bytes);
#endif
}
} // namespace

// Field by field over runs small enough that a run's records and images stay in
// the first-level cache from one field to the next.
qint64 imageRecords(const ImagePlan& plan, const char* records, qint64 count, char* images)
{
    for (qint64 done = 0; done < count; done += recordsPerImagedRun)
    {
        const qint64 whole = std::min(recordsPerImagedRun, count - done);
        const char* from = records + done * plan.recordSize;
        char* to = images + done * plan.imageSize;
        qint64 run = whole;
        for (const ImagedField& field : plan.fields)
            run = imagers[size_t(field.kind)](plan, field, from, run, to);
        if (run < whole)
            return done + run;
    }
    return count;
}

void imageBlock(const ImagePlan& plan, qint64 start, StreamBlock* block, char* staging)
{
    block->imageCount = 0;
    if (start < 0 || block->status != BlockStatus::Ok)
        return;
    const qint64 size = plan.recordSize;
    block->imagesFrom = (size - start % size) % size;
    if (block->imagesFrom >= block->length)
        return;
    const qint64 records = std::min((block->length - block->imagesFrom) / size, 2 * block->length / plan.imageSize);
    // Streamed images take whole 16 bytes.
    const qint64 bytes = (records * plan.imageSize + 15) & ~qint64(15);
    if (bytes > block->imagesCapacity)
    {
        std::free(block->images);
        // Zeroed once, so that bytes no field covers are never unset.
        block->images = static_cast<char*>(std::calloc(size_t(bytes), 1));
        block->imagesCapacity = block->images ? bytes : 0;
        if (!block->images)
            return;
    }
    const char* first = block->bytes + block->imagesFrom;
    if (!staging || (reinterpret_cast<uintptr_t>(block->images) & 15) != 0)
    {
        block->imageCount = imageRecords(plan, first, records, block->images);
        return;
    }
    qint64 done = 0;
    while (done < records)
    {
        const qint64 run = std::min(recordsPerImagedRun, records - done);
        const qint64 imaged = imageRecords(plan, first + done * plan.recordSize, run, staging);
        streamWhole16(block->images + done * plan.imageSize, staging, size_t(imaged * plan.imageSize + 15) & ~size_t(15));
        done += imaged;
        if (imaged < run)
            break;
    }
    block->imageCount = done;
}

size_t imageStagingBytes(const ImagePlan& plan)
{
    return size_t(recordsPerImagedRun) * size_t(plan.imageSize);
}
