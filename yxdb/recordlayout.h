#pragma once

#include "recordcursor.h"
#include "yxdb/fieldtypes.h"
#include "yxdb/fixednumbers.h"
#include "host/metainfo.h"
#include "yxdb/yxdbheader.h"

#include <QString>
#include <QVector>


// The settings that choose host types and decoders.
struct DecoderSettings
{
    bool int16ToKey = false;
    bool int32ToKey = false;
    bool int64ToKey = false;
    bool doBlob = false;
    qint32 encoding = 0; // 0: UTF-8, anything else Latin-1
    bool detectEncoding = false; // each value UTF-8 when it is, else Windows-1252; encoding unused
    bool spatialAsGeoJSON = false; // SpatialObj as GeoJSON text, whatever doBlob says
};

// Where a column's cell address points.
enum class CellPlacement
{
    PerRecord,     // the decoder sets it for every record
    ValueSlot,     // the column's 8-byte value slot, set once
    MissingString, // the constant missing string cell, set once; never decoded
};

// What the settings choose for a field type.
struct FieldChoice
{
    MetaTypeColumn hostType;
    CellPlacement cell;
    FieldDecoder decoder;
    FixedNumber fixed;
};

// One row of the type table: how a field of the type sits in a record, and what
// each setting chooses for it (a new setting adds its test to choose).
struct FieldTypeRow
{
    YxdbFieldType type;
    qint32 width;       // bytes of the fixed part; for sized types, bytes per unit of "size"
    bool sized;         // width x size + 1 bytes, the null flag right after the value
    qint32 nullFlag;    // offset from the field's first byte; -1: none (the value or entry says it)
    bool variable;      // the field is an entry into the record's variable part
    FieldChoice (*choose)(const DecoderSettings& settings);
};

// The row of a type; null for UnrecognizedType.
const FieldTypeRow* fieldTypeRow(YxdbFieldType type);

struct ColumnLayout
{
    QString name;
    YxdbFieldType type;
    qint32 offset;         // in the fixed part
    qint32 nullFlagOffset; // from the field's first byte, -1 when the field has none
    MetaTypeColumn hostType;
    CellPlacement cell;
    FieldDecoder decoder;
    FixedNumber fixed;
};

struct RecordLayout
{
    QVector<ColumnLayout> columns;
    qint32 fixedSize = 0;
    bool hasVarPart = false;
};

// Builds the layout of the described columns, in column order. Returns false on
// success. On failure returns true with *message set (nothing is logged) and the
// layout holding the columns before the failing one. Within a column the size is
// checked before the type: a "size" that is not a decimal integer, an
// unrecognised type, a sized type without a positive size, records wider than
// 32-bit sizes allow, or more columns than a 32-bit allocation of 16 bytes each.
// path is the file name that messages show.
bool buildRecordLayout(const QVector<YxdbColumnDescription>& columns, const DecoderSettings& settings, const QString& path,
                       RecordLayout* layout, QString* message);
