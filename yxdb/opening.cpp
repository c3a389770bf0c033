/*
 * Opens a YXDB file and prepares what the reading loop needs for its rows. openRecordFile reads
 * the fixed header, then the XML metadata behind it, and walks the columns once to settle offsets,
 * null flags, decoders, names and host types. The helpers before it turn a field's type and the
 * action's settings into a decoder and a kind of cell. The order is forced: the header gives the
 * metadata's length, the metadata the columns, and the columns the record's width. A true result
 * ends the run.
 */
#include "actionalteryxread.h"
#include "cells.h"
#include "decoders.h"
#include "fieldtypes.h"
#include "shapecolumns.h"

#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
const int headerSize = 512;
const qint32 initialBlockCapacity = 0x40000;
const qint32 initialRecordCapacity = 0x50000;

// The fixed part plus its 4-byte variable length must leave room for the stream's
// growth step within 32 bits, so that no capacity sum can wrap.
const qint64 maxFixedSize = 0x7FFFFFFFLL - 0x40000 - 4;

// Copied with memcpy because an offset need not be aligned for T; the stored value is
// little-endian. The caller keeps offset plus the size of T within the header.
template <typename T> T headerValue(const char* header, int offset)
{
    T v;
    std::memcpy(&v, header + offset, sizeof v);
    return qFromLittleEndian(v);
}

// Returns null only for UnrecognizedType, which openRecordFile refuses before it asks for a
// decoder.
FieldDecoder chooseDecoder(YxdbFieldType type, const ActionAlteryxRead& action)
{
    // Detection takes precedence over the chosen encoding, and an encoding other than 0 means
    // Latin-1. Both settings touch only String and V_String; dates and times are read as Latin-1
    // regardless.
    const bool utf8 = action.encoding == 0;
    const bool detect = action.detectEncoding;
    switch (type)
    {
    case YxdbFieldType::Bool:
        return decodeBool;
    case YxdbFieldType::Byte:
        return decodeByte;
    case YxdbFieldType::Int16:
        return action.int16ToKey ? decodeInt16AsKey : decodeInt16AsFloat;
    case YxdbFieldType::Int32:
        return action.int32ToKey ? decodeInt32AsKey : decodeInt32AsFloat;
    case YxdbFieldType::Int64:
        return action.int64ToKey ? decodeInt64AsKey : decodeInt64AsFloat;
    case YxdbFieldType::Float:
        return decodeFloat;
    case YxdbFieldType::Double:
        return decodeDouble;
    case YxdbFieldType::FixedDecimal:
        return decodeFixedDecimal;
    case YxdbFieldType::String:
        return detect ? decodeDetectedText : utf8 ? decodeUtf8Text : decodeLatin1Text;
    case YxdbFieldType::WString:
        return decodeWideText;
    case YxdbFieldType::Date:
    case YxdbFieldType::Time:
    case YxdbFieldType::DateTime:
        return decodeLatin1Text;
    case YxdbFieldType::V_String:
        return detect ? decodeVarDetectedText : utf8 ? decodeVarUtf8Text : decodeVarLatin1Text;
    case YxdbFieldType::V_WString:
        return decodeVarWideText;
    case YxdbFieldType::SpatialObj:
        // GeoJSON wins over doBlob. With both off the column is skipped, and openRecordFile
        // presets its cell to the missing value.
        if (action.spatialAsGeoJSON)
            return decodeShapeGeoJson;
        return action.doBlob ? decodeBlobHex : skipBlob;
    case YxdbFieldType::Blob:
        return action.doBlob ? decodeBlobHex : skipBlob;
    case YxdbFieldType::UnrecognizedType:
        break;
    }
    return nullptr;
}

bool keyType(YxdbFieldType type, const ActionAlteryxRead& action)
{
    return (type == YxdbFieldType::Int16 && action.int16ToKey) || (type == YxdbFieldType::Int32 && action.int32ToKey) ||
           (type == YxdbFieldType::Int64 && action.int64ToKey);
}

// Types whose cell is pointed at the column's own 8 bytes in valueSlots. Integers stay in this
// group when they are read as keys.
bool cellIsValueSlot(YxdbFieldType type)
{
    switch (type)
    {
    case YxdbFieldType::Byte:
    case YxdbFieldType::Int16:
    case YxdbFieldType::Int32:
    case YxdbFieldType::Int64:
    case YxdbFieldType::Float:
    case YxdbFieldType::Double:
    case YxdbFieldType::FixedDecimal:
        return true;
    default:
        return false;
    }
}
} // namespace

