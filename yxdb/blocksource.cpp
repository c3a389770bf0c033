/*
 * Turns the block stream of a .yxdb file into record-stream bytes, one reused StreamBlock at a
 * time. Reading and expanding are separate steps: readBlock uses the device and must run in file
 * order, while expandBlock needs only the block and the scratch, and follows it. Both leave their
 * outcome in the block's status, which DirectBlockSource tests before each read, so that the first
 * failure ends the stream. The size and place kept in the block later serve blockFailureMessage.
 */
#include "blocksource.h"

#include "lzfdecompress.h"
#include "streamedcopy.h"
#include "yxdbformat.h"

#include <QIODevice>
#include <QtEndian>
#include <cstdlib>

using namespace YxdbFormat;

namespace
{
// Sets size on each failure, to 0 where none is given, so that no earlier block's size reaches a
// message.
BlockStatus fail(StreamBlock* block, BlockStatus status, qint64 size = 0)
{
    block->status = status;
    block->size = size;
    return status;
}

// Room for needed bytes, and a step more where it fits: old contents are not
// needed, so the buffer is replaced rather than reallocated.
bool reserve(char** buffer, qint64* capacity, qint64 needed)
{
    // The sum is 64-bit and cannot wrap. A request within growthStep of maxCapacity gets just what
    // it needs.
    return replaceBlockBuffer(buffer, capacity, needed, needed + growthStep <= maxCapacity ? needed + growthStep : needed);
}
} // namespace

bool replaceBlockBuffer(char** buffer, qint64* capacity, qint64 needed, qint64 allocated, bool zeroed)
{
    // A buffer that is large enough stays as it is, old bytes included, even when zeroed is asked
    // for.
    if (needed <= *capacity)
        return true;
    // Freed before the new one is sought, so that the two never take memory together.
    std::free(*buffer);
    *buffer = static_cast<char*>(zeroed ? std::calloc(size_t(allocated), 1) : std::malloc(size_t(allocated)));
    *capacity = *buffer ? allocated : 0;
    return *buffer != nullptr;
}

StreamBlock::~StreamBlock()
{
    std::free(bytes);
    std::free(payload);
}

BlockSource::~BlockSource() = default;

// The position is only read, not moved: when at is given, the device must already stand there, as
// readBlock does not seek.
BlockPlace firstBlockPlace(const QIODevice& device, qint64 at)
{
    return {1, at >= 0 ? at : device.pos()};
}

// The device's position decides what is read; next only supplies the number and offset kept for
// messages. After a failure it is left unmoved.
BlockStatus readBlock(QIODevice& device, bool compressed, StreamBlock* block, BlockPlace* next)
{
    block->length = 0;
    block->expand = false;
    block->status = BlockStatus::Ok;
    block->number = next->number;
    block->offset = next->offset;
    quint32 word;
    // A read at the very end of the file also ends here, as TruncatedLength.
    if (device.read(reinterpret_cast<char*>(&word), lengthWordSize) != lengthWordSize)
        return fail(block, BlockStatus::TruncatedLength);
    word = qFromLittleEndian(word);
    // Bytes the device can still give; a block announcing more is cut off.
    const qint64 remaining = device.isSequential() ? maxCapacity + 1 : device.size() - device.pos();

    // In a plain file the flag's bit belongs to the length and makes it too large; in a compressed
    // one it marks a payload stored as it is.
    if (!compressed || (word & storedFlag))
    {
        const BlockStatus truncated = compressed ? BlockStatus::TruncatedStored : BlockStatus::TruncatedPlain;
        // A 32-bit length from 2 GiB on cannot be held in a buffer of 32-bit size.
        if (!compressed && (word & storedFlag))
            return fail(block, BlockStatus::BlockTooLarge, word);
        const qint64 n = word & ~storedFlag;
        // For a sequential device remaining is merely maxCapacity + 1, and a cut shows as a short
        // read below.
        if (n > remaining)
            return fail(block, truncated);
        if (n + growthStep > maxCapacity)
            return fail(block, BlockStatus::StoredTooLarge, n);
        // The minimum gives even an empty block a buffer, and spares small blocks a replacement
        // each.
        if (!reserve(&block->bytes, &block->capacity, qMax<qint64>(n, initialRecordCapacity)))
            return fail(block, BlockStatus::NoMemory, n);
        if (device.read(block->bytes, n) != n)
            return fail(block, truncated);
        // Set once the whole payload is there, so a failed block keeps length 0. With 4 bytes for
        // the word, a block of 100 bytes at offset 512 puts the next one at 616.
        block->length = n;
        *next = {next->number + 1, next->offset + lengthWordSize + n};
        return BlockStatus::Ok;
    }

    if (qint64(word) > remaining)
        return fail(block, BlockStatus::TruncatedCompressed);
    if (qint64(word) + growthStep > maxCapacity)
        return fail(block, BlockStatus::BlockTooLarge, word);
    if (!reserve(&block->payload, &block->payloadCapacity, qMax<qint64>(word, initialBlockCapacity)))
        return fail(block, BlockStatus::NoMemory, word);
    if (device.read(block->payload, word) != qint64(word))
        return fail(block, BlockStatus::TruncatedCompressed);
    block->payloadLength = word;
    // Until expandBlock has run, bytes may still hold an earlier block's data; length is 0
    // meanwhile.
    block->expand = true;
    *next = {next->number + 1, next->offset + lengthWordSize + qint64(word)};
    return BlockStatus::Ok;
}

