/*
 * Recognizes e2 files and reads what must be known before their first block: header, index and
 * columns. readE2Description works from both ends of the file, as the metadata length in the
 * header bounds the room for the index, and the counts in the last bytes tell where the index
 * begins. The metadata is loaded and parsed only after the index has been checked. Functions that
 * take a message return true on failure, through fail. On success the device is left at the first
 * block, ready for sequential reading.
 */
#include "e2file.h"

#include "e2layout.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <utility>

using namespace E2Layout;

namespace
{
// Copies the bytes out first, because numbers in the header and index need not be aligned for T.
template <typename T> T littleEndianAt(const char* bytes)
{
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return qFromLittleEndian(v);
}

// Pads to two digits, so 10 is shown as 0x0a.
QString hexByte(quint8 byte)
{
    return QStringLiteral("0x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
}

// Returns true, the failure value here, so that a check can set the message and leave in one
// statement.
bool fail(QString* message, const QString& text)
{
    *message = text;
    return true;
}

// True on success, unlike the functions that take a message. A short read counts as a failure, so
// callers never go on with a partly filled buffer.
bool readAt(QIODevice& device, qint64 at, char* bytes, qint64 size)
{
    return device.seek(at) && device.read(bytes, size) == size;
}

// The byte the header must hold at offset i.
quint8 expectedHeaderByte(int i)
{
    // The constant part is four runs in a row: the signature, spaces, constantBytes, then zeros.
    if (i < signatureSize)
        return quint8(signature[i]);
    if (i < spacesEnd)
        return ' ';
    if (i < spacesEnd + int(sizeof constantBytes))
        return constantBytes[i - spacesEnd];
    return 0;
}

// Walks the children of RecordInfo and appends one column per Field, in document order. An element
// of another name, or a type without a known field type, fails the whole file, since a column left
// out would shift the values of those after it.
bool parseColumns(const QByteArray& metadata, const QString& path, QVector<E2Column>* columns, QString* message)
{
    const QString unparsed = QStringLiteral("Could not parse metaInfos of file '%1'").arg(path);
    QXmlStreamReader xml(metadata);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("RecordInfo"))
        return fail(message, unparsed);
    while (xml.readNextStartElement())
    {
        if (xml.name() != QLatin1String("Field"))
            return fail(message, unparsed);
        const QXmlStreamAttributes attributes = xml.attributes();
        E2Column column;
        column.name = attributes.value(QLatin1String("name")).toString();
        column.type = attributes.value(QLatin1String("type")).toString();
        column.size = attributes.value(QLatin1String("size")).toString();
        column.scale = attributes.value(QLatin1String("scale")).toString();
        column.fieldType = YxdbFieldType(fieldTypeFromName(column.type));
        if (column.fieldType == YxdbFieldType::UnrecognizedType)
            return fail(message, QStringLiteral("File '%1': column '%2' has type '%3', which the e2 layout is not known to hold")
                                     .arg(path, column.name, column.type));
        if (column.fieldType == YxdbFieldType::FixedDecimal)
        {
            // An absent scale attribute gives an empty string, which toInt rejects, so ok covers a
            // missing scale as well as a malformed one.
            bool ok = false;
            column.decimalScale = column.scale.toInt(&ok);
            if (!ok || column.decimalScale < 0 || column.decimalScale > decimalScaleMask)
                return fail(message, QStringLiteral("File '%1': FixedDecimal column '%2' has no scale of 0 to 127 ('%3')")
                                         .arg(path, column.name, column.scale));
        }
        columns->append(column);
        // Moves to the end of this Field. Without it the next readNextStartElement would meet that
        // end tag, return false and stop the loop after the first column.
        xml.skipCurrentElement();
    }
    // The loop above ends on an XML error just as it does at the end of RecordInfo; only this
    // check tells them apart.
    if (xml.hasError())
        return fail(message, unparsed);
    // Nothing but white space may follow the document element.
    while (!xml.atEnd())
    {
        xml.readNext();
        if (xml.hasError() || xml.isStartElement() || (xml.isCharacters() && !xml.isWhitespace()))
            return fail(message, unparsed);
    }
    return false;
}
} // namespace

