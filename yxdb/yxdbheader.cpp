#include "yxdbheader.h"

#include "host/xmlnode.h"
#include "yxdbformat.h"

#include <QIODevice>
#include <QtEndian>
#include <cstdlib>
#include <cstring>

using namespace YxdbFormat;

namespace
{
template <typename T> T littleEndianAt(const char* bytes, int offset)
{
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return qFromLittleEndian(v);
}

// The metadata text, with a zero unit added so that the parser finds its end.
bool readMetadata(QIODevice& device, const QString& path, qint32 units, XMLNode* root, QString* message)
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
    char* text = static_cast<char*>(std::malloc(size_t(bytes) + 2));
    if (!text)
        return *message = QStringLiteral("Not enough memory for the metadata of file '%1'").arg(path), true;
    if (device.read(text, bytes) != bytes)
    {
        std::free(text);
        return *message = shortMessage, true;
    }
    text[bytes] = 0;
    text[bytes + 1] = 0;
    *root = XMLNode::parseString(reinterpret_cast<const ushort*>(text), nullptr, nullptr);
    std::free(text);
    return false;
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

    XMLNode root;
    if (readMetadata(device, path, description->header.metadataUnits, &root, message))
        return true;
    const QString recordInfo = QStringLiteral("RecordInfo");
    if (root.getName() != recordInfo)
        root = root.getChildNode(recordInfo, nullptr);
    if (root.isEmpty())
        return *message = QStringLiteral("Could not parse metaInfos of file '%1'").arg(path), true;

    const QString nameAttribute = QStringLiteral("name");
    const QString typeAttribute = QStringLiteral("type");
    const QString sizeAttribute = QStringLiteral("size");
    const QString scaleAttribute = QStringLiteral("scale");
    const int count32 = root.nChildNode();
    description->columns.clear();
    description->columns.reserve(count32);
    for (int i = 0; i < count32; ++i)
    {
        const XMLNode child = root.getChildNode(i);
        description->columns.append({xmltoa(child.getAttribute(nameAttribute, nullptr)),
                                     xmltoa(child.getAttribute(typeAttribute, nullptr)),
                                     xmltoa(child.getAttribute(sizeAttribute, nullptr)),
                                     xmltoa(child.getAttribute(scaleAttribute, nullptr))});
    }
    return false;
}
