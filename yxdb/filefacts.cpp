/*
 * Collects the header, metadata and block totals of a .yxdb file by walking its block framing.
 * readYxdbFacts picks the layout by signature, lets that layout's reader accept the header and
 * metadata, parses the accepted text again for the facts and then walks the blocks. The classic
 * walk starts where the description reader left the device, so nothing may move it in between,
 * while the e2 walk seeks to each block itself. The readers return true on failure, when the facts
 * may be partly filled.
 */
#include "filefacts.h"

#include "e2file.h"
#include "e2layout.h"
#include "lzfdecompress.h"
#include "recordlayout.h"
#include "yxdbformat.h"
#include "yxdbheader.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Copies the bytes because they may lie at an address not aligned for a quint32. The bytes 01 02
// 00 00 give 513 on a host of either byte order.
quint32 le32At(const char* bytes)
{
    quint32 v;
    std::memcpy(&v, bytes, sizeof v);
    return qFromLittleEndian(v);
}

// The text of the element the reader is at, its children's included; the reader ends at its end.
QString elementText(QXmlStreamReader& reader)
{
    QString text;
    // Depth starts at 1 for the element already open. With a child b inside a, it runs 1, 2, 1, 0
    // and the text of both is joined; atEnd also stops the loop on an XML error.
    for (int depth = 1; depth > 0 && !reader.atEnd();)
    {
        switch (reader.readNext())
        {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        default:
            break;
        }
    }
    return text.trimmed();
}

void readFields(QXmlStreamReader& reader, QVector<YxdbColumnFacts>* columns)
{
    while (reader.readNextStartElement())
    {
        const QXmlStreamAttributes a = reader.attributes();
        // The values are matched to the members of YxdbColumnFacts by position. All six are
        // QStrings, so a changed order would still compile and mix up the columns' facts.
        columns->append({a.value(QLatin1String("name")).toString(), a.value(QLatin1String("type")).toString(),
                         a.value(QLatin1String("size")).toString(), a.value(QLatin1String("scale")).toString(),
                         a.value(QLatin1String("source")).toString(), a.value(QLatin1String("description")).toString()});
        // Moves to the end of this field, so that the next readNextStartElement finds its sibling
        // and not a child.
        reader.skipCurrentElement();
    }
}

// The columns and the other elements of metadata that the layout's own reading has accepted.
void readMetadataFacts(const QString& text, YxdbFacts* facts)
{
    QXmlStreamReader reader(text);
    if (!reader.readNextStartElement())
        return;
    // RecordInfo may be the root itself, which leaves no other elements to list, or a child of the
    // root.
    const QLatin1String recordInfo("RecordInfo");
    if (reader.name() == recordInfo)
    {
        readFields(reader, &facts->columns);
        return;
    }
    bool found = false;
    while (reader.readNextStartElement())
    {
        // Only the first RecordInfo gives columns; a second one is listed among the other
        // elements, so its fields are not added to the first's.
        if (!found && reader.name() == recordInfo)
        {
            found = true;
            readFields(reader, &facts->columns);
            continue;
        }
        YxdbMetadataElement element;
        element.name = reader.name().toString();
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            element.attributes << attribute.qualifiedName().toString() + QLatin1Char('=') + attribute.value().toString();
        // Must come after the name and attributes are taken, as it moves the reader to the
        // element's end.
        element.text = elementText(reader);
        facts->otherElements.append(element);
    }
}

bool damaged(QString* message, const QString& path, qint64 at, const QString& what)
{
    *message = QStringLiteral("File '%1' is damaged at byte %2: %3").arg(path, QString::number(at), what);
    // The constant true lets a caller report the damage and fail in one return statement.
    return true;
}

// The bytes of the record stream that frame records of a layout with a variable
// part, fed block by block: a fixed part and length word, then as many bytes as
// the word says.
class VariableFraming
{
public:
    VariableFraming(qint64 fixedSize, qint64 records) : head(fixedSize + YxdbFormat::variableLengthSize), left(records) {}

