#pragma once

#include "metainfo.h"
#include "textbuffer.h"

#include <QString>
#include <QVector>
#include <string>
#include <vector>

class OneRow;

enum class TableFormat
{
    Csv,   // RFC 4180, header row; missing: empty field, empty text: ""
    Tsv,   // header row; tab, newline, carriage return and backslash escaped as \t \n \r \\.
    Jsonl, // one object per row, keys in column order; missing: null
};

// The text of a table in one format, for one set of columns: the header, and
// each row from its cells (the host row's cell addresses, or the same cells
// packed one after the other). Float cells by writeDouble
// (in JSONL "NaN", "Infinity" and "-Infinity" are strings), Key cells as
// unsigned decimals. Immutable once made, so that threads may share it.
class TableFormatter
{
public:
    TableFormatter(TableFormat format, const QVector<QString>& names, const QVector<MetaTypeColumn>& types);
    // The columns of the row, as they stand.
    TableFormatter(TableFormat format, const OneRow& row);

    // True when the row has the columns this was made for.
    bool fits(const OneRow& row) const;

    // The header line (nothing for JSONL).
    void header(TextBuffer& out) const;
    // One row from one cell address per column.
    void row(TextBuffer& out, const char* const* cells) const;
    // Copies the row's cells one after the other, each in its own byte form.
    void pack(TextBuffer& out, const char* const* cells) const;
    // One row from cells that pack() wrote at packed; returns the end of its cells.
    const char* packedRow(TextBuffer& out, const char* packed) const;

private:
    // Writes a cell's text; returns the end of its bytes.
    const char* cell(TextBuffer& out, MetaTypeColumn type, const char* cell) const;
    void missing(TextBuffer& out) const;

    TableFormat format;
    QVector<MetaTypeColumn> types;
    size_t fixedCellBytes = 0; // of the Key and Float cells of a row
    std::vector<std::string> before; // what comes before each cell: separator or key
    std::string rowStart;
    std::string rowEnd;
    std::string headerLine;
};