bool hasE2Signature(const char* bytes, qint64 size)
{
    return size >= signatureSize && std::memcmp(bytes, signature, signatureSize) == 0;
}

// peek leaves the bytes for whoever reads next. A short or failed peek gives a size below
// signatureSize, which is rejected before any byte is compared.
bool deviceHasE2Signature(QIODevice& device)
{
    char bytes[signatureSize];
    return hasE2Signature(bytes, device.peek(bytes, signatureSize));
}

// Fills d as the checks pass, so after a failure it may hold only some of its fields.
bool readE2Description(QIODevice& device, const QString& path, E2Description* d, QString* message)
{
    *d = E2Description();
    if (device.isSequential())
        return fail(message, QStringLiteral("File '%1': an e2 file is read from its end first, which this input cannot do").arg(path));
    const qint64 size = device.size();
    d->fileSize = size;
    char header[headerSize];
    if (size < smallestFile || !readAt(device, 0, header, headerSize))
        return fail(message, QStringLiteral("File '%1' is truncated: %2 bytes cannot hold an e2 header and index")
                                 .arg(path, QString::number(size)));
    for (int i = 0; i < constantEnd; ++i)
        if (quint8(header[i]) != expectedHeaderByte(i))
            return fail(message, QStringLiteral("File '%1': header byte %2 is %3, not the e2 layout's %4")
                                     .arg(path, QString::number(i), hexByte(quint8(header[i])), hexByte(expectedHeaderByte(i))));

    const quint32 metadataLength = littleEndianAt<quint32>(header + metadataLengthAt);
    // Widened before the addition, so that a length near 4 GiB cannot wrap to a small offset.
    const qint64 blocksAt = metadataAt + qint64(metadataLength);
    if (blocksAt > size - indexPrefix - indexTail)
        return fail(message, QStringLiteral("File '%1': its metadata of %2 bytes runs past the index at its end")
                                 .arg(path, QString::number(metadataLength)));
    d->firstBlockAt = blocksAt;

    char tail[indexTail];
    if (!readAt(device, size - indexTail, tail, indexTail))
        return fail(message, QStringLiteral("Cannot read the index of file '%1'").arg(path));
    // Checked before the counts beside it are used: in a file cut short, these bytes would be
    // something other than an index tail.
    if (std::memcmp(tail + indexTail - 4, indexEnd, 4) != 0)
        return fail(message, QStringLiteral("File '%1' is damaged: it does not end with the index mark \"YXE2\" (byte %2 is %3)")
                                 .arg(path, QString::number(size - 4), hexByte(quint8(tail[indexTail - 4]))));
    const quint64 entries = littleEndianAt<quint64>(tail);
    const quint64 count = littleEndianAt<quint64>(tail + 8);
    // Not negative, because blocksAt was checked against the same sizes above. The limits on
    // entries divide rather than multiply, so a huge count cannot wrap and pass.
    const quint64 room = quint64(size - blocksAt - indexPrefix - indexTail);
    // An index past what one buffer holds is no index of a file this reader can read.
    if (entries > room / indexEntrySize || entries > quint64(0x7FFFFFF0 - indexPrefix) / indexEntrySize)
        return fail(message, QStringLiteral("File '%1' is damaged: its index of %2 entries does not fit in the file")
                                 .arg(path, QString::number(entries)));
    // The count is stored unsigned but kept as qint64, where a larger one would turn negative.
    if (count > quint64(std::numeric_limits<qint64>::max()))
        return fail(message, QStringLiteral("File '%1' is damaged: its index gives %2 records").arg(path, QString::number(count)));
    // Counted back from the end of the file, since the index has no fixed length: the tail, the
    // entries, then the prefix.
    d->indexAt = size - indexTail - qint64(entries) * indexEntrySize - indexPrefix;
    d->recordCount = qint64(count);

    QByteArray index(int(indexPrefix + entries * indexEntrySize), Qt::Uninitialized);
    if (!readAt(device, d->indexAt, index.data(), index.size()))
        return fail(message, QStringLiteral("Cannot read the index of file '%1'").arg(path));
    // The position was computed from the tail's entry count, so this byte also tests that count: a
    // wrong one would usually land elsewhere.
    if (index.at(0) != char(indexBlock))
        return fail(message, QStringLiteral("File '%1' is damaged: the index at byte %2 opens with %3, not 0x00")
                                 .arg(path, QString::number(d->indexAt), hexByte(quint8(index.at(0)))));
    // Follows the type byte in the prefix. It can be checked only now that indexAt, its upper
    // limit, is known.
    d->spatialIndexAt = littleEndianAt<qint64>(index.constData() + 1);
    if (d->spatialIndexAt != noSpatialIndex && (d->spatialIndexAt < blocksAt || d->spatialIndexAt >= d->indexAt))
        return fail(message, QStringLiteral("File '%1' is damaged: its index names a spatial index at byte %2, outside its blocks")
                                 .arg(path, QString::number(d->spatialIndexAt)));
    qint64 sum = 0;
    // The lowest offset the next entry may give. After a record block at 1000 that is 1000 +
    // recordHead + 1. Gaps are allowed, as blocks of other types may lie between record blocks.
    qint64 after = blocksAt;
    for (quint64 i = 0; i < entries; ++i)
    {
        const char* entry = index.constData() + indexPrefix + i * indexEntrySize;
        const quint64 offset = littleEndianAt<quint64>(entry);
        // Read as unsigned and then widened, so counts from 2^31 up stay positive. With fewer than
        // 2^31 entries, sum cannot overflow either.
        const qint64 records = littleEndianAt<quint32>(entry + 8);
        // The smallest record block, its decoded prefix stored, fits before the index.
        if (offset < quint64(after) || offset + recordHead + 1 > quint64(d->indexAt))
            return fail(message, QStringLiteral("File '%1' is damaged: its index lists record block %2 at byte %3, "
                                                "which is not a block in file order before the index at byte %4")
                                     .arg(path, QString::number(i + 1), QString::number(offset), QString::number(d->indexAt)));
        d->blocks.append({qint64(offset), records});
        sum += records;
        after = qint64(offset) + recordHead + 1;
    }
    // The tail's total and the counts per block must agree, because recordCount is reported before
    // any block is read. An index without entries passes only with a total of 0.
    if (sum != d->recordCount)
        return fail(message, QStringLiteral("File '%1' is damaged: its index gives %2 records, its blocks %3")
                                 .arg(path, QString::number(d->recordCount), QString::number(sum)));

    if (metadataLength > 0x7FFFFFF0u)
        return fail(message, QStringLiteral("Metadata of file '%1' is too large (%2 bytes)").arg(path, QString::number(metadataLength)));
    d->metadata.resize(int(metadataLength));
    if (!readAt(device, metadataAt, d->metadata.data(), metadataLength))
        return fail(message, QStringLiteral("Cannot read metadata of file '%1'").arg(path));
    // Strict decoding: the metadata text is UTF-8 throughout.
    d->metadataText = QString::fromUtf8(d->metadata);
    // fromUtf8 puts U+FFFD in place of invalid bytes instead of failing, so the text is encoded
    // again and compared. A lone 0xFF would come back as EF BF BD and differ.
    if (d->metadataText.toUtf8() != d->metadata)
        return fail(message, QStringLiteral("File '%1': its metadata is not UTF-8").arg(path));
    if (parseColumns(d->metadata, path, &d->columns, message))
        return true;

    d->description.header.recordCount = d->recordCount;
    d->description.header.compressed = true;
    d->description.header.metadataUnits = qint32(qMin<qint64>(d->metadataText.size(), 0x7FFFFFFF));
    for (const E2Column& column : std::as_const(d->columns))
        d->description.columns.append({column.name, column.type, column.size, column.scale});
    // The reads above left the device inside the metadata's end or elsewhere, while block reading
    // starts from the current position, so this seek has to come last.
    if (!device.seek(blocksAt))
        return fail(message, QStringLiteral("Cannot read file '%1'").arg(path));
    return false;
}
