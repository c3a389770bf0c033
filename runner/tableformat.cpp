/*
 * Turns table cells into CSV, TSV or JSONL text, with everything that surrounds the cells prepared
 * once in the constructor. A row is either formatted straight from its cell addresses, or first
 * copied by pack() into one run of bytes that packedRow() formats later. Both ways go through
 * cell(), which returns where the cell it read ends; that is how packedRow() finds the next one.
 * The formatting methods check no types themselves: fits() tells whether a row has the expected
 * columns.
 */
#include "tableformat.h"

#include "cells.h"
#include "celltext.h"
#include "onerow.h"

#include <cmath>
#include <cstring>

namespace
{
// Lays a name out as string cells hold their text, two bytes per UTF-16 unit with the low byte
// first, so names and cells share writeText(). "A" becomes the bytes 41 00 in hex.
QByteArray unitsOf(const QString& text)
{
    QByteArray units;
    units.reserve(2 * text.size());
    for (const QChar c : text)
    {
        units.append(char(c.unicode() & 0xFF));
        units.append(char(c.unicode() >> 8));
    }
    return units;
}

QVector<MetaTypeColumn> typesOf(const OneRow& row)
{
    QVector<MetaTypeColumn> types(row.numberOfColumns);
    for (int i = 0; i < row.numberOfColumns; ++i)
        types[i] = row.getMetaType(i).type;
    return types;
}

// The caller provides textRoom(count) bytes at out; the result is the end of what was written. A
// format without a case here writes nothing.
char* writeText(char* out, TableFormat format, const uchar* units, size_t count)
{
    switch (format)
    {
    case TableFormat::Csv: return writeCsvText(out, units, count);
    case TableFormat::Tsv: return writeTsvText(out, units, count);
    case TableFormat::Jsonl: return writeJsonText(out, units, count);
    }
    return out;
}

void appendText(std::string& out, TableFormat format, const QString& text)
{
    const QByteArray units = unitsOf(text);
    const size_t count = size_t(text.size());
    // Sized for the longest result; only the part up to end is kept.
    std::string piece(textRoom(count), '\0');
    char* end = writeText(&piece[0], format, reinterpret_cast<const uchar*>(units.constData()), count);
    out.append(piece.data(), size_t(end - piece.data()));
}

size_t cellSize(MetaTypeColumn type, const char* cell)
{
    switch (type)
    {
    case MetaTypeString:
    {
        quint32 n;
        const int prefix = Cells::readPrefix(cell, &n);
        // The prefix value is the number of units plus one, with 0 for a missing text. With n = 4
        // the cell is its prefix and 6 bytes; with n = 0 or 1 it is the prefix alone.
        return size_t(prefix) + (n ? 2 * size_t(n - 1) : 0);
    }
    case MetaTypeKey: return 4;
    case MetaTypeFloat: return 8;
    }
    return 0;
}
} // namespace

TableFormatter::TableFormatter(TableFormat format, const QVector<QString>& names, const QVector<MetaTypeColumn>& types)
    : format(format), types(types)
{
    const bool json = format == TableFormat::Jsonl;
    // Separator and key are joined into one piece per column. For JSONL columns a and b the pieces
    // are "a": and ,"b": with the quotes included; for CSV they are empty and a comma.
    for (int i = 0; i < types.size(); ++i)
    {
        fixedCellBytes += types.at(i) == MetaTypeFloat ? 8 : types.at(i) == MetaTypeKey ? 4 : 0;
        std::string piece;
        if (i)
            piece += format == TableFormat::Tsv ? '\t' : ',';
        if (json)
        {
            // value() gives an empty name where there are fewer names than types, so the key is
            // then an empty string.
            appendText(piece, format, names.value(i));
            piece += ':';
        }
        before.push_back(piece);
    }
    rowStart = json ? "{" : "";
    rowEnd = json ? "}\n" : format == TableFormat::Csv ? "\r\n" : "\n";
    if (json)
        return;
    for (int i = 0; i < names.size(); ++i)
    {
        if (i)
            headerLine += format == TableFormat::Csv ? ',' : '\t';
        appendText(headerLine, format, names.at(i));
    }
    headerLine += rowEnd;
}

TableFormatter::TableFormatter(TableFormat format, const OneRow& row)
    : TableFormatter(format, row.getColNamesDeep(), typesOf(row))
{
}

