#pragma once

#include "metainfo.h"
#include "quillmercore_global.h"

#include <QString>
#include <QVector>

// One row of a pin: column names and types, and one cell address per column.
// The cell array is kept across rows; each step rewrites what changes.
class QUILLMERCORE_EXPORT OneRow
{
public:
    OneRow();
    ~OneRow();
    OneRow(const OneRow&) = delete;
    OneRow& operator=(const OneRow&) = delete;

    // Columns beyond the old count get the String type, a missing cell and an empty name.
    void setNumberOfColumns(int count);
    void setColName(const QVector<QString>& names);
    void setMetaType(int column, const MetaInfo& info);
    MetaInfo getMetaType(int column) const
    {
        return column >= 0 && column < numberOfColumns ? metaTypes[column] : MetaInfo();
    }
    const char** getAllColForWrite() { return cellAddresses; }
    int getIndexOfColumn(const QString& name) const;
    QVector<QString> getColNamesDeep() const;
    // Columns, names, types and cell addresses of the other row.
    void copyFrom(const OneRow* other);
    // Changes whenever the column count or a type is set, to a value no row has
    // had before: a reader of many rows tells in one comparison that their types
    // are still those it saw (with the count, which may be written directly).
    quint64 layoutStamp() const { return layout; }

    const char** cellAddresses = nullptr;
    int numberOfColumns = 0;

private:
    QVector<QString> names;
    QVector<MetaInfo> metaTypes;
    int capacity = 0;
    quint64 layout;
};
