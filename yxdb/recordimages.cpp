#include "recordimages.h"

#include <algorithm>
#include <cstdlib>

qint64 imageRecords(const ImagePlan& plan, const char* records, qint64 count, char* images)
{
    const ImagedField* const first = plan.fields.data();
    const ImagedField* const end = first + plan.fields.size();
    for (qint64 i = 0; i < count; ++i)
    {
        for (const ImagedField* f = first; f != end; ++f)
        {
            quint64 bits;
            qint64 refused;
            if (FixedNumbers::slotBits(f->kind, records + f->offset, &bits, &refused) != FixedNumbers::Refusal::None)
                return i;
            std::memcpy(images + f->slot, &bits, 8);
        }
        records += plan.recordSize;
        images += plan.imageSize;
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

ImagingBlockSource::ImagingBlockSource(QIODevice* device, bool compressed, ImagePlan imagePlan)
    : DirectBlockSource(device, compressed), plan(std::move(imagePlan))
{
}

const StreamBlock* ImagingBlockSource::nextBlock()
{
    const StreamBlock* next = DirectBlockSource::nextBlock();
    imageBlock(plan, next->status == BlockStatus::Ok ? start : -1, &block);
    if (next->status == BlockStatus::Ok)
        start += next->length;
    return next;
}