    // Frames what bytes hold; false when a length is refused.
    bool feed(const char* bytes, qint64 length)
    {
        while (length > 0 && left > 0)
        {
            // Inside a variable part, which may run over several blocks: with 10 bytes to pass and
            // 4 in this piece, skip falls to 6 and the next feed goes on from there.
            if (skip > 0)
            {
                const qint64 step = qMin(skip, length);
                skip -= step;
                bytes += step;
                length -= step;
                if (skip == 0 && inHead == head)
                    endRecord();
                continue;
            }
            // The fixed part and its length word: the word's bytes that this piece holds are kept.
            const qint64 step = qMin(head - inHead, length);
            const qint64 wordAt = head - YxdbFormat::variableLengthSize;
            // The length word may be split between blocks. With head 14, wordAt 10, inHead 8 and a
            // piece of 4 bytes, from is 10 and to is 12, so the piece's last two bytes become the
            // word's first two.
            const qint64 from = qMax(inHead, wordAt);
            const qint64 to = inHead + step;
            if (to > from)
                std::memcpy(word + (from - wordAt), bytes + (from - inHead), size_t(to - from));
            inHead += step;
            bytes += step;
            length -= step;
            if (inHead < head)
                continue;
            const qint32 variable = qint32(le32At(word));
            // The check must come before skip is set. A negative skip would leave the head
            // complete and the loop passing no bytes, so it would never end.
            if (!YxdbFormat::variableLengthAccepted(head, variable))
                return false;
            skip = variable;
            // An empty variable part ends its record here, since the branch above runs only while
            // bytes remain to be skipped.
            if (skip == 0)
                endRecord();
        }
        return true;
    }
    bool done() const { return left == 0; }
    qint64 recordsLeft() const { return left; }

private:
    void endRecord()
    {
        inHead = 0;
        --left;
    }

    const qint64 head;
    qint64 left;
    // Bytes of the current head seen so far, kept between feeds; it stays equal to head while the
    // variable part is passed.
    qint64 inHead = 0;
    qint64 skip = 0;
    char word[YxdbFormat::variableLengthSize] = {};
};

