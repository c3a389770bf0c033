/*
 * Passes rows on to the next sink, in CSV and TSV with an apostrophe before text cells that begin
 * like a formula. The layout settles which columns to check; each row's cell addresses are then
 * copied into a row of the sink's own, where changed cells point into the arena.
 */
#include "csvsafe.h"

#include "host/cells.h"

#include <climits>
#include <cstring>

CsvSafeSink::CsvSafeSink(RowSink* next, TableFormat format)
    : next(next), active(format == TableFormat::Csv || format == TableFormat::Tsv)
{
}

bool CsvSafeSink::needsApostrophe(const char* cell)
{
    quint32 n = 0;
    const int prefix = Cells::readPrefix(cell, &n);
    // n is one more than the number of units, so below 2 there is no first unit.
    if (n < 2)
        return false;
    const quint16 first = quint16(quint8(cell[prefix]) | quint8(cell[prefix + 1]) << 8);
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
}

void CsvSafeSink::useLayout(const OneRow& row)
{
    safe.copyFrom(&row);
    layout = row.layoutStamp();
    textColumns.clear();
    // Names are fetched only when there are exceptions; an empty set excludes no column.
    const QVector<QString> names = numberTextNames.isEmpty() ? QVector<QString>() : row.getColNamesDeep();
    for (int i = 0; i < row.numberOfColumns; ++i)
        if (row.getMetaType(i).type == MetaTypeString && !numberTextNames.contains(names.value(i)))
            textColumns.push_back(i);
}

void CsvSafeSink::columns(const OneRow& row)
{
    if (active)
        useLayout(row);
    if (next)
        next->columns(active ? safe : row);
}

void CsvSafeSink::consume(const OneRow& row)
{
    if (!active)
    {
        if (next)
            next->consume(row);
        return;
    }
    if (row.layoutStamp() != layout || row.numberOfColumns != safe.numberOfColumns)
        useLayout(row);
    arena.reset();
    const char** cells = safe.getAllColForWrite();
    // Only addresses are copied, so replacing one below leaves the source row as it was.
    std::memcpy(cells, row.cellAddresses, sizeof(const char*) * size_t(row.numberOfColumns));
    for (const int column : textColumns)
    {
        const char* cell = cells[column];
        if (!needsApostrophe(cell))
            continue;
        quint32 n = 0;
        const int prefix = Cells::readPrefix(cell, &n);
        // Keeps the byte count below within int.
        if (n >= quint32(INT_MAX / 2 - 8))
            continue;
        const int units = int(n - 1);
        // For "-5", n is 3 and units 2: 4 bytes for the prefix, 6 for the text.
        char* space = arena.alloc(4 + 2 * (units + 1));
        if (!space)
            continue;
        char* text = space + 4;
        text[0] = '\'';
        text[1] = 0;
        std::memcpy(text + 2, cell + prefix, size_t(2 * units));
        cells[column] = Cells::writePrefixBefore(text, n + 1);
    }
    if (next)
        next->consume(safe);
}
