#pragma once

#include "host/metainfo.h"
#include "host/onerow.h"
#include "streamingappend.h"
#include "textbuffer.h"

#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The count addresses at a are those at b: two at a time, without a branch per address.
inline bool sameAddresses(const char* const* a, const char* const* b, size_t count)
{
#if defined(__SSE2__)
    __m128i moved = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 2 <= count; i += 2)
        moved = _mm_or_si128(moved, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    if (i < count)
        moved = _mm_or_si128(moved, _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(moved, _mm_setzero_si128())) == 0xFFFF;
#else
    uintptr_t moved = 0;
    for (size_t i = 0; i < count; ++i)
        moved |= reinterpret_cast<uintptr_t>(a[i]) ^ reinterpret_cast<uintptr_t>(b[i]);
    return moved == 0;
#endif
}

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
    // lfOnly: CSV lines end in LF alone, not CRLF. numberTexts: the String
    // columns whose texts are numbers (an exact Int64 or decimal), written in
    // JSONL as numbers when they have a number's form, else as texts. With
    // numberTextSlots, rows whose String cells are all such texts are rows of
    // fixed cells, each text packed in a slot of its own (numberTextSlotUnits
    // units at most; pack() refuses a row with a longer one).
    TableFormatter(TableFormat format, const QVector<QString>& names, const QVector<MetaTypeColumn>& types,
                   bool lfOnly = false, const QVector<bool>& numberTexts = QVector<bool>(),
                   bool numberTextSlots = true);
    // The columns of the row, as they stand. When its cells are set (a row that
    // is delivered), a row of Float and Key cells only whose cells lie side by
    // side is packed as one copy of their bytes for as long as the cells stay
    // where they are, as an action's cells mostly do.
    TableFormatter(TableFormat format, const OneRow& row, bool lfOnly = false,
                   const QVector<bool>& numberTexts = QVector<bool>(), bool numberTextSlots = true);

    // Units a number text's slot holds: an Int64's 20 and a short decimal's.
    static constexpr size_t numberTextSlotUnits = 23;

    // The header line (nothing for JSONL).
    void header(TextBuffer& out) const;
    // One row of the host. row() and pack() write nothing and return false when
    // the row's columns are not those this was made for (or, for pack(), a
    // number text is longer than its slot: see hasColumnsOf).
    bool row(TextBuffer& out, const OneRow& row) const;
    // Whether the row has the count and types of columns this was made for.
    bool hasColumnsOf(const OneRow& row) const { return sameTypes(row); }
    // Copies the row's cells one after the other: texts in their own byte form,
    // Float and Key cells in 8 bytes each (a Key's 4, then zeros). A row of
    // fixed cells only (Float, Key and slotted number texts) takes a multiple
    // of 16 bytes, each cell where the formatter says (written fastest when out
    // holds only such rows, from a 16-byte boundary).
    bool pack(TextBuffer& out, const OneRow& row) const;
    // Whether pack() copies the cells of the row, as they lie now, at once
    // (see the constructor); a formatter made from the row may when this does not.
    bool copiesCellsOf(const OneRow& row) const { return !textSlots && placesCellsOf(row); }
    // Whether pack() copies the numbers of the row, as they lie now, at once:
    // all its cells but its number texts, which are copied each to its slot.
    bool placesCellsOf(const OneRow& row) const { return sideBySideBytes && sameTypes(row) && cellsInPlace(row); }
    // How pack() copies a row that copiesCellsOf(): the cell addresses the row
    // has, the bytes it copies from the first, and the bytes it writes for them
    // (a multiple of 16, see streamCopy).
    struct InPlaceCopy
    {
        const char* const* cells;
        size_t cellCount;
        const char* from;
        size_t bytes;
        size_t rowBytes;
    };
    InPlaceCopy inPlaceCopy() const
    {
        return {sideBySide.data(), sideBySide.size(), sideBySideFrom, sideBySideBytes, fixedCellBytes};
    }
    // Whether pack() writes rows of these columns with streaming stores itself
    // (fixed cells only), a whole 16 bytes at a time.
    bool packsStreamed() const { return fixedOnly; }
    // Whether rows of these columns are rows of fixed cells (Float, Key and
    // number texts in slots), whose numbers pack() may copy at once (placesCellsOf).
    bool packsFixedCells() const { return fixedOnly; }
    // Rows of fixed cells with number texts: pack() of such a row, of the types
    // this was made for, straight into room of textRowRoom() bytes at p (from
    // a 16-byte boundary); returns the end, or null when a text is too long.
    bool packsTextRows() const { return fixedOnly && textSlots; }
    size_t textRowRoom() const;
    char* packTextRow(char* p, const OneRow& row) const;
    // Tells formatters apart: a copy has its original's, no other formatter of
    // the process has it (an address may be reused, this never is).
    quint64 serial() const { return serialNumber; }
    // The rows whose cells pack() wrote one after the other from packed;
    // returns the end of their cells.
    const char* packedRows(TextBuffer& out, const char* packed, size_t rows) const;

