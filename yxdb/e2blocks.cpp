#include "e2blocks.h"

#include "e2layout.h"

#include <QIODevice>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <snappy.h>

using namespace E2Layout;

namespace
{
E2BlockStatus fail(E2Block* block, E2BlockStatus status, qint64 size = 0)
{
    block->status = status;
    block->size = size;
    return status;
}

E2BlockStatus failAt(E2Block* block, E2BlockStatus status, quint8 found, qint64 foundAt)
{
    block->found = found;
    block->foundAt = foundAt;
    return fail(block, status);
}

// Room for needed bytes; old contents are not kept. A quarter more is taken where
// it fits, so that blocks of about one size share one buffer.
bool reserve(char** buffer, qint64* capacity, qint64 needed)
{
    if (needed <= *capacity)
        return true;
    std::free(*buffer);
    const qint64 roomy = needed + needed / 4;
    qint64 allocated = roomy <= maxDecodedLength ? roomy : needed;
    *buffer = static_cast<char*>(std::malloc(size_t(qMax<qint64>(allocated, 1))));
    if (!*buffer && allocated > needed)
    {
        allocated = needed;
        *buffer = static_cast<char*>(std::malloc(size_t(qMax<qint64>(allocated, 1))));
    }
    *capacity = *buffer ? allocated : 0;
    return *buffer != nullptr;
}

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

const E2BlockImages* E2BlockSource::imagesFrom(qint64)
{
    return nullptr;
}

qint64 nextE2BlockAt(const E2Block& block)
{
    return block.offset + headOf(block.type) - 1 + qint64(block.storedLength);
}

E2BlockStatus readE2Block(QIODevice& device, qint64 offset, qint64 end, E2Block* block)
{
    block->offset = offset;
    block->status = E2BlockStatus::Ok;
    block->expand = false;
    block->length = 0;
    block->payloadLength = 0;
    block->storedLength = 0;
    block->decodedLength = 0;
    if (offset >= end)
        return fail(block, E2BlockStatus::End);
    char head[blobHead];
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
    if (headSize != recordHead)
        block->decodedLength = u32At(head + decodedLengthAt);
    const quint8 codec = quint8(head[headSize - 1]);
    if (codec != snappyCodec)
        return failAt(block, E2BlockStatus::UnknownCodec, codec, offset + headSize - 1);
    const qint64 stream = qint64(block->storedLength) - 1;
    if (stream < 0 || offset + headSize + stream > end)
        return fail(block, E2BlockStatus::PastIndex, offset + headSize + stream);
    if (block->type == spatialBlock || block->type == spatialIndexBlock)
        return device.seek(device.pos() + stream) ? E2BlockStatus::Ok : fail(block, E2BlockStatus::Unreadable);
    if (!reserve(&block->payload, &block->payloadCapacity, stream))
        return fail(block, E2BlockStatus::NoMemory, stream);
    if (device.read(block->payload, stream) != stream)
        return fail(block, E2BlockStatus::Unreadable);
    block->payloadLength = stream;
    block->expand = true;
    return E2BlockStatus::Ok;
}

E2BlockStatus expandE2Block(E2Block* block)
{
    if (!block->expand)
        return block->status;
    block->expand = false;
    size_t decoded = 0;
    if (!snappy::GetUncompressedLength(block->payload, size_t(block->payloadLength), &decoded))
        return fail(block, E2BlockStatus::Corrupt);
    const qint64 bound = qMin<qint64>(maxDecodedLength, qMax<qint64>(block->payloadLength, 1) * maxSnappyRatio);
    if (decoded > quint64(bound))
        return fail(block, E2BlockStatus::TooLarge, qint64(qMin<quint64>(decoded, quint64(std::numeric_limits<qint64>::max()))));
    if (block->type == blobBlock ? decoded != block->decodedLength : decoded < size_t(recordBlockPrefix))
        return fail(block, E2BlockStatus::LengthMismatch, qint64(decoded));
    if (!reserve(&block->bytes, &block->capacity, qint64(decoded)))
        return fail(block, E2BlockStatus::NoMemory, qint64(decoded));
    if (!snappy::RawUncompress(block->payload, size_t(block->payloadLength), block->bytes))
        return fail(block, E2BlockStatus::Corrupt);
    block->length = qint64(decoded);
    if (block->type == recordBlock && (u32At(block->bytes) & lengthMask) != quint32(decoded - recordBlockPrefix))
        return fail(block, E2BlockStatus::LengthMismatch, qint64(decoded));
    return E2BlockStatus::Ok;
}

QString e2BlockFailureMessage(const E2Block& block, const QString& path, qint64 record)
{
    const QString where = QStringLiteral("File '%1' is damaged before record %2: the block at byte %3")
                              .arg(path, QString::number(record), QString::number(block.offset));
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

DirectE2BlockSource::DirectE2BlockSource(QIODevice* device, qint64 firstBlockAt, qint64 end)
    : device(device), at(firstBlockAt), end(end)
{
}

const E2Block* DirectE2BlockSource::nextBlock()
{
    if (block.status != E2BlockStatus::Ok)
        return &block;
    if (readE2Block(*device, at, end, &block) == E2BlockStatus::Ok)
    {
        at = nextE2BlockAt(block);
        expandE2Block(&block);
    }
    return &block;
}
