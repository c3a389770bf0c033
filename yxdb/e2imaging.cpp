/*
 * Rewrites the records of an expanded record block in the classic form and makes their images, a
 * run at a time. cutE2RecordRuns walks the length words to split the block; E2BlockImager::image
 * then decodes a run's records one by one, appends their classic form to a local buffer and images
 * that buffer in one call. DirectE2ImagingSource does both on the calling thread and keeps the
 * last run it imaged. An imager reuses its decoding and record buffers from call to call, so two
 * threads must not share one.
 */
#include "e2imaging.h"

#include "e2blocks.h"
#include "e2file.h"
#include "e2layout.h"
#include "streamedcopy.h"

#include <QtEndian>
#include <cstdlib>
#include <cstring>

using namespace E2Layout;

E2BlockImager::E2BlockImager(const E2Description& description, const ImagePlan& plan, bool streamed)
    : description(description), streamed(streamed), plan(plan), recordsRead(!plan.variable && !plan.wholeRecords),
      values(size_t(description.columns.size()))
{
    QString message;
    // form.start returns true on failure. Without a started form or with an image size of 0,
    // usable stays false and image gives no records for any run.
    usable = !form.start(description.columns, QString(), &message) && plan.imageSize > 0;
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes become (100 + 15)
    // & ~15 = 112.
    const size_t stagingBytes = (imageStagingBytes(plan) + 15) & ~size_t(15);
    if (usable && streamed && stagingBytes > 0)
    {
        staging = static_cast<char*>(std::aligned_alloc(16, stagingBytes));
        if (staging)
            std::memset(staging, 0, stagingBytes);
    }
}

E2BlockImager::~E2BlockImager()
{
    std::free(staging);
}

bool E2BlockImager::reserve(qint64 bytes)
{
    if (bytes <= local.capacity)
        return true;
    const qint64 capacity = qMax(2 * local.capacity, bytes + (64 << 10));
    // On failure realloc leaves the old buffer as it was, so local keeps it and still owns it.
    char* grown = static_cast<char*>(std::realloc(local.bytes, size_t(capacity)));
    if (!grown)
        return false;
    local.bytes = grown;
    local.capacity = capacity;
    return true;
}

bool E2BlockImager::append(const char* bytes, qint64 size)
{
    if (!reserve(local.length + size))
        return false;
    std::memcpy(local.bytes + local.length, bytes, size_t(size));
    local.length += size;
    return true;
}

void cutE2RecordRuns(const E2Block& block, qint64 maxRecords, qint64 maxBytes, std::vector<E2RecordRun>* runs)
{
    runs->clear();
    // The length is tested before the first word is read, so that both words of the prefix lie in
    // the block.
    if (block.type != recordBlock || block.length < recordBlockPrefix || (u32At(block.bytes) & refersToBlob) != 0)
        return;
    const qint64 count = u32At(block.bytes + 4);
    qint64 at = recordBlockPrefix;
    E2RecordRun run{at, 0, 0};
    for (qint64 record = 0; record < count; ++record)
    {
        if (block.length - at < recordPrefix)
            break;
        const qint64 length = u32At(block.bytes + at) & lengthMask;
        if (length > block.length - at - recordPrefix)
            break;
        at += recordPrefix + length;
        // A run closes after the record that reaches a limit. With maxRecords 256 and 600 small
        // records, the runs start at records 0, 256 and 512 and hold 256, 256 and 88.
        if (++run.count == maxRecords || at - run.offset >= maxBytes)
        {
            runs->push_back(run);
            run = E2RecordRun{at, record + 1, 0};
        }
    }
    if (run.count > 0)
        runs->push_back(run);
}

