#include "yxdbheader.h"

#include "fieldtypes.h"
#include "yxdbformat.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace YxdbFormat;

namespace
{
// Copying through memcpy avoids an unaligned or type-punned read from the char buffer; the caller
// must ensure that offset plus the size of T stays inside it.
template <typename T> T littleEndianAt(const char* bytes, int offset)
{
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return qFromLittleEndian(v);
}

// The metadata text, up to its first zero unit.
bool readMetadata(QIODevice& device, const QString& path, qint32 units, QString* text, QString* message)
{
    const QString shortMessage = QStringLiteral("Cannot read metadata of file '%1'").arg(path);
    if (units < 0)
        return *message = shortMessage, true;
    const qint64 bytes = 2 * qint64(units);
    // The text with its added zero unit must be a representable QString length.
    if (bytes + 2 > maxCapacity)
        return *message = QStringLiteral("Metadata of file '%1' is too large (%2 units)").arg(path, QString::number(units)),
               true;
    // Fewer bytes than announced will come: fail before asking for the memory.
    if (!device.isSequential() && bytes > device.size() - headerSize)
        return *message = shortMessage, true;
    char* units16 = static_cast<char*>(std::malloc(size_t(bytes) + 2));
    if (!units16)
        return *message = QStringLiteral("Not enough memory for the metadata of file '%1'").arg(path), true;
    if (device.read(units16, bytes) != bytes)
    {
        std::free(units16);
        return *message = shortMessage, true;
    }
    units16[bytes] = 0;
    units16[bytes + 1] = 0;
    *text = QString::fromUtf16(reinterpret_cast<const char16_t*>(units16));
    std::free(units16);
    return false;
}

// The columns of the "RecordInfo" element, the document element or one of its
// children: each child element's name, type and size attributes. False when
// there is no such element or the document element is not well-formed.
bool readColumns(const QString& text, QVector<YxdbColumnDescription>* columns)
{
    const QString recordInfo = QStringLiteral("RecordInfo");
    const QString nameAttribute = QStringLiteral("name");
    const QString typeAttribute = QStringLiteral("type");
    const QString sizeAttribute = QStringLiteral("size");
    const QString scaleAttribute = QStringLiteral("scale");
    QXmlStreamReader reader(text);
    if (!reader.readNextStartElement())
        return false;
    bool found = false;
    // The elements whose children are the columns: the document element when it
    // is RecordInfo, else its first RecordInfo child.
    const auto readFields = [&]() {
        found = true;
        while (reader.readNextStartElement())
        {
            const QXmlStreamAttributes attributes = reader.attributes();
            columns->append({attributes.value(nameAttribute).toString(), attributes.value(typeAttribute).toString(),
                             attributes.value(sizeAttribute).toString(), attributes.value(scaleAttribute).toString()});
            reader.skipCurrentElement();
        }
    };
    if (reader.name() == recordInfo)
        readFields();
    else
    {
        while (reader.readNextStartElement())
        {
            if (!found && reader.name() == recordInfo)
                readFields();
            else
                reader.skipCurrentElement();
        }
    }
    // Whatever follows the document element is not ours to judge, but a
    // document element that never closed is not well-formed.
    if (reader.hasError() || !reader.isEndElement())
        return false;
    return found;
}
} // namespace

YxdbHeader parseYxdbHeader(const char* bytes)
{
    YxdbHeader header;
    header.metadataUnits = littleEndianAt<qint32>(bytes, metadataUnitsAt);
    header.recordCount = littleEndianAt<qint64>(bytes, recordCountAt);
    header.compressed = littleEndianAt<quint32>(bytes, compressionAt) != 0;
    return header;
}

bool readYxdbDescription(QIODevice& device, const QString& path, YxdbDescription* description, QString* message)
{
    char bytes[headerSize];
    if (device.read(bytes, headerSize) != headerSize)
        return *message = QStringLiteral("Cannot read header of file '%1'").arg(path), true;
    description->header = parseYxdbHeader(bytes);
    const qint64 count = description->header.recordCount;
    // A negative count would never be reached by the records delivered.
    if (count < 0)
        return *message = QStringLiteral("Invalid record count (%1) in the header of file '%2'").arg(QString::number(count), path),
               true;

    QString text;
    if (readMetadata(device, path, description->header.metadataUnits, &text, message))
        return true;
    description->columns.clear();
    if (!readColumns(text, &description->columns))
    {
        description->columns.clear();
        return *message = QStringLiteral("Could not parse metaInfos of file '%1'").arg(path), true;
    }
    description->metadataText = std::move(text);
    return false;
}

YxdbColumnMix columnMix(const QVector<YxdbColumnDescription>& columns)
{
    YxdbColumnMix mix;
    for (const YxdbColumnDescription& column : columns)
    {
        switch (YxdbFieldType(fieldTypeFromName(column.type)))
        {
        case YxdbFieldType::Blob:
        case YxdbFieldType::SpatialObj:
            ++mix.binary;
            break;
        case YxdbFieldType::V_String:
        case YxdbFieldType::V_WString:
            ++mix.variableText;
            ++mix.text;
            break;
        case YxdbFieldType::String:
        case YxdbFieldType::WString:
        case YxdbFieldType::Date:
        case YxdbFieldType::DateTime:
        case YxdbFieldType::Time:
            ++mix.text;
            break;
        default:
            ++mix.other;
            break;
        }
    }
    return mix;
}
