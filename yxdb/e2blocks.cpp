/*
 * Reads the blocks of the e2 layout, each a head ending in a codec byte and then a stream, and
 * expands the Snappy streams of record and blob blocks into reused buffers. Heads are checked
 * against the index and announced lengths against bounds before memory is taken. The first record
 * block can be expanded for its first records only: its stream is read and decoded in growing
 * parts until they are there, and wholeBlock fetches the rest on demand. These steps share the
 * block's state and the device's position, so they must run in order.
 */
#include "e2blocks.h"

#include "e2layout.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <snappy-sinksource.h>
#include <snappy.h>
#include <sys/mman.h>

using namespace E2Layout;

namespace
{
E2BlockStatus fail(E2Block* block, E2BlockStatus status, qint64 size = 0)
{
    block->status = status;
    block->size = size;
    return status;
}

// For failures about a single byte: its value and file offset go into the message.
E2BlockStatus failAt(E2Block* block, E2BlockStatus status, quint8 found, qint64 foundAt)
{
    block->found = found;
    block->foundAt = foundAt;
    return fail(block, status);
}

constexpr qint64 hugePage = qint64(1) << 21;

// A buffer of a few large pages where it spans one: a block's bytes are written
// or read into once, front to back, and each small page would fault on its own.
char* takeBuffer(qint64 bytes)
{
    // malloc may answer a request for zero bytes with null, which would look like a failure.
    bytes = qMax<qint64>(bytes, 1);
    if (bytes < hugePage)
        return static_cast<char*>(std::malloc(size_t(bytes)));
    void* buffer = nullptr;
    // free releases this memory as it does malloc's, so the owner need not know which was used.
    if (posix_memalign(&buffer, size_t(hugePage), size_t(bytes)) != 0)
        return nullptr;
    // Only whole 2 MiB pages are advised: of 5 MiB, the first 4. It is a hint, so its result does
    // not matter and the buffer serves either way.
    madvise(buffer, size_t(bytes & ~(hugePage - 1)), MADV_HUGEPAGE);
    return static_cast<char*>(buffer);
}

// Room for needed bytes; old contents are not kept. A quarter more is taken where
// it fits, so that blocks of about one size share one buffer.
bool reserve(char** buffer, qint64* capacity, qint64 needed)
{
    if (needed <= *capacity)
        return true;
    // From here on pointers into the old buffer are dead, whether or not a new one is obtained.
    std::free(*buffer);
    // 1000 needed bytes take 1250.
    const qint64 roomy = needed + needed / 4;
    qint64 allocated = roomy <= maxDecodedLength ? roomy : needed;
    *buffer = takeBuffer(allocated);
    // Without memory for the extra quarter, the bare need is tried before giving up.
    if (!*buffer && allocated > needed)
    {
        allocated = needed;
        *buffer = takeBuffer(allocated);
    }
    *capacity = *buffer ? allocated : 0;
    return *buffer != nullptr;
}

// The length of a block's head, type and codec bytes included; 0 marks an unknown type.
int headOf(quint8 type)
{
    switch (type)
    {
    case recordBlock:
        return recordHead;
    case blobBlock:
        return blobHead;
    case spatialBlock:
    case spatialIndexBlock:
        return spatialHead;
    default:
        return 0;
    }
}
} // namespace

E2Block::~E2Block()
{
    std::free(payload);
    std::free(bytes);
}

E2BlockSource::~E2BlockSource() = default;

namespace
{
// Reads the block's stream up to bytes of it.
E2BlockStatus readStream(QIODevice& device, E2Block* block, qint64 bytes)
{
    // bytes is a total, not a step: with 4096 read and 16384 asked for, 12288 more go in behind
    // them. The device must still stand where the last part ended.
    const qint64 more = bytes - block->payloadLength;
    if (more > 0 && device.read(block->payload + block->payloadLength, more) != more)
        return fail(block, E2BlockStatus::Unreadable);
    block->payloadLength = qMax(block->payloadLength, bytes);
    return E2BlockStatus::Ok;
}
} // namespace
const E2BlockImages* E2BlockSource::imagesFrom(qint64)
{
    return nullptr;
}

// storedLength counts the codec byte, which is also the head's last, hence the - 1. With a stored
// length of 501, the next block starts 500 bytes after the head.
qint64 nextE2BlockAt(const E2Block& block)
{
    return block.offset + headOf(block.type) - 1 + qint64(block.storedLength);
}

