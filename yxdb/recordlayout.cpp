#include "recordlayout.h"

#include "decoders.h"
#include "yxdb/yxdbformat.h"

namespace
{
FieldChoice number(bool asKey, FieldDecoder asKeyDecoder, FixedNumber keyFixed, FieldDecoder asFloatDecoder,
                   FixedNumber floatFixed)
{
    if (asKey)
        return {MetaTypeKey, CellPlacement::ValueSlot, asKeyDecoder, keyFixed};
    return {MetaTypeFloat, CellPlacement::ValueSlot, asFloatDecoder, floatFixed};
}

FieldChoice text(FieldDecoder decoder)
{
    return {MetaTypeString, CellPlacement::PerRecord, decoder, FixedNumber::None};
}

FieldChoice blob(const DecoderSettings& s)
{
    if (s.doBlob)
        return text(decodeBlobHex);
    return {MetaTypeString, CellPlacement::MissingString, skipBlob, FixedNumber::None};
}

// One row per type, in the order of the type codes.
const FieldTypeRow typeTable[] = {
    {YxdbFieldType::Bool, 1, false, -1, false,
     [](const DecoderSettings&) { return FieldChoice{MetaTypeKey, CellPlacement::PerRecord, decodeBool, FixedNumber::Bool}; }},
    {YxdbFieldType::Blob, 4, false, -1, true, blob},
    {YxdbFieldType::Date, 11, false, 10, false, [](const DecoderSettings&) { return text(decodeLatin1Text); }},
    {YxdbFieldType::DateTime, 20, false, 19, false, [](const DecoderSettings&) { return text(decodeLatin1Text); }},
    {YxdbFieldType::Double, 9, false, 8, false,
     [](const DecoderSettings&) { return FieldChoice{MetaTypeFloat, CellPlacement::ValueSlot, decodeDouble, FixedNumber::Double}; }},
    {YxdbFieldType::Float, 5, false, 4, false,
     [](const DecoderSettings&) { return FieldChoice{MetaTypeFloat, CellPlacement::ValueSlot, decodeFloat, FixedNumber::Float}; }},
    {YxdbFieldType::Int16, 3, false, 2, false,
     [](const DecoderSettings& s) {
         return number(s.int16ToKey, decodeInt16AsKey, FixedNumber::Int16AsKey, decodeInt16AsFloat, FixedNumber::Int16AsFloat);
     }},
    {YxdbFieldType::Int32, 5, false, 4, false,
     [](const DecoderSettings& s) {
         return number(s.int32ToKey, decodeInt32AsKey, FixedNumber::Int32AsKey, decodeInt32AsFloat, FixedNumber::Int32AsFloat);
     }},
    {YxdbFieldType::Int64, 9, false, 8, false,
     [](const DecoderSettings& s) {
         return number(s.int64ToKey, decodeInt64AsKey, FixedNumber::Int64AsKey, decodeInt64AsFloat, FixedNumber::Int64AsFloat);
     }},
    {YxdbFieldType::FixedDecimal, 1, true, -1, false,
     [](const DecoderSettings&) {
         return FieldChoice{MetaTypeFloat, CellPlacement::ValueSlot, decodeFixedDecimal, FixedNumber::None};
     }},
    {YxdbFieldType::String, 1, true, -1, false,
     [](const DecoderSettings& s) {
         return text(s.detectEncoding ? decodeDetectedText : s.encoding == 0 ? decodeUtf8Text : decodeLatin1Text);
     }},
    {YxdbFieldType::WString, 2, true, -1, false, [](const DecoderSettings&) { return text(decodeWideText); }},
    {YxdbFieldType::V_String, 4, false, -1, true,
     [](const DecoderSettings& s) {
         return text(s.detectEncoding ? decodeVarDetectedText : s.encoding == 0 ? decodeVarUtf8Text : decodeVarLatin1Text);
     }},
    {YxdbFieldType::V_WString, 4, false, -1, true, [](const DecoderSettings&) { return text(decodeVarWideText); }},
    {YxdbFieldType::Time, 9, false, 8, false, [](const DecoderSettings&) { return text(decodeLatin1Text); }},
    {YxdbFieldType::SpatialObj, 4, false, -1, true,
     [](const DecoderSettings& s) { return s.spatialAsGeoJSON ? text(decodeShapeGeoJson) : blob(s); }},
    {YxdbFieldType::Byte, 2, false, 1, false,
     [](const DecoderSettings&) { return FieldChoice{MetaTypeKey, CellPlacement::ValueSlot, decodeByte, FixedNumber::Byte}; }},
};
static_assert(sizeof typeTable / sizeof typeTable[0] == size_t(YxdbFieldType::UnrecognizedType),
              "one row per type code");
} // namespace

const FieldTypeRow* fieldTypeRow(YxdbFieldType type)
{
    const int code = int(type);
    if (code < 0 || code >= int(YxdbFieldType::UnrecognizedType))
        return nullptr;
    return &typeTable[code];
}

bool buildRecordLayout(const QVector<YxdbColumnDescription>& columns, const DecoderSettings& settings, const QString& path,
                       RecordLayout* layout, QString* message)
{
    layout->columns.clear();
    layout->fixedSize = 0;
    layout->hasVarPart = false;
    // The value slots and two offset arrays take 16 bytes per column in one allocation.
    if (qint64(columns.size()) * 16 > YxdbFormat::maxCapacity)
        return *message = QStringLiteral("Too many columns (%1) in file '%2'").arg(QString::number(columns.size()), path), true;
    layout->columns.reserve(columns.size());
    qint64 fixedSize = 0;
    for (const YxdbColumnDescription& column : columns)
    {
        const QString sizeMessage = QStringLiteral("Could not read size for column '%1'").arg(column.name);
        qint32 size = 0;
        bool sizeGiven = false;
        if (!column.size.isEmpty())
        {
            size = column.size.toInt(&sizeGiven, 10);
            if (!sizeGiven)
                return *message = sizeMessage, true;
        }
        const YxdbFieldType type = YxdbFieldType(fieldTypeFromName(column.type));
        const FieldTypeRow* row = fieldTypeRow(type);
        if (!row)
            return *message = QStringLiteral("Unrecognized type '%2'for column '%1'").arg(column.name, column.type), true;
        // A type whose width comes from the size needs a positive one.
        if (row->sized && (!sizeGiven || size < 1))
            return *message = sizeMessage, true;
        const qint64 valueBytes = qint64(row->width) * size;
        const qint64 width = row->sized ? valueBytes + 1 : row->width;
        if (fixedSize + width > YxdbFormat::maxFixedSize)
            return *message = QStringLiteral("Records of file '%1' are too wide at column '%2'").arg(path, column.name), true;
        const FieldChoice choice = row->choose(settings);
        layout->columns.append({column.name, type, qint32(fixedSize), row->sized ? qint32(valueBytes) : row->nullFlag,
                                choice.hostType, choice.cell, choice.decoder, choice.fixed});
        fixedSize += width;
        layout->hasVarPart = layout->hasVarPart || row->variable;
    }
    layout->fixedSize = qint32(fixedSize);
    return false;
}
