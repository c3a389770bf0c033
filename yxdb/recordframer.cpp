/*
 * Frames records that do not lie whole in the current block, and hands out runs of records imaged
 * in advance. When the fast path of next() does not apply, nextAcrossBlocks has ensureRecordBytes
 * provide the head and then the whole record, with fetch supplying blocks. position is the shared
 * cursor, moved past bytes as they are framed, copied or taken as images. start must come before
 * any of this.
 */
#include "recordframer.h"

#include <algorithm>
#include <cstdlib>

using namespace YxdbFormat;

RecordFramer::~RecordFramer()
{
    stop();
}

bool RecordFramer::start(BlockSource* blocks, qint32 fixed, bool hasVarPart)
{
    stop();
    source = blocks;
    imaged = dynamic_cast<const ImagedBlockSource*>(blocks);
    fixedSize = fixed;
    variable = hasVarPart;
    head = qint64(fixed) + variableLengthSize;
    buffer = static_cast<char*>(std::malloc(size_t(initialRecordCapacity)));
    capacity = buffer ? initialRecordCapacity : 0;
    return buffer == nullptr;
}

void RecordFramer::stop()
{
    std::free(buffer);
    buffer = nullptr;
    capacity = 0;
    source = nullptr;
    imaged = nullptr;
    current = nullptr;
    position = blockEnd = nullptr;
    gathered = 0;
    inBuffer = false;
    failed = nullptr;
}

// Called only once the current block is used up. A block with a bad status is kept in failed, so
// that nextAcrossBlocks reports it again without asking the source.
bool RecordFramer::fetch()
{
    // The block held so far is given back to the source here.
    current = nullptr;
    const StreamBlock* block = source ? source->nextBlock() : nullptr;
    if (!block || block->status != BlockStatus::Ok)
    {
        failed = block;
        return false;
    }
    current = block;
    position = block->bytes;
    blockEnd = block->bytes + block->length;
    return true;
}

qint64 RecordFramer::takeImagedRecords(const ImagePlan& plan, const char** records, const char** images)
{
    if (inBuffer || failed)
        return 0;
    // With no block held, or the one held used up, the next is fetched here (a
    // failure stays for next() to report), so that its images are taken from its
    // first record on: records often end where their blocks do.
    while (position == blockEnd)
    {
        if (!fetch())
            return 0;
    }
    if (!imaged)
        return 0;
    const BlockImages& made = imaged->imagesOfLastBlock();
    if (made.imageCount <= 0)
        return 0;
    if (variable)
    {
        // Variable records have no common width, so an index cannot be worked out from position;
        // it has to stand exactly at the first imaged record.
        if (!plan.variable || position != current->bytes + made.imagesFrom)
            return 0;
        *records = position;
        *images = made.images;
        // Ends are counted from the first imaged record: with ends 40, 95 and 130, position moves
        // on by 130.
        position += imageEnd(plan, made.images + (made.imageCount - 1) * plan.imageSize);
        return made.imageCount;
    }
    const qint32 imageSize = plan.imageSize;
    if (plan.variable || fixedSize <= 0)
        return 0;
    // With fixedSize 20, imageCount 5 and position 40 bytes past the first imaged record, first is
    // 2, so 3 records are returned and position moves on by 60.
    const qint64 offset = position - (current->bytes + made.imagesFrom);
    if (offset < 0 || offset % fixedSize != 0 || offset / fixedSize >= made.imageCount)
        return 0;
    const qint64 first = offset / fixedSize;
    const qint64 count = made.imageCount - first;
    *records = position;
    *images = made.images + first * imageSize;
    position += count * fixedSize;
    return count;
}

// count is the record's length from its start, not an addition. With 10 of 24 head bytes left in a
// block, the first call gathers 10 and then 14; for a total of 54 the second call copies 30 more.
bool RecordFramer::ensureRecordBytes(qint64 count, Frame* failure)
{
    if (!inBuffer)
    {
        // The record has not begun: skip blocks that are used up or empty.
        while (position == blockEnd && count > 0)
        {
            if (!fetch())
                return *failure = Frame::BlockFailed, false;
        }
        // position stays at the record's start here, so a later call for more bytes can still copy
        // the record from its beginning.
        if (blockEnd - position >= count)
            return true;
        inBuffer = true;
        gathered = 0;
    }
    while (gathered < count)
    {
        if (position == blockEnd)
        {
            if (!fetch())
                return *failure = Frame::BlockFailed, false;
            continue;
        }
        const qint64 take = std::min<qint64>(blockEnd - position, count - gathered);
        if (gathered + take > capacity)
        {
            const qint64 grown = std::min(gathered + take + growthStep, maxCapacity);
            // Kept apart from buffer, which a failed realloc leaves allocated for stop() to free.
            char* larger = static_cast<char*>(std::realloc(buffer, size_t(grown)));
            if (!larger)
            {
                needed = gathered + take;
                return *failure = Frame::NoMemory, false;
            }
            buffer = larger;
            capacity = grown;
        }
        std::memcpy(buffer + gathered, position, size_t(take));
        position += take;
        gathered += take;
    }
    return true;
}

RecordFramer::Frame RecordFramer::nextAcrossBlocks(const char** start, const char** end)
{
    if (failed)
        return Frame::BlockFailed;
    Frame failure = Frame::Record;
    qint64 total = fixedSize;
    if (variable)
    {
        if (!ensureRecordBytes(head, &failure))
            return failure;
        const char* at = inBuffer ? buffer : position;
        qint32 length;
        std::memcpy(&length, at + fixedSize, 4);
        length = qFromLittleEndian(length);
        if (!variableLengthAccepted(head, length))
        {
            badLength = length;
            return Frame::InvalidLength;
        }
        total = head + length;
    }
    if (!ensureRecordBytes(total, &failure))
        return failure;
    if (inBuffer)
    {
        *start = buffer;
        *end = buffer + total;
        // Only the state is cleared; the bytes stay in place for the caller until the next
        // gathering.
        inBuffer = false;
        gathered = 0;
        return Frame::Record;
    }
    *start = position;
    position += total;
    *end = position;
    return Frame::Record;
}