bool TableFormatter::fits(const OneRow& row) const
{
    // The count goes first, so that the loop asks for no column the row lacks.
    if (row.numberOfColumns != types.size())
        return false;
    for (int i = 0; i < types.size(); ++i)
        if (row.getMetaType(i).type != types.at(i))
            return false;
    return true;
}

void TableFormatter::header(TextBuffer& out) const
{
    out.append(headerLine.data(), headerLine.size());
}

void TableFormatter::missing(TextBuffer& out) const
{
    if (format == TableFormat::Jsonl)
        out.append("null", 4);
}

// Writes one cell and returns the address just past it. The sizes stepped over must match those
// that pack() copies: 4 for a Key, 8 for a Float, prefix and units for a text.
const char* TableFormatter::cell(TextBuffer& out, MetaTypeColumn type, const char* cell) const
{
    switch (type)
    {
    case MetaTypeString:
    {
        quint32 n;
        const int prefix = Cells::readPrefix(cell, &n);
        if (n == 0)
        {
            missing(out);
            return cell + prefix;
        }
        const size_t count = n - 1;
        const uchar* units = reinterpret_cast<const uchar*>(cell + prefix);
        out.commit(writeText(out.room(textRoom(count)), format, units, count));
        return cell + prefix + 2 * count;
    }
    case MetaTypeKey:
    {
        const quint32 key = Cells::keyCellValue(cell);
        if (key == Cells::missingKey)
            missing(out);
        else
            out.commit(writeUnsigned(out.room(unsignedRoom), key));
        return cell + 4;
    }
    case MetaTypeFloat:
    {
        if (Cells::floatCellMissing(cell))
        {
            missing(out);
            return cell + 8;
        }
        const double value = Cells::floatCellValue(cell);
        // The two extra bytes are for the quotes around a non-finite number, which JSON cannot
        // hold as a number.
        char* p = out.room(doubleRoom + 2);
        const bool quoted = format == TableFormat::Jsonl && !std::isfinite(value);
        if (quoted)
            *p++ = '"';
        p = writeDouble(p, value);
        if (quoted)
            *p++ = '"';
        out.commit(p);
        return cell + 8;
    }
    }
    return cell;
}

// cells needs one address per column, in the order of types, each pointing at a cell of that type.
void TableFormatter::row(TextBuffer& out, const char* const* cells) const
{
    out.append(rowStart.data(), rowStart.size());
    for (int i = 0; i < types.size(); ++i)
    {
        out.append(before[size_t(i)].data(), before[size_t(i)].size());
        cell(out, types.at(i), cells[i]);
    }
    out.append(rowEnd.data(), rowEnd.size());
}

void TableFormatter::pack(TextBuffer& out, const char* const* cells) const
{
    // One room for the fixed cells; each text asks for its own.
    char* p = out.room(fixedCellBytes);
    for (int i = 0; i < types.size(); ++i)
    {
        const char* cell = cells[i];
        switch (types.at(i))
        {
        case MetaTypeFloat:
            // memcpy because packed cells are not aligned: a Float after a Key starts 4 bytes into
            // the row.
            std::memcpy(p, cell, 8);
            p += 8;
            break;
        case MetaTypeKey:
            std::memcpy(p, cell, 4);
            p += 4;
            break;
        case MetaTypeString:
        {
            const size_t size = cellSize(MetaTypeString, cell);
            out.commit(p);
            // Room for the text and again for a whole row's fixed cells, so those that follow need
            // no request of their own. For Float, String, Key: 12 bytes are asked for, 8 used and
            // committed, then the text's size plus 12.
            p = out.room(size + fixedCellBytes);
            std::memcpy(p, cell, size);
            p += size;
            break;
        }
        }
    }
    out.commit(p);
}

// The returned address is where the next row starts when rows are packed back to back.
const char* TableFormatter::packedRow(TextBuffer& out, const char* packed) const
{
    out.append(rowStart.data(), rowStart.size());
    for (int i = 0; i < types.size(); ++i)
    {
        out.append(before[size_t(i)].data(), before[size_t(i)].size());
        packed = cell(out, types.at(i), packed);
    }
    out.append(rowEnd.data(), rowEnd.size());
    return packed;
}