bool ActionAlteryxRead::openRecordFile()
{
    // A failed earlier run may have left its file and buffers behind.
    ActionAlteryxRead::freeRunMemory();

    if (fileName.isEmpty())
        return failRun(QStringLiteral("No YXDB File to read?"));
    const QString path = expandFile(fileName);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return failRun(QStringLiteral("Could not open file '%1'").arg(path));

    char header[headerSize];
    // A short file gives fewer bytes and a read error gives -1; either is refused, so the fixed
    // offsets below lie within what was read.
    if (file.read(header, headerSize) != headerSize)
        return failRun(QStringLiteral("Cannot read header of file '%1'").arg(path));
    const qint32 metadataUnits = headerValue<qint32>(header, 80);
    recordCount = headerValue<qint64>(header, 104);
    compressed = headerValue<quint32>(header, 112) != 0;
    // A negative count would never be reached by the records delivered.
    if (recordCount < 0)
        return failRun(QStringLiteral("Invalid record count (%1) in the header of file '%2'")
                           .arg(QString::number(recordCount), path));

    const QString metadataMessage = QStringLiteral("Cannot read metadata of file '%1'").arg(path);
    if (metadataUnits < 0)
        return failRun(metadataMessage);
    // Units are two bytes each. Widening before doubling matters: 0x40000000 units make 0x80000000
    // bytes, which a signed 32-bit product could not hold. The limit below lets at most 1073741822
    // units through.
    const qint64 metadataBytes = 2 * qint64(metadataUnits);
    // The text with its added zero unit must be a representable QString length.
    if (metadataBytes + 2 > 0x7FFFFFFFLL)
        return failRun(QStringLiteral("Metadata of file '%1' is too large (%2 units)")
                           .arg(path, QString::number(metadataUnits)));
    // Fewer bytes than announced will come: fail before asking for the memory.
    if (!file.isSequential() && metadataBytes > file.size() - headerSize)
        return failRun(metadataMessage);
    // The two extra bytes hold the ending zero unit, so metadata of length 0 still gives a valid
    // empty text. The buffer is local to this function and has to be freed by hand on both ways
    // out after the read.
    char* metadata = static_cast<char*>(std::malloc(size_t(metadataBytes) + 2));
    if (!metadata)
        return failRun(QStringLiteral("Not enough memory for the metadata of file '%1'").arg(path));
    if (file.read(metadata, metadataBytes) != metadataBytes)
    {
        std::free(metadata);
        return failRun(metadataMessage);
    }
    metadata[metadataBytes] = 0;
    metadata[metadataBytes + 1] = 0;
    XMLNode root = XMLNode::parseString(reinterpret_cast<const ushort*>(metadata), nullptr, nullptr);
    std::free(metadata);
    const QString recordInfo = QStringLiteral("RecordInfo");
    // RecordInfo may be the root itself or a direct child of it.
    if (root.getName() != recordInfo)
        root = root.getChildNode(recordInfo, nullptr);
    if (root.isEmpty())
        return failRun(QStringLiteral("Could not parse metaInfos of file '%1'").arg(path));

    // Every child element counts as a column, whatever its own name.
    columnCount = root.nChildNode();
    OneRow* row = getOutputRowForOutputPin(0);
    // From no column at all, so that a column kept from an earlier run of another
    // layout does not keep that run's host type.
    row->setNumberOfColumns(0);
    row->setNumberOfColumns(columnCount);
    QVector<QString> names(columnCount);
    decoders.resize(columnCount);
    hasVarPart = false;
    fixedSize = 0;
    // One allocation: value slots, then null-flag offsets, then field offsets.
    if (qint64(columnCount) * 16 > 0x7FFFFFFFLL)
        return failRun(
            QStringLiteral("Too many columns (%1) in file '%2'").arg(QString::number(columnCount), path));
    // With no columns the size is still 16, since malloc(0) may return null and would look like a
    // lack of memory.
    valueSlots = static_cast<char*>(std::malloc(size_t(qMax(columnCount, 1)) * 16));
    if (!valueSlots)
        return failRun(QStringLiteral("Not enough memory for the columns of file '%1'").arg(path));
    // Three columns take 48 bytes: slots at 0 to 23, null-flag offsets at 24 to 35, field offsets
    // at 36 to 47. The 8-byte slots come first so that all parts are aligned.
    nullFlagOffsets = reinterpret_cast<qint32*>(valueSlots + 8 * size_t(columnCount));
    fieldOffsets = nullFlagOffsets + columnCount;
    const char** cells = row->getAllColForWrite();

    const QString nameAttribute = QStringLiteral("name");
    const QString typeAttribute = QStringLiteral("type");
    const QString sizeAttribute = QStringLiteral("size");
    for (int i = 0; i < columnCount; ++i)
    {
        const XMLNode child = root.getChildNode(i);
        const QString* nameValue = child.getAttribute(nameAttribute, nullptr);
        const QString* typeValue = child.getAttribute(typeAttribute, nullptr);
        const QString* sizeValue = child.getAttribute(sizeAttribute, nullptr);
        const QString name = nameValue ? *nameValue : QString();
        const QString typeName = typeValue ? *typeValue : QString();
        const QString sizeText = sizeValue ? *sizeValue : QString();

        const QString sizeMessage = QStringLiteral("Could not read size for column '%1'").arg(name);
        // A size that is present must parse as a number for any type; one that is absent is an
        // error only for types that take their width from it.
        qint32 size = 0;
        bool sizeGiven = false;
        if (!sizeText.isEmpty())
        {
            size = sizeText.toInt(&sizeGiven, 10);
            if (!sizeGiven)
                return failRun(sizeMessage);
        }
        // The sum of the widths before this column is its offset: widths of 5, 9 and 2 give
        // offsets 0, 5 and 14, and fixedSize ends at 16.
        fieldOffsets[i] = fixedSize;

        const int code = fieldTypeFromName(typeName);
        if (code == int(YxdbFieldType::UnrecognizedType))
            return failRun(QStringLiteral("Unrecognized type '%2'for column '%1'").arg(name, typeName));
        const YxdbFieldType type = YxdbFieldType(code);
        // A type whose width comes from the size needs a positive one.
        if (fieldTypeUsesSize(type) && (!sizeGiven || size < 1))
            return failRun(sizeMessage);

        const bool asKey = keyType(type, *this);
        const FieldLayout layout = fieldLayout(type, size, asKey);
        if (fixedSize + layout.width > maxFixedSize)
            return failRun(QStringLiteral("Records of file '%1' are too wide at column '%2'").arg(path, name));
        fixedSize += qint32(layout.width);
        nullFlagOffsets[i] = layout.nullFlagOffset;
        if (layout.hostType != MetaTypeString)
            row->setMetaType(i, MetaInfo(layout.hostType, -1));
        decoders[i] = chooseDecoder(type, *this);
        // Number cells are pointed at their slots once, before any row. Columns that match neither
        // case get no cell here, so their decoders have to supply it.
        if (cellIsValueSlot(type))
            cells[i] = valueSlots + 8 * i;
        else if (decoders[i] == skipBlob)
            cells[i] = Cells::missingString;
        if (layout.variable)
            hasVarPart = true;
        names[i] = name;
    }
    row->setColName(names);
    // Made only when a column really decodes to GeoJSON; the setting alone is not enough.
    if (spatialAsGeoJSON && decoders.contains(decodeShapeGeoJson))
    {
        shapeColumns.reset(new (std::nothrow) ShapeColumns{ShapeGeoJson(), names, QVector<ShapeColumns::Unreadable>(columnCount)});
        if (!shapeColumns)
            return failRun(QStringLiteral("Not enough memory for the columns of file '%1'").arg(path));
    }

    recordsRead = 0;
    blockCapacity = initialBlockCapacity;
    recordCapacity = initialRecordCapacity;
    if (compressed)
    {
        blockBuffer = static_cast<char*>(std::malloc(size_t(blockCapacity)));
        if (!blockBuffer)
            return failRun(QStringLiteral("Not enough memory for the blocks of file '%1'").arg(path));
    }
    recordBuffer = static_cast<char*>(std::malloc(size_t(recordCapacity)));
    if (!recordBuffer)
        return failRun(QStringLiteral("Not enough memory for the records of file '%1'").arg(path));
    // All three at the buffer's start means that no record bytes are held yet.
    recordStart = recordEnd = dataEnd = recordBuffer;
    return false;
}