// The blocks that the records need, framed by their length words: a fixed
// layout's lengths counted (an LZF block's from its control bytes), a variable
// one's expanded and its records framed.
bool readClassicBlocks(QIODevice& device, const QString& path, const YxdbDescription& description,
                       YxdbBlockFacts* blocks, QString* message)
{
    RecordLayout layout;
    if (buildRecordLayout(description.columns, path, &layout, message))
        return true;
    const qint64 records = description.header.recordCount;
    const bool compressed = description.header.compressed;
    const bool variable = layout.hasVarPart;
    // Dividing first keeps the product below from overflowing: a fixed size of 100 allows at most
    // 92233720368547758 records.
    if (!variable && layout.fixedSize > 0 && records > std::numeric_limits<qint64>::max() / layout.fixedSize)
        return damaged(message, path, 0, QStringLiteral("its %1 records cannot fit in a file").arg(QString::number(records)));
    const qint64 needed = variable ? 0 : records * qint64(layout.fixedSize);
    VariableFraming framing(layout.fixedSize, variable ? records : 0);
    const qint64 size = device.size();
    std::vector<char> payload;
    std::vector<char> expanded;
    qint64 at = device.pos();
    // A fixed layout stops once enough bytes are counted, a variable one once its last record is
    // framed. No block is read for zero records, and blocks after the last needed one are not
    // counted.
    while (variable ? !framing.done() : blocks->expandedBytes < needed)
    {
        char word[YxdbFormat::lengthWordSize];
        if (device.read(word, sizeof word) != qint64(sizeof word))
            return damaged(message, path, at,
                           at >= size ? QStringLiteral("its blocks end before its %1 records").arg(QString::number(records))
                                      : QStringLiteral("a block's length word is cut short"));
        const quint32 length = le32At(word);
        // The flag bit has a meaning only in a compressed file; otherwise the whole word is the
        // length and the block counts as stored.
        const bool stored = !compressed || (length & YxdbFormat::storedFlag) != 0;
        const qint64 bytes = compressed ? qint64(length & ~YxdbFormat::storedFlag) : qint64(length);
        const qint64 payloadAt = at + YxdbFormat::lengthWordSize;
        // Checked before the buffer is sized, so a damaged length word cannot ask for more memory
        // than the file has bytes.
        if (bytes > size - payloadAt)
            return damaged(message, path, at,
                           QStringLiteral("the block's %1 bytes run past the end of the file").arg(QString::number(bytes)));
        ++blocks->count;
        blocks->compressedBytes += bytes;
        if (stored)
            ++blocks->stored;
        const char* stream = nullptr;
        qint64 streamLength = bytes;
        if (stored && !variable)
        {
            if (!device.seek(payloadAt + bytes))
                return damaged(message, path, at, QStringLiteral("the block cannot be passed by"));
        }
        else
        {
            // An empty vector may give a null data(), so an empty block still gets one byte of
            // room.
            payload.resize(size_t(qMax<qint64>(bytes, 1)));
            if (device.read(payload.data(), bytes) != bytes)
                return damaged(message, path, at, QStringLiteral("the block cannot be read"));
            stream = payload.data();
            if (!stored && !variable)
                streamLength = lzfExpandedLength(payload.data(), bytes);
            else if (!stored)
            {
                // Expanded once, into room that grows until the block fits.
                int made = -1;
                // Only -1, too little room, repeats the loop: a 300-byte result starting from room
                // for 100 tries 100, 200 and 400. The buffer keeps its size for later blocks, and
                // -2 leaves the loop for the check below.
                for (size_t room = qMax<size_t>(expanded.size(), size_t(YxdbFormat::initialBlockCapacity)); made == -1;
                     room *= 2)
                {
                    if (room > size_t(YxdbFormat::maxCapacity))
                        return damaged(message, path, at, QStringLiteral("the block expands beyond what a buffer holds"));
                    expanded.resize(room);
                    made = lzfDecompress(payload.data(), quint32(bytes), expanded.data(), quint32(room));
                }
                streamLength = made;
                stream = expanded.data();
            }
            if (streamLength < 0)
                return damaged(message, path, at, QStringLiteral("the block's LZF data is corrupt"));
        }
        blocks->expandedBytes += streamLength;
        // The number counts from zero: with 10 records and 7 left, three are complete and the
        // message names record 3.
        if (variable && !framing.feed(stream, streamLength))
            return damaged(message, path, at,
                           QStringLiteral("record %1 has an invalid variable part length")
                               .arg(QString::number(records - framing.recordsLeft())));
        at = payloadAt + bytes;
    }
    return false;
}

// The decoded length a raw Snappy stream begins with; -1 when it is not there.
qint64 snappyLength(const unsigned char* bytes, qint64 available)
{
    qint64 value = 0;
    for (int i = 0; i < 5 && i < available; ++i)
    {
        // Each byte gives seven bits, lowest first, and its top bit says that another follows: AC
        // 02 gives 44 + 256 = 300. Five bytes make at most 35 bits, which fit the qint64.
        value |= qint64(bytes[i] & 0x7F) << (7 * i);
        if ((bytes[i] & 0x80) == 0)
            return value;
    }
    return -1;
}

