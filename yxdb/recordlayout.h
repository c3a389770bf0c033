#pragma once

#include "fieldtypes.h"
#include "yxdbheader.h"

#include <QString>
#include <QVector>

// One row of the type table: how a field of the type sits in a record.
struct FieldTypeRow
{
    YxdbFieldType type;
    qint32 width;       // bytes of the fixed part; for sized types, bytes per unit of "size"
    bool sized;         // width x size + 1 bytes, the null flag right after the value
    qint32 nullFlag;    // offset from the field's first byte; -1: none (the value or entry says it)
    bool variable;      // the field is an entry into the record's variable part
};

// The row of a type; null for UnrecognizedType.
const FieldTypeRow* fieldTypeRow(YxdbFieldType type);

// Where a column's field lies in the fixed part of a record.
struct FieldLayout
{
    QString name;
    YxdbFieldType type;
    qint32 offset;         // in the fixed part
    qint32 nullFlagOffset; // from the field's first byte, -1 when the field has none
};

struct RecordLayout
{
    QVector<FieldLayout> fields;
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
bool buildRecordLayout(const QVector<YxdbColumnDescription>& columns, const QString& path, RecordLayout* layout,
                       QString* message);