// Reads from where the device stands, which must be offset. most limits how much of a record
// block's stream is read now, a negative value meaning all; other types ignore it.
E2BlockStatus readE2Block(QIODevice& device, qint64 offset, qint64 end, E2Block* block, qint64 most)
{
    block->offset = offset;
    block->status = E2BlockStatus::Ok;
    block->expand = false;
    block->partial = false;
    block->passRecords = 0;
    block->length = 0;
    block->payloadLength = 0;
    block->streamLength = 0;
    block->storedLength = 0;
    block->decodedLength = 0;
    // End is not Ok, so a source stops on it as on a failure, yet it has no message.
    if (offset >= end)
        return fail(block, E2BlockStatus::End);
    // Must be at least as long as any head that headOf can give.
    char head[blobHead];
    // The type is read alone because it decides how long the rest of the head is.
    if (device.read(head, 1) != 1)
        return fail(block, E2BlockStatus::Unreadable);
    block->type = quint8(head[0]);
    const int headSize = headOf(block->type);
    if (headSize == 0)
        return failAt(block, E2BlockStatus::UnknownType, block->type, offset);
    // The head and the stored part must end by the index; nothing is read past it.
    if (offset + headSize > end)
        return fail(block, E2BlockStatus::PastIndex, offset + headSize);
    if (device.read(head + 1, headSize - 1) != headSize - 1)
        return fail(block, E2BlockStatus::Unreadable);
    block->storedLength = u32At(head + storedLengthAt);
    // A record head has no decoded length; the first word of the expanded bytes is checked
    // instead.
    if (headSize != recordHead)
        block->decodedLength = u32At(head + decodedLengthAt);
    const quint8 codec = quint8(head[headSize - 1]);
    if (codec != snappyCodec)
        return failAt(block, E2BlockStatus::UnknownCodec, codec, offset + headSize - 1);
    const qint64 stream = qint64(block->storedLength) - 1;
    // A stored length of 0, without even the codec byte, gives a stream of -1 and is refused here
    // too.
    if (stream < 0 || offset + headSize + stream > end)
        return fail(block, E2BlockStatus::PastIndex, offset + headSize + stream);
    // Spatial blocks are stepped over: expand stays false and length 0, so they come out as Ok
    // blocks without bytes.
    if (block->type == spatialBlock || block->type == spatialIndexBlock)
        return device.seek(device.pos() + stream) ? E2BlockStatus::Ok : fail(block, E2BlockStatus::Unreadable);
    // Room for the whole stream even if a part is read now, so that later parts can be added
    // behind it.
    if (!reserve(&block->payload, &block->payloadCapacity, stream))
        return fail(block, E2BlockStatus::NoMemory, stream);
    block->streamLength = stream;
    block->expand = true;
    return readStream(device, block, most >= 0 && block->type == recordBlock ? qMin(most, stream) : stream);
}

namespace
{
// The decoded length the stream's head gives, checked against the block before any buffer is taken.
E2BlockStatus checkedDecodedLength(E2Block* block, size_t* decoded)
{
    // The length stands in the stream's first bytes, so a part of the stream is enough.
    if (!snappy::GetUncompressedLength(block->payload, size_t(block->payloadLength), decoded))
        return fail(block, E2BlockStatus::Corrupt);
    // Based on streamLength, since payloadLength may cover only a part.
    const qint64 bound = qMin<qint64>(maxDecodedLength, qMax<qint64>(block->streamLength, 1) * maxSnappyRatio);
    if (*decoded > quint64(bound))
        return fail(block, E2BlockStatus::TooLarge, qint64(qMin<quint64>(*decoded, quint64(std::numeric_limits<qint64>::max()))));
    // A blob must decode to exactly what its head says, a record block at least to its own prefix.
    if (block->type == blobBlock ? *decoded != block->decodedLength : *decoded < size_t(recordBlockPrefix))
        return fail(block, E2BlockStatus::LengthMismatch, qint64(*decoded));
    return E2BlockStatus::Ok;
}

E2BlockStatus checkedRecordPrefix(E2Block* block, size_t decoded)
{
    // The first word, under lengthMask, counts the bytes after the prefix. Only the prefix needs
    // to be decoded, so this serves a partial expansion too.
    if (block->type == recordBlock && (u32At(block->bytes) & lengthMask) != quint32(decoded - recordBlockPrefix))
        return fail(block, E2BlockStatus::LengthMismatch, qint64(decoded));
    return E2BlockStatus::Ok;
}

// Gives the block's own bytes, which have room for the whole expansion, as the
// one buffer to expand into, and counts the bytes the expansion says it wrote
// there, a cut stream's too.
class PrefixSink : public snappy::Sink
{
public:
    PrefixSink(char* bytes, size_t room) : bytes(bytes), room(room) {}
    void Append(const char* data, size_t n) override
    {
        n = std::min(n, room - made);
        // Data written in place is only counted; data from elsewhere is copied in.
        if (data != bytes + made)
            std::memcpy(bytes + made, data, n);
        made += n;
    }
    char* GetAppendBuffer(size_t length, char* scratch) override
    {
        return length <= room - made ? bytes + made : scratch;
    }
    char* GetAppendBufferVariable(size_t minSize, size_t, char* scratch, size_t, size_t* allocated) override
    {
        // All the room left is offered. As it is the whole decoded length at first, Snappy can
        // write straight into the block.
        if (minSize > room - made)
            return *allocated = 0, scratch;
        *allocated = room - made;
        return bytes + made;
    }
    size_t made = 0;

private:
    char* bytes;
    size_t room;
};

// Whether the first records records of a record block's first length decoded
// bytes are all there; the first passed of them counted into the block's pass.
bool holdsRecords(E2Block* block, qint64 length, qint64 records, qint64 passed)
{
    const char* bytes = block->bytes;
    qint64 at = recordBlockPrefix;
    if (length < at)
        return false;
    quint32 flags = 0;
    // flags joins the words of the records walked so far, so passRefers tells whether any of them
    // refers to a blob.
    const auto markPass = [&] {
        block->passEnd = at;
        block->passRefers = (flags & refersToBlob) != 0;
    };
    for (qint64 i = 0; i < records; ++i)
    {
        // With 2 of 3 records passed, the mark falls at i = 2, right behind the second record.
        if (i == passed)
            markPass();
        // Prefix and record must both lie within length; beyond it the buffer may hold an earlier
        // block's bytes.
        if (length - at < recordPrefix)
            return false;
        const quint32 word = u32At(bytes + at);
        const qint64 size = word & lengthMask;
        if (size > length - at - recordPrefix)
            return false;
        flags |= word;
        at += recordPrefix + size;
    }
    // i never reaches records in the loop, so a pass of all of them, or of none when records is 0,
    // is marked here.
    if (passed == records)
        markPass();
    return true;
}
} // namespace