// Every block's head between the metadata and the index; the Snappy streams are not read.
bool readE2Blocks(QIODevice& device, const QString& path, const E2Description& description, YxdbBlockFacts* blocks,
                  QString* message)
{
    using namespace E2Layout;
    for (qint64 at = description.firstBlockAt; at < description.indexAt;)
    {
        unsigned char head[blobHead + 5] = {};
        if (!device.seek(at))
            return damaged(message, path, at, QStringLiteral("the block cannot be reached"));
        // The read stops at the index, so index bytes are never taken for a block's head. The last
        // block may thus give fewer bytes than the buffer holds, and got is checked again once the
        // type tells the head's size.
        const qint64 got = device.read(reinterpret_cast<char*>(head), qMin<qint64>(sizeof head, description.indexAt - at));
        if (got < recordHead)
            return damaged(message, path, at, QStringLiteral("the block's head is cut short by the index"));
        const quint8 type = head[0];
        const qint64 stored = le32At(reinterpret_cast<const char*>(head) + storedLengthAt);
        qint64 headSize = 0;
        qint64 expanded = -1;
        switch (type)
        {
        case recordBlock:
            headSize = recordHead;
            // The decoded length of a record block is read from the start of its Snappy stream,
            // within the bytes that were really read.
            expanded = snappyLength(head + recordHead, got - recordHead);
            break;
        case blobBlock:
            headSize = blobHead;
            expanded = le32At(reinterpret_cast<const char*>(head) + decodedLengthAt);
            break;
        case spatialBlock:
        case spatialIndexBlock:
            headSize = spatialHead;
            expanded = le32At(reinterpret_cast<const char*>(head) + decodedLengthAt);
            break;
        default:
            return damaged(message, path, at, QStringLiteral("a block of the unknown type %1").arg(type));
        }
        if (got < headSize)
            return damaged(message, path, at, QStringLiteral("the block's head is cut short by the index"));
        // The stored length counts one byte that headSize covers too: a head of 10 and a stored
        // length of 101 put the next block 110 bytes on, with a payload of 100. Refusing a stored
        // length below 1 keeps next past the whole head, so the walk moves forward.
        const qint64 next = at + headSize - 1 + stored;
        if (stored < 1 || next > description.indexAt || expanded < 0)
            return damaged(message, path, at, QStringLiteral("the block's framing runs past the index"));
        ++blocks->count;
        blocks->compressedBytes += stored - 1;
        blocks->expandedBytes += expanded;
        at = next;
    }
    return false;
}
} // namespace

qint64 lzfExpandedLength(const char* bytes, qint64 length)
{
    // Read as unsigned, since control bytes from 0x80 up would be negative where char is signed.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* const end = in + length;
    qint64 out = 0;
    // An empty block is corrupt, as it is for lzfDecompress.
    if (length <= 0)
        return -1;
    while (in < end)
    {
        const unsigned control = *in++;
        if (control < 32)
        {
            const qint64 run = qint64(control) + 1;
            if (run > end - in)
                return -1;
            in += run;
            out += run;
            continue;
        }
        qint64 run = control >> 5;
        if (run == 7)
        {
            if (in == end)
                return -1;
            // A run of 7 is extended by the next byte: E0 05 00 gives 7 + 5 + 2 = 14 bytes from
            // distance 1.
            run += *in++;
        }
        if (in == end)
            return -1;
        const qint64 distance = (qint64(control & 0x1F) << 8) + *in++ + 1;
        // A reference may reach back only over output already counted, so a block that starts with
        // one is corrupt.
        if (distance > out)
            return -1;
        out += run + 2;
    }
    return out;
}

bool readYxdbFacts(QIODevice& device, const QString& path, YxdbFacts* facts, QString* message)
{
    *facts = YxdbFacts();
    if (deviceHasE2Signature(device))
    {
        E2Description description;
        if (readE2Description(device, path, &description, message))
            return true;
        // Set only after the description is read, so a damaged e2 header leaves the flag false.
        facts->e2 = true;
        facts->recordCount = description.recordCount;
        facts->spatialIndex = description.spatialIndexAt >= 0 ? SpatialIndex::Present : SpatialIndex::Absent;
        readMetadataFacts(description.metadataText, facts);
        return readE2Blocks(device, path, description, &facts->blocks, message);
    }
    YxdbDescription description;
    if (readYxdbDescription(device, path, &description, message))
        return true;
    facts->recordCount = description.header.recordCount;
    readMetadataFacts(description.metadataText, facts);
    return readClassicBlocks(device, path, description, &facts->blocks, message);
}
