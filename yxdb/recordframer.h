#pragma once

#include "blocksource.h"
#include "recordimages.h"
#include "yxdbformat.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

// Cuts the record stream that a block source hands out into records: a fixed part
// of fixedSize bytes and, when the layout has variable fields, a 4-byte length V
// and V bytes of variable data. A record that lies in one block is framed where it
// lies; one that crosses blocks is gathered into a buffer of the framer's own. The
// record's bytes stay valid until the next call of next().
class RecordFramer
{
public:
    enum class Frame
    {
        Record,
        BlockFailed,    // failedBlock() tells why; the stream is not read again
        InvalidLength,  // the variable length is negative or too large (invalidLength())
        NoMemory,       // the gathering buffer could not grow (neededBytes())
    };

    RecordFramer() = default;
    RecordFramer(const RecordFramer&) = delete;
    RecordFramer& operator=(const RecordFramer&) = delete;
    ~RecordFramer();

    // Starts framing records of the layout from source (null: the records take no
    // byte). True when the gathering buffer cannot be allocated. From an imaged
    // source (ImagedBlockSource), takeImagedRecords takes the images of its blocks.
    bool start(BlockSource* source, qint32 fixedSize, bool hasVarPart);
    // Forgets the source and releases the buffer.
    void stop();

    // Frames the next record at [*start, *end).
    Frame next(const char** start, const char** end)
    {
        const qint64 valid = blockEnd - position;
        if (!variable)
        {
            if (valid >= fixedSize)
            {
                *start = position;
                position += fixedSize;
                *end = position;
                return Frame::Record;
            }
        }
        else if (valid >= head)
        {
            qint32 length;
            std::memcpy(&length, position + fixedSize, 4);
            length = qFromLittleEndian(length);
            // Anything else, a bad length included, takes the checked way.
            if (YxdbFormat::variableLengthAccepted(head, length) && head + length <= valid)
            {
                *start = position;
                position += head + length;
                *end = position;
                return Frame::Record;
            }
        }
        return nextAcrossBlocks(start, end);
    }

    // When the next record starts among the current block's imaged records
    // (BlockImages, of an imaged source), takes it and the imaged ones after it at once,
    // *records and *images at the first of them; returns their count, 0 when the
    // next record has no image. With a variable part, only from the first imaged
    // record on, the end of the last (imageEnd) read from its image. With no
    // block held, or the current one used up, the next block is fetched first.
    qint64 takeImagedRecords(const ImagePlan& plan, const char** records, const char** images);

    // For a layout without a variable part: the whole records from the next one to
    // the end of the current block, at most most, *records at the first (valid
    // until the next call of next()); none when the next record crosses blocks or
    // no block is held. skipRecords(n) then takes the first n of them.
    qint64 wholeRecords(qint64 most, const char** records) const
    {
        if (variable || fixedSize <= 0 || inBuffer)
            return 0;
        *records = position;
        return std::min<qint64>(most, (blockEnd - position) / fixedSize);
    }
    void skipRecords(qint64 count) { position += count * fixedSize; }

    const StreamBlock* failedBlock() const { return failed; }
    // The bytes of the record gathered before the block failed.
    qint64 gatheredBytes() const { return gathered; }
    qint32 invalidLength() const { return badLength; }
    qint64 neededBytes() const { return needed; }

private:
    Frame nextAcrossBlocks(const char** start, const char** end);
    // Makes count bytes of the current record contiguous, reading blocks as needed. False on failure.
    bool ensureRecordBytes(qint64 count, Frame* failure);
    bool fetch();

    BlockSource* source = nullptr;
    const ImagedBlockSource* imaged = nullptr;
    qint32 fixedSize = 0;
    qint64 head = 0;
    bool variable = false;
    const StreamBlock* current = nullptr;
    const char* position = nullptr; // next unread byte of the current block
    const char* blockEnd = nullptr;
    char* buffer = nullptr;         // records that cross blocks
    qint64 capacity = 0;
    qint64 gathered = 0;            // bytes of the current record in buffer
    bool inBuffer = false;
    const StreamBlock* failed = nullptr;
    qint32 badLength = 0;
    qint64 needed = 0;
};
