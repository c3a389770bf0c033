/*
 * Makes rows one at a time from text values, taken from a producer function or a fixed table, and
 * encodes each value by its column's type. Strings go into the arena and numbers into one slot per
 * column, while the row holds their addresses. The same row object is returned each time, so its
 * contents hold only until the next row is made.
 */
#include "rowsource.h"

#include "cells.h"

#include <cstring>

RowSource::RowSource(const QVector<QString>& columnNames, Producer next) : producer(std::move(next))
{
    row.setNumberOfColumns(columnNames.size());
    row.setColName(columnNames);
    numbers.resize(columnNames.size());
}

// The empty producer is what makes nextRow read from the table.
RowSource::RowSource(const QVector<QString>& columnNames, const QVector<QVector<QString>>& rows)
    : RowSource(columnNames, Producer())
{
    table = rows;
}

RowSource::~RowSource() = default;

void RowSource::setColumnType(int column, MetaTypeColumn type)
{
    row.setMetaType(column, MetaInfo(type, -1));
}

const OneRow* RowSource::nextRow()
{
    const int count = row.numberOfColumns;
    values.fill(QString(), count);
    if (producer)
    {
        if (!producer(values))
            return nullptr;
    }
    else
    {
        if (tableIndex >= table.size())
            return nullptr;
        values = table.at(tableIndex++);
    }
    // Runs only once a new row is there, so the last row's strings survive the call that reports
    // the end.
    buffer.reset();
    const char** cells = row.getAllColForWrite();
    for (int i = 0; i < count; ++i)
    {
        // A row with too few values leaves its remaining columns null, hence missing; surplus
        // values are ignored.
        const QString value = i < values.size() ? values.at(i) : QString();
        switch (row.getMetaType(i).type)
        {
        case MetaTypeString:
            cells[i] = value.isNull() ? Cells::missingString : bytesFromQString(&buffer, value);
            break;
        case MetaTypeFloat:
        {
            bool ok = false;
            const double number = value.toDouble(&ok);
            quint64 bits = Cells::missingFloatBits;
            if (ok)
                std::memcpy(&bits, &number, 8);
            numbers[i] = bits;
            cells[i] = reinterpret_cast<const char*>(&numbers[i]);
            break;
        }
        case MetaTypeKey:
        {
            bool ok = false;
            const quint32 key = value.toUInt(&ok);
            // On a little-endian machine the slot's first four bytes are the key cell; all bits
            // set makes them equal missingKey.
            numbers[i] = ok ? key : 0xFFFFFFFFFFFFFFFFull;
            cells[i] = reinterpret_cast<const char*>(&numbers[i]);
            break;
        }
        }
    }
    return &row;
}