E2BlockStatus expandE2Block(E2Block* block)
{
    if (!block->expand)
        return block->status;
    // Cleared first, so that a second call returns the outcome instead of expanding again.
    block->expand = false;
    block->partial = false;
    block->passRecords = 0;
    size_t decoded = 0;
    if (checkedDecodedLength(block, &decoded) != E2BlockStatus::Ok)
        return block->status;
    if (!reserve(&block->bytes, &block->capacity, qint64(decoded)))
        return fail(block, E2BlockStatus::NoMemory, qint64(decoded));
    // RawUncompress is given no output size; it relies on the room reserved for the length that
    // the same stream announces.
    if (!snappy::RawUncompress(block->payload, size_t(block->payloadLength), block->bytes))
        return fail(block, E2BlockStatus::Corrupt);
    block->length = qint64(decoded);
    return checkedRecordPrefix(block, decoded);
}

// Expands at least the first records records, counting passed of them into the pass. Blocks that
// are not record blocks, or whose stream is already read whole, go to expandE2Block.
E2BlockStatus expandE2RecordsPrefix(E2Block* block, qint64 records, QIODevice& device, qint64 passed)
{
    block->passRecords = 0;
    // readE2Block may have read none of the stream yet, and the length check below needs its first
    // bytes.
    if (block->expand && readStream(device, block, qMin<qint64>(block->streamLength, 4096)) != E2BlockStatus::Ok)
        return block->status;
    if (!block->expand || block->type != recordBlock || block->payloadLength == block->streamLength)
        return expandE2Block(block);
    size_t decoded = 0;
    if (checkedDecodedLength(block, &decoded) != E2BlockStatus::Ok)
        return block->status;
    // Room for the whole block, so that a later full expansion uses the same buffer.
    if (!reserve(&block->bytes, &block->capacity, qint64(decoded)))
        return fail(block, E2BlockStatus::NoMemory, qint64(decoded));
    // A first part tells the block's record count; the next is the records'
    // share of the stream with room, and each after it four times larger.
    const qint64 stream = block->streamLength;
    qint64 part = block->payloadLength;
    for (;;)
    {
        if (readStream(device, block, qMin(part, stream)) != E2BlockStatus::Ok)
            return block->status;
        // The whole stream is read: an ordinary expansion also reports a corrupt stream, which a
        // part could not tell from a cut one.
        if (part >= stream)
            return expandE2Block(block);
        // A part of the stream ends inside it: the expansion fails there, after
        // handing on what it wrote.
        snappy::ByteArraySource source(block->payload, size_t(part));
        // Each round has a new sink, as every part is expanded again from the stream's start.
        PrefixSink sink(block->bytes, decoded);
        snappy::Uncompress(&source, &sink);
        const qint64 length = qint64(sink.made);
        if (holdsRecords(block, length, records, qBound<qint64>(0, passed, records)))
        {
            block->length = length;
            // expand stays true, which lets wholeBlock run expandE2Block later.
            block->partial = true;
            block->passRecords = qBound<qint64>(0, passed, records);
            return checkedRecordPrefix(block, decoded);
        }
        // The word at 4 is the record count. If it is not decoded yet, or not above records, the
        // whole stream is taken next.
        const qint64 count = length >= recordBlockPrefix ? u32At(block->bytes + 4) : 0;
        const qint64 share = count > records ? qint64(double(stream) * double(records + 1) / double(count)) : stream;
        // For a stream of 1000000 bytes, 1000 records in the block and 99 wanted, share is 100000;
        // after a part of 4096 the next is 116596, the larger of 16384 and 100000 + 12500 + 4096.
        part = qMax(part * 4, share + share / 8 + 4096);
    }
}

