#include "recordimages.h"

#include "streamedcopy.h"
#include "yxdbformat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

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

qint64 imageFixedRecords(const ImagePlan& plan, const char* records, qint64 count, char* images, char* cells,
                         char** cellsEnd)
{
    if (cellsEnd)
        *cellsEnd = cells;
    count = imageRecords(plan, records, count, images);
    if (plan.texts.empty() || !plan.imageTexts)
        return count;
    ImagingPlace place{plan.texts.data(), nullptr, nullptr, plan.recordSize, cells, cells + count * plan.textRoom};
    qint64 i = 0;
    for (; i < count; ++i)
    {
        const char* record = records + i * plan.recordSize;
        place.start = record;
        place.end = record + plan.recordSize;
        if (plan.imageTexts(plan, place, reinterpret_cast<const char**>(images + i * plan.imageSize + plan.slotsSize),
                            record))
            break;
    }
    if (cellsEnd)
        *cellsEnd = place.cursor;
    return i;
}

size_t imageRunBytes(const ImagePlan& plan)
{
    return size_t(recordsPerImagedRun) * (size_t(plan.imageSize) + size_t(plan.textRoom));
}

namespace
{
// Records and cell bytes of a staged run with a variable part: together in the
// first-level cache.
constexpr qint64 variableRunRecords = 128;
constexpr qint64 variableRunCellBytes = 24 * 1024;

// Images the record at record (left bytes to the block's end) into image, its
// cells from place.cursor on. Returns the record's length, or -1 when it is not
// imaged: it crosses the block's end, its length is refused, or one of its values.
qint64 imageVariableRecord(const ImagePlan& plan, ImagingPlace& place, const char* record, qint64 left, char* image,
                           const char* firstRecord)
{
    const qint64 head = qint64(plan.recordSize) + YxdbFormat::variableLengthSize;
    if (left < head)
        return -1;
    qint32 variable;
    std::memcpy(&variable, record + plan.recordSize, 4);
    variable = qFromLittleEndian(variable);
    if (!YxdbFormat::variableLengthAccepted(head, variable) || head + variable > left)
        return -1;
    place.start = record;
    place.end = record + head + variable;
    for (const ImagedField& field : plan.fields)
    {
        quint64 bits;
        qint64 value;
        if (FixedNumbers::slotBits(field.kind, record + field.offset, &bits, &value) != FixedNumbers::Refusal::None)
            return -1;
        std::memcpy(image + field.slot, &bits, 8);
    }
    const char** cells = reinterpret_cast<const char**>(image + plan.slotsSize);
    if (!plan.texts.empty() && (!plan.imageTexts || plan.imageTexts(plan, place, cells, record)))
        return -1;
    const qint64 end = place.end - firstRecord;
    std::memcpy(image + plan.imageSize - 8, &end, 8);
    return head + variable;
}

// The room the cells of the record at offset at of the block may take: a prefix
// and up to four bytes a byte of the record, or a fixed field's whole width.
qint64 cellRoom(const ImagePlan& plan, const StreamBlock& block, qint64 at)
{
    const qint64 head = qint64(plan.recordSize) + YxdbFormat::variableLengthSize;
    qint32 variable = 0;
    if (block.length - at >= head)
        std::memcpy(&variable, block.bytes + at + plan.recordSize, 4);
    return 4 * (head + qMax<qint64>(qFromLittleEndian(variable), 0)) + 16 * qint64(plan.texts.size());
}

qint64 round16(qint64 bytes)
{
    return (bytes + 15) & ~qint64(15);
}

// With staging, each run of records and its cells is imaged there, then
// streamed into the block; a record whose cells might not fit is imaged in
// place, alone.
void imageVariableRecords(const ImagePlan& plan, qint64 first, const StreamBlock* block, BlockImages* out, char* staging)
{
    const qint64 head = qint64(plan.recordSize) + YxdbFormat::variableLengthSize;
    const qint64 texts = qint64(plan.texts.size());
    const qint64 length = block->length;
    const qint64 records = std::min((length - first) / head, 4 * length / plan.imageSize);
    // Every record's cellRoom, and what the runs' ends round up.
    const qint64 cellBytes = 4 * length + 16 * (texts + 1) * records;
    const qint64 imageBytes = records * plan.imageSize;
    if (records <= 0 || !replaceBlockBuffer(&out->images, &out->imagesCapacity, imageBytes, imageBytes, true) ||
        !replaceBlockBuffer(&out->cells, &out->cellsCapacity, cellBytes, cellBytes))
        return;
    const bool staged = staging && aligned16(staging) && aligned16(out->images) && aligned16(out->cells) &&
                        plan.imageSize % 16 == 0;
    char* const stagedCells = staged ? staging + variableRunRecords * plan.imageSize : nullptr;
    const char* const firstRecord = block->bytes + first;
    ImagingPlace place{plan.texts.data(), nullptr, nullptr, plan.recordSize, nullptr, nullptr};
    qint64 at = first, count = 0, cellsUsed = 0;
    bool stopped = false;
    while (count < records && !stopped)
    {
        char* const arena = out->cells + cellsUsed;
        const qint64 most = std::min(variableRunRecords, records - count);
        const bool inPlace = !staged || cellRoom(plan, *block, at) > variableRunCellBytes;
        place.cursor = inPlace ? arena : stagedCells;
        place.limit = inPlace ? out->cells + cellBytes : stagedCells + variableRunCellBytes;
        char* images = inPlace ? out->images + count * plan.imageSize : staging;
        qint64 n = 0;
        for (; n < (inPlace && staged ? 1 : most); ++n)
        {
            if (!inPlace && n > 0 && cellRoom(plan, *block, at) > place.limit - place.cursor)
                break;
            const qint64 taken =
                imageVariableRecord(plan, place, block->bytes + at, length - at, images + n * plan.imageSize, firstRecord);
            if (taken < 0)
            {
                stopped = true;
                break;
            }
            at += taken;
        }
        const qint64 used = round16(place.cursor - (inPlace ? arena : stagedCells));
        if (!inPlace)
        {
            if (cellsUsed + used > cellBytes)
                break;
            // The cells' addresses as they will be in the block.
            const uintptr_t from = reinterpret_cast<uintptr_t>(stagedCells);
            const qint64 moved = arena - stagedCells;
            for (qint64 r = 0; r < n; ++r)
            {
                const char** cells = reinterpret_cast<const char**>(staging + r * plan.imageSize + plan.slotsSize);
                for (qint64 i = 0; i < texts; ++i)
                    if (reinterpret_cast<uintptr_t>(cells[i]) - from < uintptr_t(variableRunCellBytes))
                        cells[i] += moved;
            }
            streamWhole16(out->images + count * plan.imageSize, staging, size_t(n * plan.imageSize));
            streamWhole16(arena, stagedCells, size_t(used));
        }
        cellsUsed += used;
        count += n;
        if (n == 0)
            break;
    }
    out->imagesFrom = first;
    out->imageCount = count;
}
} // namespace

