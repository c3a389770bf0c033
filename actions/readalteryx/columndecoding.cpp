/*
 * Decides, for each field of a record, the host column type, where its cell points, which decoder
 * fills it and its fixed-number kind. buildDecodingLayout takes names and offsets from
 * buildRecordLayout and asks chooseDecoding about each field in turn. The parts of a choice depend
 * on each other: ValueSlot needs a decoder that writes the slot, PerRecord one that sets the cell
 * itself, and MissingString goes with skipBlob.
 */
#include "columndecoding.h"

#include "decoders.h"

namespace
{
// Each decoder is passed with the fixed kind of the same conversion, so a column gives the same
// value whether it is decoded singly or in a run.
FieldChoice number(bool asKey, FieldDecoder asKeyDecoder, FixedNumber keyFixed, FieldDecoder asFloatDecoder,
                   FixedNumber floatFixed)
{
    if (asKey)
        return {MetaTypeKey, CellPlacement::ValueSlot, asKeyDecoder, keyFixed};
    return {MetaTypeFloat, CellPlacement::ValueSlot, asFloatDecoder, floatFixed};
}

FieldChoice text(FieldDecoder decoder)
{
    // None marks a column that decodeFixedNumbers must not receive, as it has no body for that
    // kind.
    return {MetaTypeString, CellPlacement::PerRecord, decoder, FixedNumber::None};
}

FieldChoice blob(const DecoderSettings& s)
{
    if (s.doBlob)
        return text(decodeBlobHex);
    return {MetaTypeString, CellPlacement::MissingString, skipBlob, FixedNumber::None};
}
} // namespace

FieldChoice chooseDecoding(YxdbFieldType type, const DecoderSettings& s)
{
    switch (type)
    {
    case YxdbFieldType::Bool:
        // PerRecord although it is a Key: the decoder points the cell at shared constants and uses
        // no slot.
        return {MetaTypeKey, CellPlacement::PerRecord, decodeBool, FixedNumber::Bool};
    case YxdbFieldType::Blob:
        return blob(s);
    case YxdbFieldType::Date:
    case YxdbFieldType::DateTime:
    case YxdbFieldType::Time:
        return text(decodeLatin1Text);
    case YxdbFieldType::Double:
        return {MetaTypeFloat, CellPlacement::ValueSlot, decodeDouble, FixedNumber::Double};
    case YxdbFieldType::Float:
        return {MetaTypeFloat, CellPlacement::ValueSlot, decodeFloat, FixedNumber::Float};
    case YxdbFieldType::Int16:
        return number(s.int16ToKey, decodeInt16AsKey, FixedNumber::Int16AsKey, decodeInt16AsFloat, FixedNumber::Int16AsFloat);
    case YxdbFieldType::Int32:
        return number(s.int32ToKey, decodeInt32AsKey, FixedNumber::Int32AsKey, decodeInt32AsFloat, FixedNumber::Int32AsFloat);
    case YxdbFieldType::Int64:
        // Tested first, so text wins when int64ToKey is set as well. Text keeps digits that a
        // double would round, as in 9007199254740993.
        if (s.int64AsText)
            return text(decodeInt64AsText);
        return number(s.int64ToKey, decodeInt64AsKey, FixedNumber::Int64AsKey, decodeInt64AsFloat, FixedNumber::Int64AsFloat);
    case YxdbFieldType::FixedDecimal:
        if (s.fixedDecimalAsText)
            return text(decodeFixedDecimalText);
        // The number is stored as text and has to be parsed, so it has no fixed kind and is left
        // to its own decoder.
        return {MetaTypeFloat, CellPlacement::ValueSlot, decodeFixedDecimal, FixedNumber::None};
    case YxdbFieldType::String:
        // Detection overrides the encoding setting; without it, 0 means UTF-8 and any other value
        // Latin-1.
        return text(s.detectEncoding ? decodeDetectedText : s.encoding == 0 ? decodeUtf8Text : decodeLatin1Text);
    case YxdbFieldType::WString:
        return text(decodeWideText);
    case YxdbFieldType::V_String:
        return text(s.detectEncoding ? decodeVarDetectedText : s.encoding == 0 ? decodeVarUtf8Text : decodeVarLatin1Text);
    case YxdbFieldType::V_WString:
        return text(decodeVarWideText);
    case YxdbFieldType::SpatialObj:
        // Without the GeoJSON setting a shape is treated as a blob: hex text with doBlob,
        // otherwise a missing cell.
        return s.spatialAsGeoJSON ? text(decodeShapeGeoJson) : blob(s);
    case YxdbFieldType::Byte:
        return {MetaTypeKey, CellPlacement::ValueSlot, decodeByte, FixedNumber::Byte};
    case YxdbFieldType::UnrecognizedType:
        break;
    }
    return {MetaTypeString, CellPlacement::MissingString, skipBlob, FixedNumber::None};
}

bool buildDecodingLayout(const QVector<YxdbColumnDescription>& columns, const DecoderSettings& settings,
                         const QString& path, DecodingLayout* layout, QString* message)
{
    RecordLayout record;
    // True means failure here. The loop below still runs, so the layout describes whatever fields
    // the record layout kept.
    const bool failed = buildRecordLayout(columns, path, &record, message);
    layout->columns.clear();
    layout->columns.reserve(record.fields.size());
    for (const FieldLayout& field : qAsConst(record.fields))
    {
        const FieldChoice choice = chooseDecoding(field.type, settings);
        layout->columns.append({field.name, field.type, field.offset, field.nullFlagOffset, choice.hostType, choice.cell,
                                choice.decoder, choice.fixed});
    }
    layout->fixedSize = record.fixedSize;
    layout->hasVarPart = record.hasVarPart;
    return failed;
}
