/*
 * Turns column descriptions into the field offsets of a record's fixed part, by way of a constant
 * table that gives each type's width, its null flag's place and whether it points into the
 * variable part. The builder parses a column's size, finds the type's row from its name, and
 * places the field at the sum of the widths before it. Results go only to the caller's layout and
 * message, so a build depends on nothing but its arguments.
 */
#include "recordlayout.h"

#include "yxdbformat.h"

namespace
{
// One row per type, in the order of the type codes.
const FieldTypeRow typeTable[] = {
    {YxdbFieldType::Bool, 1, false, -1, false},
    {YxdbFieldType::Blob, 4, false, -1, true},
    {YxdbFieldType::Date, 11, false, 10, false},
    {YxdbFieldType::DateTime, 20, false, 19, false},
    {YxdbFieldType::Double, 9, false, 8, false},
    {YxdbFieldType::Float, 5, false, 4, false},
    {YxdbFieldType::Int16, 3, false, 2, false},
    {YxdbFieldType::Int32, 5, false, 4, false},
    {YxdbFieldType::Int64, 9, false, 8, false},
    {YxdbFieldType::FixedDecimal, 1, true, -1, false},
    {YxdbFieldType::String, 1, true, -1, false},
    {YxdbFieldType::WString, 2, true, -1, false},
    {YxdbFieldType::V_String, 4, false, -1, true},
    {YxdbFieldType::V_WString, 4, false, -1, true},
    {YxdbFieldType::Time, 9, false, 8, false},
    {YxdbFieldType::SpatialObj, 4, false, -1, true},
    {YxdbFieldType::Byte, 2, false, 1, false},
};
// fieldTypeRow() indexes the table by code, so a type code added without its row stops the build;
// this checks the count alone, and the order is kept by hand.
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

bool buildRecordLayout(const QVector<YxdbColumnDescription>& columns, const QString& path, RecordLayout* layout,
                       QString* message)
{
    layout->fields.clear();
    // Set again only after the last column: a failed build leaves 0 here even when fields already
    // holds columns.
    layout->fixedSize = 0;
    layout->hasVarPart = false;
    // The value slots and two offset arrays take 16 bytes per column in one allocation.
    if (qint64(columns.size()) * 16 > YxdbFormat::maxCapacity)
        return *message = QStringLiteral("Too many columns (%1) in file '%2'").arg(QString::number(columns.size()), path), true;
    layout->fields.reserve(columns.size());
    qint64 fixedSize = 0;
    for (const YxdbColumnDescription& column : columns)
    {
        const QString sizeMessage = QStringLiteral("Could not read size for column '%1'").arg(column.name);
        qint32 size = 0;
        bool sizeGiven = false;
        // An empty size passes for a type of set width, but text that is no integer fails the
        // column even where the width ignores it.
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
        // Computed in 64 bits, so that a large size cannot overflow. A WString of size 10 has 20
        // value bytes: width 21, null flag at offset 20.
        const qint64 valueBytes = qint64(row->width) * size;
        const qint64 width = row->sized ? valueBytes + 1 : row->width;
        if (fixedSize + width > YxdbFormat::maxFixedSize)
            return *message = QStringLiteral("Records of file '%1' are too wide at column '%2'").arg(path, column.name), true;
        layout->fields.append({column.name, type, qint32(fixedSize), row->sized ? qint32(valueBytes) : row->nullFlag});
        fixedSize += width;
        layout->hasVarPart = layout->hasVarPart || row->variable;
    }
    layout->fixedSize = qint32(fixedSize);
    return false;
}