BlockImages::~BlockImages()
{
    std::free(images);
    std::free(cells);
}

void imageBlock(const ImagePlan& plan, qint64 first, const StreamBlock& blockHeld, BlockImages* out, char* staging,
                const char* bytes)
{
    const StreamBlock* const block = &blockHeld;
    out->imageCount = 0;
    if (first < 0 || first >= block->length || block->status != BlockStatus::Ok)
        return;
    if (plan.variable)
        return imageVariableRecords(plan, first, block, out, staging);
    const qint64 size = plan.recordSize;
    out->imagesFrom = first;
    const qint64 records = std::min((block->length - first) / size, 2 * block->length / plan.imageSize);
    // Streamed images take whole 16 bytes.
    const qint64 imageBytes = round16(records * plan.imageSize);
    // Zeroed once, so that bytes no field covers are never unset.
    if (!replaceBlockBuffer(&out->images, &out->imagesCapacity, imageBytes, imageBytes, true))
        return;
    // The texts' cells, and what each run's end rounds up.
    const qint64 texts = qint64(plan.texts.size());
    const qint64 cellBytes = texts ? records * plan.textRoom + 16 * (records / recordsPerImagedRun + 1) : 0;
    if (cellBytes > 0 && !replaceBlockBuffer(&out->cells, &out->cellsCapacity, cellBytes, cellBytes))
        return;
    const char* firstRecord = (bytes ? bytes : block->bytes) + first;
    if (!staging || !aligned16(out->images) || (texts && !aligned16(out->cells)))
    {
        out->imageCount = imageFixedRecords(plan, firstRecord, records, out->images, out->cells);
        return;
    }
    // Each run's cells are made in the staging room after its images, and streamed
    // to the block's cells, their addresses moved with them.
    char* const stagedCells = staging + recordsPerImagedRun * plan.imageSize;
    qint64 done = 0, cellsUsed = 0;
    while (done < records)
    {
        const qint64 run = std::min(recordsPerImagedRun, records - done);
        char* cellsEnd;
        const qint64 imaged =
            imageFixedRecords(plan, firstRecord + done * plan.recordSize, run, staging, stagedCells, &cellsEnd);
        if (texts)
        {
            char* const arena = out->cells + cellsUsed;
            const qint64 used = round16(cellsEnd - stagedCells);
            const qint64 moved = arena - stagedCells;
            // Missing values' cells are constants, which stay.
            const uintptr_t from = reinterpret_cast<uintptr_t>(stagedCells);
            const uintptr_t made = uintptr_t(cellsEnd - stagedCells);
            for (qint64 r = 0; r < imaged; ++r)
            {
                const char** cells = reinterpret_cast<const char**>(staging + r * plan.imageSize + plan.slotsSize);
                for (qint64 i = 0; i < texts; ++i)
                    if (reinterpret_cast<uintptr_t>(cells[i]) - from < made)
                        cells[i] += moved;
            }
            streamWhole16(arena, stagedCells, size_t(used));
            cellsUsed += used;
        }
        streamWhole16(out->images + done * plan.imageSize, staging, size_t(round16(imaged * plan.imageSize)));
        done += imaged;
        if (imaged < run)
            break;
    }
    out->imageCount = done;
}

size_t imageStagingBytes(const ImagePlan& plan)
{
    if (plan.variable)
        return size_t(variableRunRecords) * size_t(plan.imageSize) + size_t(variableRunCellBytes);
    return imageRunBytes(plan);
}
