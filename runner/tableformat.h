#pragma once

#include "metainfo.h"
#include "textbuffer.h"

#include <QString>
#include <QVector>
#include <string>
#include <utility>
#include <vector>

class OneRow;

enum class TableFormat
{
    Csv,   // RFC 4180, header row; missing: empty field, empty text: ""
    Tsv,   // header row; tab, newline, carriage return and backslash escaped as \t \n \r \\.
    Jsonl, // one object per row, keys in column order; missing: null
    GeoJson, // one FeatureCollection, a Feature per row: GeoJsonWriter's, not TableFormatter's
};

// The text of a table in one format, for one set of columns: the header, and
// each row from its cells (the host row's cell addresses, or the same cells
// packed one after the other). Float cells by writeDouble (in JSONL "NaN",
// "Infinity" and "-Infinity" are strings), Key cells as unsigned decimals.
// Immutable once made; a copy owns all it reads, so that a worker's copy
// shares no cache line with the thread that fills the rows. A new format is a
// TableFormat value, its pieces in the constructor and its text in writeText().
class TableFormatter
{
public:
    TableFormatter(TableFormat format, const QVector<QString>& names, const QVector<MetaTypeColumn>& types);
    // The columns of the row, as they stand.
    TableFormatter(TableFormat format, const OneRow& row);

    // The header line (nothing for JSONL).
    void header(TextBuffer& out) const;
    // One row of the host. row() and pack() write nothing and return false when
    // the row's columns are not those this was made for.
    bool row(TextBuffer& out, const OneRow& row) const;
    // Copies the row's cells one after the other: texts in their own byte form,
    // Float and Key cells in 8 bytes each (a Key's 4, then zeros). A row of
    // Float and Key cells only is padded with zeros to a multiple of 16 bytes
    // (written fastest when out holds only such rows, from a 16-byte boundary).
    bool pack(TextBuffer& out, const OneRow& row) const;
    // Whether pack() writes rows of these columns with streaming stores itself
    // (Float and Key cells only), a whole 16 bytes at a time.
    bool packsStreamed() const { return fixedOnly; }
    // One row from cells that pack() wrote at packed; returns the end of its cells.
    const char* packedRow(TextBuffer& out, const char* packed) const;

private:
    // The row has these columns' count and types, checked before any cell is read.
    bool sameTypes(const OneRow& row) const;
    // One row, from the host's row or from its packed cells at next; returns
    // the end of the packed cells, or null when the host's row does not fit.
    template<bool packed>
    const char* writeRow(TextBuffer& out, const OneRow* row, const char* next) const;
    // writeRow for rows of Float and Key cells only, which are most rows of
    // numbers: no text to make room for, so one room and no type per cell.
    template<bool json, bool packed>
    const char* writeFixedRow(TextBuffer& out, const OneRow* row, const char* next) const;

    TableFormat format;
    std::vector<MetaTypeColumn> types;
    size_t fixedCellBytes = 0; // of the Key and Float cells of a row, packed
    bool fixedOnly = false;    // no String cell: a row's packed size is fixedCellBytes, padded
    // What comes around the cells (separators, keys), as offset and size in pieces.
    std::string pieces;
    std::vector<std::pair<size_t, size_t>> before;
    std::pair<size_t, size_t> rowStart;
    std::pair<size_t, size_t> rowEnd;
    // Rows of fixed cells only: for each cell, where its piece (the row's start
    // with the first) is in fixedPieces, its size, and whether it is a Key cell.
    struct FixedCell
    {
        quint32 pieceAt;
        quint32 pieceSize;
        bool key;
    };
    std::vector<FixedCell> fixedCells;
    std::string fixedPieces;
    size_t rowRoom = 0; // a row's bytes at most, its texts aside
    std::string headerLine;
};
