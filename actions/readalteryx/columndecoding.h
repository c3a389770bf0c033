#pragma once

#include "readersettings.h"
#include "recordcursor.h"
#include "host/metainfo.h"
#include "yxdb/fixednumbers.h"
#include "yxdb/recordlayout.h"

#include <QString>
#include <QVector>

// What the reader's settings make of each field of a record layout: the host
// type of its column, where its cell points and the decoder that fills it.

// The settings that choose host types and decoders: the reader's.
using DecoderSettings = ReadAlteryxSettings;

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

// The choice for a known type (a new setting adds its test here).
FieldChoice chooseDecoding(YxdbFieldType type, const DecoderSettings& settings);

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

struct DecodingLayout
{
    QVector<ColumnLayout> columns;
    qint32 fixedSize = 0;
    bool hasVarPart = false;
};

// The record layout of the described columns (buildRecordLayout: its failures
// and what a failure keeps) with each column's choice.
bool buildDecodingLayout(const QVector<YxdbColumnDescription>& columns, const DecoderSettings& settings,
                         const QString& path, DecodingLayout* layout, QString* message);
