/*
 * Walks the records of an e2 file in order over the blocks of an E2BlockSource, checking each
 * record block against the index and records against their block. nextRecordBlock collects blob
 * blocks up to a record block and sets the position in it; next decodes the record there, skip and
 * passImaged go past records undecoded, and finishRecordBlock checks a used-up block before
 * dropping it. They share at, left and records, which must move together. A failure sets ended,
 * after which next, skip and passImaged give nothing more. findE2Start picks the block to begin at
 * from the index.
 */
#include "e2records.h"

#include "e2imaging.h"
#include "e2layout.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>

using namespace E2Layout;

namespace
{
QString hexByte(quint8 byte)
{
    // Padded to two digits: 10 gives 0x0a.
    return QStringLiteral("0x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
}
} // namespace

// Returns true on failure, with message set, and false when start can be used.
bool findE2Start(QIODevice& device, const QString& path, const E2Description& description, qint64 record, E2Start* start,
                 QString* message)
{
    *start = E2Start();
    start->blockAt = description.firstBlockAt;
    const QVector<E2IndexEntry>& entries = description.blocks;
    // Passes the entries that end at or before record. With counts 100, 100 and 50, record 150
    // stops at entry 1 with recordsBefore 100. The last entry is never passed, so a record beyond
    // the end starts there.
    while (start->entry + 1 < entries.size() && start->recordsBefore + entries.at(start->entry).count <= record)
        start->recordsBefore += entries.at(start->entry++).count;
    // The first record block needs no look at the device: reading starts at the first block of the
    // file.
    if (start->entry == 0)
        return false;
    // The block after the record block before: its head gives its length.
    const qint64 before = entries.at(start->entry - 1).offset;
    char head[recordHead];
    if (!device.seek(before) || device.read(head, recordHead) != recordHead || quint8(head[0]) != recordBlock)
    {
        *message = QStringLiteral("File '%1' is damaged: its index lists a record block at byte %2, which is not there")
                       .arg(path, QString::number(before));
        return true;
    }
    // The stored length and the head both count the codec byte, hence the minus one: a block at
    // 1000 with a stored length of 200 ends at 1000 + 6 - 1 + 200 = 1205.
    const qint64 next = before + recordHead - 1 + qint64(u32At(head + storedLengthAt));
    if (next > entries.at(start->entry).offset)
    {
        *message = QStringLiteral("File '%1' is damaged: the record block at byte %2 runs past the next one the index lists")
                       .arg(path, QString::number(before));
        return true;
    }
    start->blockAt = next;
    return false;
}

// entry and records go on from start, so blocks must begin at start.blockAt: the next record block
// is compared with that entry, and messages count records from the start of the file.
E2RecordReader::E2RecordReader(const E2Description& description, const QString& path, E2BlockSource* blocks,
                               const E2Start& start)
    : description(description), path(path), blocks(blocks), entry(start.entry), records(start.recordsBefore),
      values(size_t(description.columns.size()))
{
}

// Returns false so that a bool method can return the call itself; methods with another result put
// theirs after a comma.
bool E2RecordReader::fail(const QString& message)
{
    error = message;
    ended = true;
    return false;
}

// Reads block, so block must be set before a message is built with it.
QString E2RecordReader::blockPlace() const
{
    return QStringLiteral("File '%1' is damaged before record %2: the record block at byte %3")
        .arg(path, QString::number(records + 1), QString::number(block->offset));
}

// Makes sure that the record at the current position can be read when only a part of the block is
// expanded. If the length word or the record runs past the part, the whole block takes its place
// and the offset at is used on unchanged. For a block that is not partial nothing is checked here,
// so callers still test the lengths.
bool E2RecordReader::holdRecordAt()
{
    if (!block->partial)
        return true;
    if (block->length - at >= recordPrefix && (u32At(block->bytes + at) & lengthMask) <= block->length - at - recordPrefix)
        return true;
    block = blocks->wholeBlock(block);
    if (block->status != E2BlockStatus::Ok)
        return fail(e2BlockFailureMessage(*block, path, records + 1));
    return true;
}

bool E2RecordReader::finishRecordBlock()
{
    // The length of a part says nothing about where the block ends, so the whole block is needed
    // for the test below.
    if (block->partial && (block = blocks->wholeBlock(block))->status != E2BlockStatus::Ok)
        return fail(e2BlockFailureMessage(*block, path, records + 1));
    if (at != block->length)
        return fail(QStringLiteral("%1 holds %2 bytes after its last record")
                        .arg(blockPlace(), QString::number(block->length - at)));
    // The block's flag must be set exactly when at least one of its records refers to a blob
    // block. This can only be judged after the last record, which is why each way of passing
    // records updates anyRefers.
    if (anyRefers != blockRefers)
        return fail(QStringLiteral("%1 is marked as %2 to a blob block, and its records %3")
                        .arg(blockPlace(), blockRefers ? QStringLiteral("referring") : QStringLiteral("not referring"),
                             anyRefers ? QStringLiteral("do") : QStringLiteral("do not")));
    block = nullptr;
    // Blob blocks serve only the record block that follows them.
    held.clear();
    blobs.clear();
    return true;
}

// Passes by blob and spatial blocks up to the next record block, holding the blob
// blocks; false at the end of the blocks or on a failure.
bool E2RecordReader::nextRecordBlock()
{
    for (;;)
    {
        const E2Block* b = blocks->nextBlock();
        if (b->status == E2BlockStatus::End)
        {
            // The end is accepted only if each index entry has met its record block, no blob block
            // is left over, and a spatial index the index names has been seen.
            if (entry != description.blocks.size())
                return fail(QStringLiteral("File '%1' is damaged after record %2: its index lists a record block at byte %3, "
                                           "and the blocks end before it")
                                .arg(path, QString::number(records), QString::number(description.blocks.at(entry).offset)));
            if (!held.empty())
                return fail(QStringLiteral("File '%1' is damaged after record %2: no record block follows the blob block at byte %3")
                                .arg(path, QString::number(records), QString::number(held.front().offset)));
            if (description.spatialIndexAt != noSpatialIndex && !spatialIndexSeen)
                return fail(QStringLiteral("File '%1' is damaged after record %2: its index names a spatial index at byte %3, "
                                           "which is not there")
                                .arg(path, QString::number(records), QString::number(description.spatialIndexAt)));
            ended = true;
            return false;
        }
        if (b->status != E2BlockStatus::Ok)
            return fail(e2BlockFailureMessage(*b, path, records + 1));
        switch (b->type)
        {
        case blobBlock:
        {
            // The bytes are copied because the source may reuse its block at the next nextBlock
            // call.
            Held blob{b->offset, std::vector<char>(b->bytes, b->bytes + b->length)};
            held.push_back(std::move(blob));
            break;
        }
        case spatialIndexBlock:
            // Accepted once only, and only at the offset the index names.
            if (b->offset != description.spatialIndexAt || spatialIndexSeen)
                return fail(QStringLiteral("File '%1' is damaged before record %2: its index does not name the spatial "
                                           "index at byte %3")
                                .arg(path, QString::number(records + 1), QString::number(b->offset)));
            spatialIndexSeen = true;
            break;
        case spatialBlock:
            break;
        case recordBlock:
        {
            // Set before the checks, since blockPlace takes the offset from it.
            block = b;
            if (entry >= description.blocks.size() || description.blocks.at(entry).offset != b->offset)
                return fail(QStringLiteral("%1 is not the one the index lists next (%2)")
                                .arg(blockPlace(), entry >= description.blocks.size()
                                                       ? QStringLiteral("none")
                                                       : QStringLiteral("at byte %1").arg(description.blocks.at(entry).offset)));
            const quint32 word = u32At(b->bytes);
            const qint64 count = u32At(b->bytes + 4);
            if (count != description.blocks.at(entry).count)
                return fail(QStringLiteral("%1 holds %2 records, its index entry %3")
                                .arg(blockPlace(), QString::number(count), QString::number(description.blocks.at(entry).count)));
            // Moves on only after offset and count have matched, so the messages above name the
            // right entry.
            ++entry;
            blockRefers = (word & refersToBlob) != 0;
            anyRefers = false;
            at = recordBlockPrefix;
            left = count;
            blockRecords = count;
            // Filled once held has stopped growing. It is given the addresses of held's bytes, so
            // held must stay as it is until finishRecordBlock clears both.
            blobs.clear();
            for (const Held& h : held)
                blobs.push_back({h.offset, h.bytes.data(), qint64(h.bytes.size())});
            return true;
        }
        }
    }
}

// Returns how many records were passed, which is less than count at the end of the file or on a
// failure.
qint64 E2RecordReader::skip(qint64 count)
{
    qint64 skipped = 0;
    while (skipped < count && !ended)
    {
        // A used-up block is finished only when a further record is asked for. The loop then
        // starts again, as the new block may itself hold no records.
        if (!block || left == 0)
        {
            if (block && !finishRecordBlock())
                break;
            if (!nextRecordBlock())
                break;
            continue;
        }
        // The records the block's part was walked for are passed in one step.
        const qint64 pass = block->partial ? block->passRecords : 0;
        // The step fits only from the start of the block and only if all of its records are
        // wanted. With 500 walked records and a count of 800, 500 are passed at once and 300 one
        // by one; with a count of 400, all go one by one.
        if (pass > 0 && at == recordBlockPrefix && pass <= left && pass <= count - skipped)
        {
            anyRefers = anyRefers || block->passRefers;
            at = block->passEnd;
            left -= pass;
            records += pass;
            skipped += pass;
            continue;
        }
        if (!holdRecordAt())
            break;
        // Tested before the length word is read, which would otherwise reach past the block.
        if (block->length - at < recordPrefix)
            return fail(QStringLiteral("File '%1', record %2: its length word runs past the end of its record block at byte %3")
                            .arg(path, QString::number(records + 1), QString::number(block->offset))),
                   skipped;
        const quint32 word = u32At(block->bytes + at);
        const qint64 length = word & lengthMask;
        if (length > block->length - at - recordPrefix)
            return fail(QStringLiteral("File '%1', record %2: its length of %3 bytes runs past the end of its record block at byte %4")
                            .arg(path, QString::number(records + 1), QString::number(length), QString::number(block->offset))),
                   skipped;
        // The record's own flag stands for what its values would say.
        anyRefers = anyRefers || (word & refersToBlob) != 0;
        at += recordPrefix + length;
        --left;
        ++records;
        ++skipped;
    }
    return skipped;
}

// Passes up to most records that have images, within one run, and tells the caller where they lie.
// A result of 0 without ended set means that the next record has no image, or that most was 0.
qint64 E2RecordReader::passImaged(qint64 most, const E2BlockImages** images, qint64* from)
{
    if (ended)
        return 0;
    while (!block || left == 0)
    {
        if (block && !finishRecordBlock())
            return 0;
        if (!nextRecordBlock())
            return 0;
    }
    // The place of the next record in its block. With 1000 records and 700 left it is 300; in a
    // run of 256 images from record 256, from becomes 44 and rest 256 + 256 - 300 = 212.
    const qint64 next = blockRecords - left;
    const E2BlockImages* run = most > 0 ? blocks->imagesFrom(next) : nullptr;
    if (!run || next < run->first || next >= run->first + run->images.imageCount)
        return 0;
    *images = run;
    *from = next - run->first;
    const qint64 rest = run->first + run->images.imageCount - next;
    // Only the end of the last imaged record is known, so a stop inside the run has to walk the
    // length words.
    if (most < rest)
        return skip(most);
    // The worker checked the rest's lengths, and that none refers to a blob block.
    at = run->imagedEnd;
    left -= rest;
    records += rest;
    return rest;
}

// Returns the values of the next record, or null at the end or on a failure. They lie in a buffer
// that the next call overwrites.
const E2Value* E2RecordReader::next()
{
    if (ended)
        return nullptr;
    while (!block || left == 0)
    {
        if (block && !finishRecordBlock())
            return nullptr;
        if (!nextRecordBlock())
            return nullptr;
    }
    if (!holdRecordAt())
        return nullptr;
    const qint64 number = records + 1;
    // A lambda, so that the text is built only when a record fails.
    const auto place = [&] { return QStringLiteral("File '%1', record %2").arg(path, QString::number(number)); };
    if (block->length - at < recordPrefix)
        return fail(QStringLiteral("%1: its length word runs past the end of its record block at byte %2")
                        .arg(place(), QString::number(block->offset))),
               nullptr;
    const quint32 word = u32At(block->bytes + at);
    const qint64 length = word & lengthMask;
    if (length > block->length - at - recordPrefix)
        return fail(QStringLiteral("%1: its length of %2 bytes runs past the end of its record block at byte %3")
                        .arg(place(), QString::number(length), QString::number(block->offset))),
               nullptr;
    const char* record = block->bytes + at + recordPrefix;
    bool refers = false;
    E2ValueError problem;
    if (!decodeE2Record(description.columns.constData(), description.columns.size(), record, length, blobs, decimalText,
                        values.data(), &refers, &problem))
    {
        // A negative column means that the problem belongs to no single column, and the message
        // then names none.
        const QString column = problem.column >= 0
                                   ? QStringLiteral(", column '%1'").arg(description.columns.at(problem.column).name)
                                   : QString();
        const QString byte = problem.noByte ? QStringLiteral("no byte found: the record ends at byte %1").arg(problem.at)
                                            : QStringLiteral("byte found: %1 at byte %2 of the record")
                                                  .arg(hexByte(problem.found), QString::number(problem.at));
        return fail(QStringLiteral("%1%2: %3 (%4)").arg(place(), column, problem.what, byte)), nullptr;
    }
    // Here the values have been decoded, so the record's flag can be compared with what they hold;
    // skip has only the flag to go by.
    if (refers != ((word & refersToBlob) != 0))
        return fail(QStringLiteral("%1: it is marked as %2 to a blob block, and its values %3")
                        .arg(place(), refers ? QStringLiteral("not referring") : QStringLiteral("referring"),
                             refers ? QStringLiteral("do") : QStringLiteral("do not"))),
               nullptr;
    anyRefers = anyRefers || refers;
    // The position moves only after the record has passed every check, so a failure leaves records
    // at the count of those before it.
    at += recordPrefix + length;
    --left;
    ++records;
    return values.data();
}
