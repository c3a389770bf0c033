#include "recordimages.h"

#include <algorithm>
#include <cstdlib>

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

FieldImager imagerOf(FixedNumber kind)
{
    switch (kind)
    {
    case FixedNumber::Bool:
        return imageField<FixedNumber::Bool>;
    case FixedNumber::Byte:
        return imageField<FixedNumber::Byte>;
    case FixedNumber::Int16AsFloat:
        return imageField<FixedNumber::Int16AsFloat>;
    case FixedNumber::Int16AsKey:
        return imageField<FixedNumber::Int16AsKey>;
    case FixedNumber::Int32AsFloat:
        return imageField<FixedNumber::Int32AsFloat>;
    case FixedNumber::Int32AsKey:
        return imageField<FixedNumber::Int32AsKey>;
    case FixedNumber::Int64AsFloat:
        return imageField<FixedNumber::Int64AsFloat>;
    case FixedNumber::Int64AsKey:
        return imageField<FixedNumber::Int64AsKey>;
    case FixedNumber::Float:
        return imageField<FixedNumber::Float>;
    case FixedNumber::Double:
        return imageField<FixedNumber::Double>;
    case FixedNumber::None:
        break;
    }
    Q_UNREACHABLE();
    return nullptr;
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
            run = imagerOf(field.kind)(plan, field, from, run, to);
        if (run < whole)
            return done + run;
    }
    return count;
}

void imageBlock(const ImagePlan& plan, qint64 start, StreamBlock* block)
{
    block->imageCount = 0;
    if (start < 0 || block->status != BlockStatus::Ok)
        return;
    const qint64 size = plan.recordSize;
    block->imagesFrom = (size - start % size) % size;
    if (block->imagesFrom >= block->length)
        return;
    const qint64 records = std::min((block->length - block->imagesFrom) / size, 2 * block->length / plan.imageSize);
    const qint64 bytes = records * plan.imageSize;
    if (bytes > block->imagesCapacity)
    {
        std::free(block->images);
        // Zeroed once, so that bytes no field covers are never unset.
        block->images = static_cast<char*>(std::calloc(size_t(bytes), 1));
        block->imagesCapacity = block->images ? bytes : 0;
        if (!block->images)
            return;
    }
    block->imageCount = imageRecords(plan, block->bytes + block->imagesFrom, records, block->images);
}