QString e2BlockFailureMessage(const E2Block& block, const QString& path, qint64 record)
{
    const QString where = QStringLiteral("File '%1' is damaged before record %2: the block at byte %3")
                              .arg(path, QString::number(record), QString::number(block.offset));
    // Two hex digits: 7 becomes 0x07.
    const QString byte = QStringLiteral("0x%1").arg(uint(block.found), 2, 16, QLatin1Char('0'));
    switch (block.status)
    {
    case E2BlockStatus::Ok:
    case E2BlockStatus::End:
        break;
    case E2BlockStatus::UnknownType:
        return QStringLiteral("%1 has type %2, which the e2 layout is not known to hold").arg(where, byte);
    case E2BlockStatus::UnknownCodec:
        return QStringLiteral("%1 has codec byte %2 (at byte %3), which the e2 layout is not known to hold")
            .arg(where, byte, QString::number(block.foundAt));
    case E2BlockStatus::PastIndex:
        return QStringLiteral("%1 runs to byte %2, past the index").arg(where, QString::number(block.size));
    case E2BlockStatus::Unreadable:
        // Does not use where, since a failed read does not show that the file is damaged.
        return QStringLiteral("Cannot read file '%1' at byte %2").arg(path, QString::number(block.offset));
    case E2BlockStatus::TooLarge:
        return QStringLiteral("%1 announces %2 decoded bytes, more than its %3 stored bytes can hold")
            .arg(where, QString::number(block.size), QString::number(block.storedLength));
    case E2BlockStatus::NoMemory:
        return QStringLiteral("Not enough memory for a block of %1 bytes of file '%2'").arg(QString::number(block.size), path);
    case E2BlockStatus::Corrupt:
        return QStringLiteral("%1 holds a Snappy stream that does not decode").arg(where);
    case E2BlockStatus::LengthMismatch:
        return QStringLiteral("%1 decodes to %2 bytes, which its own length fields do not give")
            .arg(where, QString::number(block.size));
    }
    return QString();
}

// By default the block is returned as it is; DirectE2BlockSource completes one expanded in part.
const E2Block* E2BlockSource::wholeBlock(const E2Block* block)
{
    return block;
}

DirectE2BlockSource::DirectE2BlockSource(QIODevice* device, qint64 firstBlockAt, qint64 end, qint64 firstRecords, qint64 firstPassed)
    : device(device), at(firstBlockAt), end(end), firstRecords(firstRecords), firstPassed(firstPassed)
{
}

// Must be called before the next nextBlock, which reuses the block. held->bytes keeps its address,
// since the buffer already has room for everything.
const E2Block* DirectE2BlockSource::wholeBlock(const E2Block* held)
{
    // The device is where the part of the stream read ends.
    if (held == &block && block.partial && readStream(*device, &block, block.streamLength) == E2BlockStatus::Ok)
        expandE2Block(&block);
    // A failure shows only in the block's status, which the caller must look at again.
    return held;
}

const E2Block* DirectE2BlockSource::nextBlock()
{
    // End and failures last: the device is not touched again.
    if (block.status != E2BlockStatus::Ok)
        return &block;
    // After a block read in part, the device is moved to the next one.
    if (block.payloadLength < block.streamLength && !device->seek(at))
    {
        block.status = E2BlockStatus::Unreadable;
        // readE2Block is not reached here, so the offset the message names is set by hand.
        block.offset = at;
        return &block;
    }
    // While the first record block is awaited, none of a record stream is read here;
    // expandE2RecordsPrefix fetches what it needs.
    if (readE2Block(*device, at, end, &block, firstRecords >= 0 ? 0 : -1) == E2BlockStatus::Ok)
    {
        // Comes from the head alone, so it is right even for a block read in part.
        at = nextE2BlockAt(block);
        if (firstRecords >= 0 && block.type == recordBlock)
        {
            expandE2RecordsPrefix(&block, firstRecords, *device, firstPassed);
            // Only the first record block is cut short; later ones are read whole.
            firstRecords = -1;
        }
        else
            expandE2Block(&block);
    }
    return &block;
}