private:
    // The row has these columns' count and types, checked before any cell is read.
    bool sameTypes(const OneRow& row) const
    {
        const int columns = row.numberOfColumns;
        if (size_t(columns) != types.size())
            return false;
        if (row.layoutStamp() == typesStamp)
            return true;
        const MetaTypeColumn* const wanted = types.data();
        // Without a branch per column, and in bits that SSE2 compares several
        // at once: this runs for every row.
        unsigned differ = 0;
        for (int i = 0; i < columns; ++i)
            differ |= unsigned(row.getMetaType(i).type) ^ unsigned(wanted[i]);
        return differ == 0;
    }
    // Where each cell of a row of fixed cells only is packed: side by side as
    // in the row it was made from when those cells allow one copy, else 8
    // bytes apart.
    void placeFixedCells(const OneRow* row);
    // A row of Float and Key cells only, packed as placed, streamed at p.
    void packFixed(char* p, const OneRow& row) const;
    // A row of fixed cells with number texts, streamed: its numbers as placed,
    // then its texts' cells one after the other, each in whole 16 bytes; false
    // (nothing committed) when a text is longer than numberTextSlotUnits.
    bool packWithTexts(TextBuffer& out, const OneRow& row) const;
    // The row's cells are where the one copy of them expects them.
    bool cellsInPlace(const OneRow& row) const
    {
        return textSlots ? numbersInPlace(row) : sameAddresses(row.cellAddresses, sideBySide.data(), sideBySide.size());
    }
    // Without a branch per cell, as sameAddresses.
    bool numbersInPlace(const OneRow& row) const
    {
        uintptr_t moved = 0;
        const size_t count = numberAddresses.size();
        for (size_t i = 0; i < count; ++i)
            moved |= (reinterpret_cast<uintptr_t>(row.cellAddresses[i]) ^
                      reinterpret_cast<uintptr_t>(numberAddresses[i])) & numberMask[i];
        return moved == 0;
    }
    // One row, from the host's row or from its packed cells at next; returns
    // the end of the packed cells, or null when the host's row does not fit.
    template<bool packed>
    const char* writeRow(TextBuffer& out, const OneRow* row, const char* next) const;
    // writeRow for rows with String cells, in one form known as it is compiled.
    template<TableFormat form, bool packed>
    const char* writeMixedRow(TextBuffer& out, const OneRow* row, const char* next) const;
    // writeRow for rows of Float and Key cells only, which are most rows of
    // numbers: no text to make room for, so one room and no type per cell.
    // With inOrder (cellsInOrder), the cells are packed 8 bytes apart in column order.
    // With a fixedCount, rows of that many cells (else fixedCells.size()).
    // With texts, number texts may be among the cells.
    template<bool json, bool packed, bool inOrder, bool texts, size_t fixedCount = 0>
    const char* writeFixedRow(TextBuffer& out, const OneRow* row, const char* next) const;
    // packedRows for packed rows of fixed cells in column order.
    template<bool json, bool texts, size_t fixedCount>
    const char* fixedRowsInOrder(TextBuffer& out, const char* packed, size_t rows) const;
    using RowsWriter = const char* (TableFormatter::*)(TextBuffer&, const char*, size_t) const;
    // fixedRowsInOrder for rows of 0 (any count) to sizeof...(counts) - 1 cells.
    template<bool json, bool texts, size_t... counts>
    static constexpr std::array<RowsWriter, sizeof...(counts)> rowsWriters(std::index_sequence<counts...>)
    {
        return {{&TableFormatter::fixedRowsInOrder<json, texts, counts>...}};
    }

    TableFormat format;
    quint64 serialNumber;
    std::vector<MetaTypeColumn> types;
    quint64 typesStamp = 0; // of the row these types were read from (0: none)
    size_t fixedCellBytes = 0; // of the Key and Float cells of a row, packed (rows of numbers only: padded)
    bool fixedOnly = false;    // no String cell but number texts in slots: a row's numbers take fixedCellBytes
    // What comes around the cells (separators, keys), as offset and size in pieces.
    std::string pieces;
    // For each column, the piece before its cell and its type, side by side for the row's loop.
    struct ColumnPiece
    {
        quint32 at;
        quint32 size;
        MetaTypeColumn type;
        bool numberText;
    };
    std::vector<ColumnPiece> before;
    std::pair<size_t, size_t> rowStart;
    std::pair<size_t, size_t> rowEnd;
    // Rows of fixed cells only: for each cell, where its piece (the row's start
    // with the first) is in fixedPieces, its size, and whether it is a Key cell
    // or a number text.
    struct FixedCell
    {
        quint32 pieceAt;
        quint32 pieceSize;
        quint32 packedAt; // a number's offset in the packed row (texts follow the numbers)
        bool key;
        bool text;
    };
    std::vector<FixedCell> fixedCells;
    // At most 64 fixed cells, the numbers packed 8 bytes apart in column order
    // (each text in its slot after them); a bit for each Key cell and each text.
    bool cellsInOrder = false;
    quint64 keyColumns = 0;
    quint64 textColumns = 0;
    size_t textSlots = 0; // number texts among the fixed cells
    std::vector<quint32> textCellIndex;   // their columns
    std::vector<quint32> numberCellIndex; // the other fixed cells' columns
    bool packedInOrder() const;
    // The cells packed by one copy: the row's cell addresses, and the bytes
    // from the first of them that hold them all (0: no such copy).
    std::vector<const char*> sideBySide;
    // With number texts, the row's cell addresses for the copy, a text's null, and
    // which of them count.
    std::vector<const char*> numberAddresses;
    std::vector<uintptr_t> numberMask;
    const char* sideBySideFrom = nullptr;
    size_t sideBySideBytes = 0;
    std::string fixedPieces;
    size_t rowRoom = 0; // a row's bytes at most, its texts aside
    std::string headerLine;
};