BlockStatus expandBlock(StreamBlock* block, char* scratch, qint64 scratchSize, bool* leftInScratch)
{
    if (leftInScratch)
        *leftInScratch = false;
    // Stored blocks, failed reads and blocks already expanded come back with the status they have.
    if (!block->expand)
        return block->status;
    block->expand = false;
    if (scratch)
    {
        const int expanded = lzfDecompress(block->payload, block->payloadLength, scratch, quint32(scratchSize));
        // -2 means corrupt data and a result above 0 is the expanded length; anything else sends
        // the block on to its own buffer below.
        if (expanded == -2)
            return fail(block, BlockStatus::Corrupt);
        if (expanded > 0)
        {
            // Room is made even if the bytes stay in scratch, so that the caller can copy them
            // without allocating.
            if (!reserve(&block->bytes, &block->capacity, qMax<qint64>(expanded, initialRecordCapacity)))
                return fail(block, BlockStatus::ExpansionTooLarge);
            if (leftInScratch)
                *leftInScratch = true;
            else
                streamBytes(block->bytes, scratch, size_t(expanded));
            block->length = expanded;
            return BlockStatus::Ok;
        }
    }
    if (!block->bytes)
    {
        block->bytes = static_cast<char*>(std::malloc(size_t(initialRecordCapacity)));
        if (!block->bytes)
            return fail(block, BlockStatus::ExpansionTooLarge);
        block->capacity = initialRecordCapacity;
    }
    int expanded = lzfDecompress(block->payload, block->payloadLength, block->bytes, quint32(block->capacity));
    // Each round adds growthStep until maxCapacity would be passed, so the loop ends.
    while (expanded <= 0)
    {
        if (expanded == -2)
            return fail(block, BlockStatus::Corrupt);
        // No room: the expansion starts again from the block's first byte in a larger buffer.
        const qint64 capacity = block->capacity + growthStep;
        // Kept in a separate pointer: when realloc fails, the old buffer still belongs to the
        // block and its destructor.
        char* grown = capacity > maxCapacity ? nullptr : static_cast<char*>(std::realloc(block->bytes, size_t(capacity)));
        if (!grown)
            return fail(block, BlockStatus::ExpansionTooLarge);
        block->bytes = grown;
        block->capacity = capacity;
        expanded = lzfDecompress(block->payload, block->payloadLength, block->bytes, quint32(block->capacity));
    }
    block->length = expanded;
    return BlockStatus::Ok;
}

QString blockFailureMessage(const StreamBlock& block, const QString& path, qint64 kept)
{
    switch (block.status)
    {
    case BlockStatus::Ok:
        break;
    case BlockStatus::TruncatedLength:
        return QStringLiteral("File '%1' is truncated(1)").arg(path);
    case BlockStatus::TruncatedStored:
        return QStringLiteral("File '%1' is truncated(2)").arg(path);
    case BlockStatus::TruncatedCompressed:
        return QStringLiteral("File '%1' is truncated(3)").arg(path);
    case BlockStatus::TruncatedPlain:
        return QStringLiteral("File '%1' is truncated(4)").arg(path);
    case BlockStatus::Corrupt:
        return QStringLiteral(".yxdb Error (error in compressed stream in block %1 at offset %2)")
            .arg(QString::number(block.number), QString::number(block.offset));
    case BlockStatus::BlockTooLarge:
        // One arg call fills both places; chained calls would also replace a %2 that stands in the
        // path.
        return QStringLiteral("File '%1': block of %2 bytes is too large").arg(path, QString::number(block.size));
    case BlockStatus::StoredTooLarge:
        // With 1000 bytes kept from earlier blocks and a block of 500, the message says 1500.
        return QStringLiteral("File '%1': record of more than %2 bytes is too large")
            .arg(path, QString::number(kept + block.size));
    case BlockStatus::ExpansionTooLarge:
        return QStringLiteral(".yxdb File Structure Error (block too large)");
    case BlockStatus::NoMemory:
        return QStringLiteral("Not enough memory for a block of %1 bytes of file '%2'").arg(QString::number(block.size), path);
    }
    return QString();
}

DirectBlockSource::DirectBlockSource(QIODevice* device, bool compressed, qint64 firstBlockAt)
    : device(device), compressed(compressed), next(firstBlockPlace(*device, firstBlockAt))
{
}

const StreamBlock* DirectBlockSource::nextBlock()
{
    // The status test comes first, so after a failure the device is left alone and the same failed
    // block is returned again. expandBlock's result is also in block.status.
    if (block.status == BlockStatus::Ok && readBlock(*device, compressed, &block, &next) == BlockStatus::Ok)
        expandBlock(&block);
    return &block;
}