void E2BlockImager::image(const E2Block& block, const E2RecordRun& run, E2BlockImages* out)
{
    // Emptied first, so that each early return below leaves a run without records or images.
    out->first = run.first;
    out->records = 0;
    out->classic.length = 0;
    out->classic.status = BlockStatus::Ok;
    out->images.imageCount = 0;
    if (!usable)
        return;
    local.length = 0;
    local.status = BlockStatus::Ok;
    const int columns = description.columns.size();
    qint64 at = run.offset;
    qint64 records = 0;
    ends.resize(size_t(run.count));
    for (; records < run.count; ++records)
    {
        // The tests below run in order, since append copies what form.write has just made. The
        // first record that fails one ends the run, and those before it are kept.
        const quint32 word = u32At(block.bytes + at);
        const qint64 length = word & lengthMask;
        bool refers = false;
        E2ValueError problem;
        QString message;
        // Without a variable part the classic records lie a fixed part apart, as in a classic block.
        if ((word & refersToBlob) != 0 ||
            !decodeE2Record(description.columns.constData(), columns, block.bytes + at + recordPrefix, length, noBlobs,
                            decimalText, values.data(), &refers, &problem) ||
            refers || form.write(values.data(), run.first + records + 1, &message) ||
            !append(form.recordStart(), plan.variable ? form.recordEnd() - form.recordStart() : form.fixedSize()))
            break;
        at += recordPrefix + length;
        ends[size_t(records)] = at;
    }
    if (records == 0)
        return;
    if (!streamed)
    {
        // Imaging comes before the swap, while local still holds the records. Bytes and capacity
        // change places together, so that reserve later knows the size of the buffer it got back.
        imageBlock(plan, 0, local, &out->images);
        out->images.imageCount = qMin(out->images.imageCount, records);
        out->imagedEnd = out->images.imageCount > 0 ? ends[size_t(out->images.imageCount - 1)] : run.offset;
        // The records stay where they were written: the buffers change places.
        std::swap(out->classic.bytes, local.bytes);
        std::swap(out->classic.capacity, local.capacity);
        out->classic.length = local.length;
        out->records = records;
        return;
    }
    // Whole 16 bytes, as the stream copies them.
    const qint64 room = (local.length + 15) & ~qint64(15);
    // The stream reads up to 15 bytes past the records: 100 bytes are copied as 112, so local must
    // have that room too.
    if (!reserve(room))
        return;
    if (room > out->classic.capacity)
    {
        // The old contents are not needed, so the buffer is replaced rather than grown, which also
        // keeps it aligned to 16 bytes.
        std::free(out->classic.bytes);
        out->classic.bytes = static_cast<char*>(std::aligned_alloc(16, size_t(room + (64 << 10))));
        out->classic.capacity = out->classic.bytes ? room + (64 << 10) : 0;
        if (!out->classic.bytes)
            return;
    }
    imageBlock(plan, 0, local, &out->images, staging);
    out->images.imageCount = qMin(out->images.imageCount, records);
    out->imagedEnd = out->images.imageCount > 0 ? ends[size_t(out->images.imageCount - 1)] : run.offset;
    if (recordsRead && aligned16(local.bytes))
        streamWhole16(out->classic.bytes, local.bytes, size_t(room));
    else if (recordsRead)
        std::memcpy(out->classic.bytes, local.bytes, size_t(local.length));
    out->classic.length = local.length;
    out->records = records;
}

DirectE2ImagingSource::DirectE2ImagingSource(QIODevice* device, qint64 firstBlockAt, qint64 end,
                                             const E2Description& description, const ImagePlan& plan)
    : blocks(device, firstBlockAt, end), imager(description, plan, false)
{
}

const E2Block* DirectE2ImagingSource::nextBlock()
{
    block = blocks.nextBlock();
    runs.clear();
    if (block->status == E2BlockStatus::Ok && block->type == recordBlock)
        cutE2RecordRuns(*block, runRecords, qint64(runRecords) * 1024, &runs);
    // images may still hold a run of the block before; this value marks it as none of the new
    // block's.
    imaged = runs.size();
    return block;
}

const E2BlockImages* DirectE2ImagingSource::imagesFrom(qint64 index)
{
    // The search goes on from the run held, or starts over when index lies before it. With runs of
    // 256 records, index 300 passes run 0 and stops at run 1. The images returned last until
    // another run is imaged.
    size_t run = imaged < runs.size() && runs[imaged].first <= index ? imaged : 0;
    while (run < runs.size() && runs[run].first + runs[run].count <= index)
        ++run;
    if (run == runs.size() || runs[run].first > index)
        return nullptr;
    if (run != imaged)
    {
        imager.image(*block, runs[run], &images);
        imaged = run;
    }
    return &images;
}
