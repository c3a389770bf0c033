#include "tableformat.h"

#include "host/cells.h"
#include "celltext.h"
#include "host/onerow.h"
#include "streamingappend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

namespace
{
// Pieces are padded and rows have slack, so that a short piece is one 16-byte copy.
constexpr size_t pieceSlack = 16;
// Room a row asks for beyond its own: what a few short texts take at most.
constexpr size_t textSlack = 1024;
const char nullPiece[pieceSlack] = "null";
// A CSV row whose only cell is empty, and the separator that the row's end replaces:
// CSV readers skip a blank line.
const char quotedEmpty[pieceSlack] = "\"\",";

inline char* put(char* out, const char* piece, size_t size)
{
    if (size <= pieceSlack)
        std::memcpy(out, piece, pieceSlack);
    else
        std::memcpy(out, piece, size);
    return out + size;
}

// A Key cell's text: nothing when missing, or JSON's null.
inline char* putKey(char* out, const char* cell, bool json)
{
    const quint32 key = Cells::keyCellValue(cell);
    if (key != Cells::missingKey)
        return writeUnsigned(out, key);
    return json ? put(out, nullPiece, 4) : out;
}

// A Float cell's text: nothing when missing, or JSON's null. A missing cell's
// bits are a NaN's, so they are told apart only where a value is not a whole
// number; in JSON, values that are not finite in quotes. With inlineShort, a
// short decimal is written without a call: for the loops over a batch's rows;
// the row-at-a-time loop keeps the call, and runs slower without it
// (bench/runner/table_format_bench).
template<bool inlineShort = false>
inline char* putFloat(char* out, const char* cell, bool json)
{
    quint64 bits;
    std::memcpy(&bits, cell, 8);
    return writeDoubleBits(out, bits, [json](char* at, quint64 notWhole) {
        if (notWhole == Cells::missingFloatBits)
            return json ? put(at, nullPiece, 4) : at;
        double value;
        std::memcpy(&value, &notWhole, 8);
        return inlineShort ? writeNotWholeDoubleInline(at, value, json) : writeNotWholeDouble(at, value, json);
    });
}

// Two fixed cells of a row of fixed cells only (streamed at a 16-byte boundary). The
// batch's lines were last read by the worker that formatted it: an ordinary
// store would first take each line back from that worker's cache, and the run
// thread would wait on every one. A streaming store does not, so the pipeline
// fences before a batch is handed on.
inline void streamPair(char* at, quint64 first, quint64 second)
{
#if defined(__SSE2__)
    if ((reinterpret_cast<uintptr_t>(at) & 15) == 0)
    {
        _mm_stream_si128(reinterpret_cast<__m128i*>(at),
                         _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first)));
        return;
    }
#endif
    std::memcpy(at, &first, 8);
    std::memcpy(at + 8, &second, 8);
}

// Most bytes of a number text's cell on the fast path: a one-byte prefix and its units.
constexpr size_t textSlotBytes = 1 + 2 * TableFormatter::numberTextSlotUnits;

// A number text's cell as the general path writes it: in CSV and TSV as any
// text, in JSON as a number when it has a number's form. *end: the cell's end.
inline char* putNumberText(char* out, const char* cell, TableFormat format, const char** end)
{
    quint32 n;
    const int prefix = Cells::readPrefix(cell, &n);
    const size_t count = n ? n - 1 : 0;
    *end = cell + prefix + 2 * count;
    if (n == 0)
        return format == TableFormat::Jsonl ? put(out, nullPiece, 4) : out;
    const uchar* const units = reinterpret_cast<const uchar*>(cell + prefix);
    switch (format)
    {
    case TableFormat::Csv: return writeCsvText(out, units, count);
    case TableFormat::Tsv: return writeTsvText(out, units, count);
    case TableFormat::Jsonl:
    case TableFormat::GeoJson: break;
    }
    return isJsonNumber(units, count) ? putNumberUnits(out, units, count) : writeJsonText(out, units, count);
}

// A packed row of fixed cells placed side by side is assembled here when its
// cells have moved: at most this many bytes.
constexpr size_t sideBySideRoom = 256;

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

// A text in a form known as it is compiled; GeoJSON's properties are JSON text.
template<TableFormat form>
inline char* formText(char* out, const uchar* units, size_t count)
{
    if constexpr (form == TableFormat::Csv)
        return writeCsvText(out, units, count);
    else if constexpr (form == TableFormat::Tsv)
        return writeTsvText(out, units, count);
    else
        return writeJsonText(out, units, count);
}

char* writeText(char* out, TableFormat format, const uchar* units, size_t count)
{
    switch (format)
    {
    case TableFormat::Csv: return formText<TableFormat::Csv>(out, units, count);
    case TableFormat::Tsv: return formText<TableFormat::Tsv>(out, units, count);
    case TableFormat::Jsonl:
    case TableFormat::GeoJson: return formText<TableFormat::Jsonl>(out, units, count);
    }
    return out;
}

void appendText(std::string& out, TableFormat format, const QString& text)
{
    const QByteArray units = unitsOf(text);
    const size_t count = size_t(text.size());
    std::string piece(textRoom(count), '\0');
    char* end = writeText(&piece[0], format, reinterpret_cast<const uchar*>(units.constData()), count);
    out.append(piece.data(), size_t(end - piece.data()));
}

// Copies size bytes with moves that overlap rather than by a call: most texts
// are short, and a row holds several.
inline void copyCell(char* out, const char* cell, size_t size)
{
    if (size >= 16)
    {
        for (size_t at = 0; at + 16 < size; at += 16)
            std::memcpy(out + at, cell + at, 16);
        std::memcpy(out + size - 16, cell + size - 16, 16);
    }
    else if (size >= 8)
    {
        std::memcpy(out, cell, 8);
        std::memcpy(out + size - 8, cell + size - 8, 8);
    }
    else if (size >= 4)
    {
        std::memcpy(out, cell, 4);
        std::memcpy(out + size - 4, cell + size - 4, 4);
    }
    else
    {
        // One to three bytes: a cell holds at least its length's prefix.
        out[0] = cell[0];
        out[size / 2] = cell[size / 2];
        out[size - 1] = cell[size - 1];
    }
}

inline size_t stringCellSize(const char* cell)
{
    quint32 n;
    const int prefix = Cells::readPrefix(cell, &n);
    return size_t(prefix) + (n ? 2 * size_t(n - 1) : 0);
}

// The 8 bytes of a cell of size bytes from at (< size), zeros past its end:
// no byte past the end is read.
inline quint64 cellWord(const char* cell, size_t size, size_t at)
{
    quint64 word = 0;
    const size_t left = size - at;
    if (left >= 8)
    {
        std::memcpy(&word, cell + at, 8);
        return word;
    }
    if (size >= 8)
    {
        std::memcpy(&word, cell + size - 8, 8);
        return word >> (8 * (8 - left));
    }
    if (size >= 4)
    {
        quint32 low, high;
        std::memcpy(&low, cell, 4);
        std::memcpy(&high, cell + size - 4, 4);
        return quint64(low) | (quint64(high) >> (8 * (8 - size))) << 32;
    }
    // One to three bytes: a cell holds at least its length's prefix.
    return quint64(quint8(cell[0])) | quint64(quint8(cell[size / 2])) << (8 * (size / 2)) |
           quint64(quint8(cell[size - 1])) << (8 * (size - 1));
}

// Whole 16 bytes: what a number text's cell takes in a packed row.
inline size_t paddedCellSize(size_t size)
{
    return (size + 15) & ~size_t(15);
}

std::atomic<quint64> nextSerial{1};
} // namespace

TableFormatter::TableFormatter(TableFormat format, const QVector<QString>& names, const QVector<MetaTypeColumn>& types,
                               bool lfOnly, const QVector<bool>& numberTexts, bool numberTextSlots)
    : format(format), serialNumber(nextSerial++), types(types.begin(), types.end())
{
    const bool json = format == TableFormat::Jsonl;
    const auto addPiece = [this](const std::string& piece) {
        const std::pair<size_t, size_t> at{pieces.size(), piece.size()};
        pieces += piece;
        rowRoom += piece.size() + pieceSlack;
        return at;
    };
    rowStart = addPiece(json ? "{" : "");
    const auto slotted = [&](int i) { return numberTextSlots && types.at(i) == MetaTypeString && numberTexts.value(i); };
    fixedOnly = true;
    for (int i = 0; i < types.size(); ++i)
    {
        fixedOnly = fixedOnly && (types.at(i) != MetaTypeString || slotted(i));
        fixedCellBytes += types.at(i) == MetaTypeString ? 0 : 8;
        std::string piece;
        if (i)
            piece += format == TableFormat::Tsv ? '\t' : ',';
        if (json)
        {
            appendText(piece, format, names.value(i));
            piece += ':';
        }
        const std::pair<size_t, size_t> at = addPiece(piece);
        before.push_back({quint32(at.first), quint32(at.second), types.at(i),
                          types.at(i) == MetaTypeString && numberTexts.value(i)});
        rowRoom += doubleRoom + 2 + (slotted(i) ? textRoom(numberTextSlotUnits) : 0);
    }
    const std::string end = json ? "}\n" : format == TableFormat::Csv && !lfOnly ? "\r\n" : "\n";
    rowEnd = addPiece(end);
    if (fixedOnly)
    {
        for (int i = 0; i < types.size(); ++i)
        {
            const quint32 at = quint32(fixedPieces.size());
            if (i == 0)
                fixedPieces.append(pieces, rowStart.first, rowStart.second);
            fixedPieces.append(pieces, before[size_t(i)].at, before[size_t(i)].size);
            const bool text = types.at(i) == MetaTypeString;
            fixedCells.push_back({at, quint32(fixedPieces.size() - at), 0, types.at(i) == MetaTypeKey, text});
            if (types.at(i) == MetaTypeKey && i < 64)
                keyColumns |= quint64(1) << i;
            if (text && i < 64)
                textColumns |= quint64(1) << i;
            (text ? textCellIndex : numberCellIndex).push_back(quint32(i));
            textSlots += text ? 1 : 0;
        }
        fixedPieces.append(pieceSlack, '\0');
        placeFixedCells(nullptr);
    }
    pieces.append(pieceSlack, '\0');
    if (json)
        return;
    for (int i = 0; i < names.size(); ++i)
    {
        if (i)
            headerLine += format == TableFormat::Csv ? ',' : '\t';
        appendText(headerLine, format, names.at(i));
    }
    headerLine += end;
}

TableFormatter::TableFormatter(TableFormat format, const OneRow& row, bool lfOnly, const QVector<bool>& numberTexts,
                               bool numberTextSlots)
    : TableFormatter(format, row.getColNamesDeep(), typesOf(row), lfOnly, numberTexts, numberTextSlots)
{
    typesStamp = row.layoutStamp();
    if (fixedOnly)
        placeFixedCells(&row);
}

void TableFormatter::placeFixedCells(const OneRow* row)
{
    const size_t count = fixedCells.size();
    for (size_t i = 0; i < count; ++i)
        fixedCells[i].packedAt = quint32(8 * i);
    // Whole 16 bytes, so that every row of a batch stays aligned for streaming;
    // texts follow the numbers, each in whole 16 bytes too.
    const auto padded = [](size_t bytes) { return (bytes + 15) & ~size_t(15); };
    size_t numberBytes = padded(8 * count);
    sideBySide.clear();
    numberAddresses.clear();
    numberMask.clear();
    sideBySideFrom = nullptr;
    sideBySideBytes = 0;
    // The numbers side by side when one copy takes them.
    const auto settle = [&]() {
        cellsInOrder = packedInOrder();
        fixedCellBytes = numberBytes;
    };
    std::vector<size_t> order;
    for (size_t i = 0; i < count; ++i)
        if (!fixedCells[i].text)
            order.push_back(i);
    if (!row || !row->cellAddresses || order.empty() || order.size() > sideBySideRoom / 4)
        return settle();
    const char* const* cells = row->cellAddresses;
    const auto address = [cells](size_t i) { return reinterpret_cast<uintptr_t>(cells[i]); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return address(a) < address(b); });
    const uintptr_t from = address(order.front());
    if (from == 0)
        return settle();
    // One copy reads the bytes between the cells too: only a gap of at most 8
    // bytes (the rest of a Key's 8-byte slot, or the slot of a number text's
    // column) is allowed, which lies on the page of a cell beside it and, where
    // allocations are kept apart, within theirs; cells may not overlap.
    uintptr_t end = from;
    for (const size_t i : order)
    {
        const uintptr_t at = address(i);
        if (at < end || at - end > 8 || (at - from) % 4 != 0)
            return settle();
        end = at + (fixedCells[i].key ? 4 : 8);
    }
    if (end - from > sideBySideRoom)
        return settle();
    for (const size_t i : order)
        fixedCells[i].packedAt = quint32(address(i) - from);
    for (size_t i = 0; i < count; ++i)
        if (!fixedCells[i].text)
            sideBySide.push_back(cells[i]);
    if (textSlots)
        for (size_t i = 0; i < count; ++i)
        {
            numberAddresses.push_back(fixedCells[i].text ? nullptr : cells[i]);
            numberMask.push_back(fixedCells[i].text ? 0 : ~uintptr_t(0));
        }
    sideBySideFrom = cells[order.front()];
    sideBySideBytes = size_t(end - from);
    numberBytes = padded(sideBySideBytes);
    settle();
}

bool TableFormatter::packedInOrder() const
{
    if (fixedCells.size() > 64)
        return false;
    for (size_t i = 0; i < fixedCells.size(); ++i)
        if (!fixedCells[i].text && fixedCells[i].packedAt != 8 * i)
            return false;
    return true;
}

void TableFormatter::header(TextBuffer& out) const
{
    out.append(headerLine.data(), headerLine.size());
}

template<bool json, bool packed, bool inOrder, bool texts, size_t fixedCount>
const char* TableFormatter::writeFixedRow(TextBuffer& out, const OneRow* row, const char* next) const
{
    const size_t count = fixedCount ? fixedCount : fixedCells.size();
    const char* const* cellAt = nullptr;
    if (!packed)
    {
        if (!sameTypes(*row))
            return nullptr;
        cellAt = row->cellAddresses;
    }
    // In locals: every byte stored through p might otherwise alias the members.
    const FixedCell* const cells = fixedCells.data();
    const char* const piecesAt = fixedPieces.data();
    const quint64 keys = keyColumns;
    const quint64 textBits = texts ? textColumns : 0;
    const TableFormat form = format;
    // Packed, each text's cell follows the one before, after the numbers, in
    // whole 16 bytes from the row's start.
    const char* textAt = packed ? next + fixedCellBytes : nullptr;
    const auto putText = [&](char* to, size_t i) {
        const char* end;
        to = putNumberText(to, packed ? textAt : cellAt[i], form, &end);
        if (packed)
            textAt = next + paddedCellSize(size_t(end - next));
        return to;
    };
    char* p = out.room(rowRoom);
    if constexpr (!json)
    {
        // Separators alone between the cells: one byte after each, the last
        // giving way to the row's end.
        const char separator = format == TableFormat::Tsv ? '\t' : ',';
        char* const first = p;
        for (size_t i = 0; i < count; ++i)
        {
            if constexpr (inOrder)
            {
                if (texts && (textBits >> i) & 1)
                    p = putText(p, i);
                else
                {
                    const char* const at = packed ? next + 8 * i : cellAt[i];
                    p = (keys >> i) & 1 ? putKey(p, at, false) : putFloat<packed>(p, at, false);
                }
            }
            else
            {
                const FixedCell cell = cells[i];
                if (cell.text)
                    p = putText(p, i);
                else
                {
                    const char* const at = packed ? next + cell.packedAt : cellAt[i];
                    p = cell.key ? putKey(p, at, false) : putFloat<packed>(p, at, false);
                }
            }
            *p++ = separator;
        }
        if (count == 1 && p == first + 1 && format == TableFormat::Csv)
            p = put(first, quotedEmpty, 3);
        p = put(p - 1, pieces.data() + rowEnd.first, rowEnd.second);
        out.commit(p);
        return packed ? texts && textSlots ? textAt : next + fixedCellBytes : piecesAt;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const FixedCell cell = cells[i];
        p = put(p, piecesAt + cell.pieceAt, cell.pieceSize);
        if constexpr (inOrder)
        {
            if (texts && (textBits >> i) & 1)
                p = putText(p, i);
            else
            {
                const char* const at = packed ? next + 8 * i : cellAt[i];
                p = (keys >> i) & 1 ? putKey(p, at, json) : putFloat<packed>(p, at, json);
            }
        }
        else
        {
            if (cell.text)
                p = putText(p, i);
            else
            {
                const char* const at = packed ? next + cell.packedAt : cellAt[i];
                p = cell.key ? putKey(p, at, json) : putFloat<packed>(p, at, json);
            }
        }
    }
    p = put(p, pieces.data() + rowEnd.first, rowEnd.second);
    out.commit(p);
    return packed ? texts && textSlots ? textAt : next + fixedCellBytes : piecesAt;
}

template<TableFormat form, bool packed>
const char* TableFormatter::writeMixedRow(TextBuffer& out, const OneRow* row, const char* next) const
{
    constexpr bool json = form == TableFormat::Jsonl;
    if (!packed && !sameTypes(*row))
        return nullptr;
    // In locals: every byte stored through p might otherwise alias the members.
    const ColumnPiece* const columns = before.data();
    const size_t count = before.size();
    const char* const piecesAt = pieces.data();
    const size_t rest = rowRoom;
    // Room for short texts beside the row's own, so that most texts need no room of their own.
    size_t asked = rest + textSlack;
    char* p = out.room(asked);
    char* roomEnd = p + asked;
    p = put(p, piecesAt + rowStart.first, rowStart.second);
    char* const first = p;
    for (size_t i = 0; i < count; ++i)
    {
        const ColumnPiece column = columns[i];
        const char* cell = packed ? next : row->cellAddresses[i];
        p = put(p, piecesAt + column.at, column.size);
        switch (column.type)
        {
        case MetaTypeString:
        {
            quint32 n;
            const int prefix = Cells::readPrefix(cell, &n);
            const size_t units = n ? n - 1 : 0;
            next = cell + prefix + 2 * units;
            if (n == 0)
            {
                if (json)
                    p = put(p, nullPiece, 4);
                break;
            }
            // A text needs its room with the row's still ahead of it.
            const size_t needed = textRoom(units) + rest;
            if (size_t(roomEnd - p) < needed)
            {
                out.commit(p);
                asked = needed + textSlack;
                p = out.room(asked);
                roomEnd = p + asked;
            }
            if (json && column.numberText && isJsonNumber(reinterpret_cast<const uchar*>(cell + prefix), units))
                p = putNumberUnits(p, reinterpret_cast<const uchar*>(cell + prefix), units);
            else
                p = formText<form>(p, reinterpret_cast<const uchar*>(cell + prefix), units);
            break;
        }
        case MetaTypeKey:
            next = cell + 8;
            p = putKey(p, cell, json);
            break;
        case MetaTypeFloat:
            next = cell + 8;
            p = putFloat(p, cell, json);
            break;
        }
    }
    if constexpr (form == TableFormat::Csv)
        if (count == 1 && p == first)
            p = put(p, quotedEmpty, 2);
    p = put(p, piecesAt + rowEnd.first, rowEnd.second);
    out.commit(p);
    return packed ? next : piecesAt;
}

template<bool packed>
const char* TableFormatter::writeRow(TextBuffer& out, const OneRow* row, const char* next) const
{
    const bool json = format == TableFormat::Jsonl;
    // A host row with number texts is written by the general path, which is
    // as quick for it: the fast one carries them for the packing.
    if (!fixedCells.empty() && (packed || !textSlots))
    {
        // Cells in column order, 8 bytes apart, as the reader's value slots lie:
        // each cell's place and kind without the table. Packed, such rows go
        // through packedRows' loops and never come here.
        if constexpr (!packed)
            if (cellsInOrder)
            {
                if (textSlots)
                    return json ? writeFixedRow<true, false, true, true>(out, row, next)
                                : writeFixedRow<false, false, true, true>(out, row, next);
                return json ? writeFixedRow<true, false, true, false>(out, row, next)
                            : writeFixedRow<false, false, true, false>(out, row, next);
            }
        return json ? writeFixedRow<true, packed, false, true>(out, row, next)
                    : writeFixedRow<false, packed, false, true>(out, row, next);
    }
    switch (format)
    {
    case TableFormat::Csv: return writeMixedRow<TableFormat::Csv, packed>(out, row, next);
    case TableFormat::Tsv: return writeMixedRow<TableFormat::Tsv, packed>(out, row, next);
    case TableFormat::Jsonl:
    case TableFormat::GeoJson: break;
    }
    return writeMixedRow<TableFormat::Jsonl, packed>(out, row, next);
}

bool TableFormatter::row(TextBuffer& out, const OneRow& row) const
{
    return writeRow<false>(out, &row, nullptr) != nullptr;
}

bool TableFormatter::pack(TextBuffer& out, const OneRow& row) const
{
    if (!sameTypes(row))
        return false;
    const size_t count = types.size();
    const MetaTypeColumn* const wanted = types.data();
    const char* const* const cells = row.cellAddresses;
    // One room for the fixed cells; each text asks for its own.
    if (fixedOnly && textSlots)
        return packWithTexts(out, row);
    char* p = out.room(fixedCellBytes);
    if (fixedOnly)
    {
        packFixed(p, row);
        out.commit(p + fixedCellBytes);
        return true;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const char* cell = cells[i];
        switch (wanted[i])
        {
        case MetaTypeFloat:
            std::memcpy(p, cell, 8);
            p += 8;
            break;
        case MetaTypeKey:
        {
            quint64 bits = 0;
            std::memcpy(&bits, cell, 4);
            std::memcpy(p, &bits, 8);
            p += 8;
            break;
        }
        case MetaTypeString:
        {
            const size_t size = stringCellSize(cell);
            out.commit(p);
            p = out.room(size + fixedCellBytes);
            copyCell(p, cell, size);
            p += size;
            break;
        }
        }
    }
    out.commit(p);
    return true;
}

void TableFormatter::packFixed(char* p, const OneRow& row) const
{
    const char* const* const cells = row.cellAddresses;
    const size_t count = fixedCells.size();
    const FixedCell* const placed = fixedCells.data();
    if (sideBySideBytes)
    {
        if (cellsInPlace(row))
            return streamCopy(p, sideBySideFrom, sideBySideBytes);
        alignas(16) char assembled[sideBySideRoom];
        std::memset(assembled, 0, fixedCellBytes);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(assembled + placed[i].packedAt, cells[i], placed[i].key ? 4 : 8);
        return streamCopy(p, assembled, fixedCellBytes);
    }
    const auto bitsOf = [&](size_t i) {
        quint64 bits = 0;
        if (placed[i].key)
            std::memcpy(&bits, cells[i], 4);
        else
            std::memcpy(&bits, cells[i], 8);
        return bits;
    };
    for (size_t i = 0; i < count; i += 2)
        streamPair(p + 8 * i, bitsOf(i), i + 1 < count ? bitsOf(i + 1) : 0);
}

bool TableFormatter::packWithTexts(TextBuffer& out, const OneRow& row) const
{
    char* const end = packTextRow(out.room(textRowRoom()), row);
    if (!end)
        return false;
    out.commit(end);
    return true;
}

size_t TableFormatter::textRowRoom() const
{
    return fixedCellBytes + textSlots * paddedCellSize(textSlotBytes);
}

char* TableFormatter::packTextRow(char* const p, const OneRow& row) const
{
    const char* const* const cells = row.cellAddresses;
    const FixedCell* const placed = fixedCells.data();
    if (sideBySideBytes && cellsInPlace(row))
        streamCopy(p, sideBySideFrom, sideBySideBytes);
    else
    {
        const auto bitsOf = [&](size_t i) {
            quint64 bits = 0;
            if (i < fixedCells.size() && !placed[i].text)
                std::memcpy(&bits, cells[i], placed[i].key ? 4 : 8);
            return bits;
        };
        if (sideBySideBytes)
        {
            alignas(16) char assembled[sideBySideRoom];
            std::memset(assembled, 0, fixedCellBytes);
            for (const quint32 i : numberCellIndex)
                std::memcpy(assembled + placed[i].packedAt, cells[i], placed[i].key ? 4 : 8);
            streamCopy(p, assembled, fixedCellBytes);
        }
        else
            for (size_t i = 0; i < fixedCells.size(); i += 2)
                streamPair(p + 8 * i, bitsOf(i), bitsOf(i + 1));
    }
    // Each text's cell as it lies, its prefix and UTF-16 units, in words made
    // in registers (a cell gathered in memory would be stored in pieces and
    // read back whole, which stalls), streamed as the numbers are.
    char* at = p + fixedCellBytes;
    for (const quint32 i : textCellIndex)
    {
        const char* const cell = cells[i];
        const size_t size = stringCellSize(cell);
        if (size > textSlotBytes)
            return nullptr;
        for (size_t word = 0; word < size; word += 16)
            streamPair(at + word, cellWord(cell, size, word), word + 8 < size ? cellWord(cell, size, word + 8) : 0);
        at += paddedCellSize(size);
    }
    return at;
}

template<bool json, bool texts, size_t fixedCount>
const char* TableFormatter::fixedRowsInOrder(TextBuffer& out, const char* packed, size_t rows) const
{
    for (size_t i = 0; i < rows; ++i)
        packed = writeFixedRow<json, true, true, texts, fixedCount>(out, nullptr, packed);
    return packed;
}

const char* TableFormatter::packedRows(TextBuffer& out, const char* packed, size_t rows) const
{
    if (!fixedCells.empty() && cellsInOrder)
    {
        // Chosen once a batch; for tables of a few numbers, as most are, a loop
        // over a row's cells that knows their count as it is compiled, unrolled.
        static constexpr auto separated = rowsWriters<false, false>(std::make_index_sequence<9>());
        static constexpr auto jsonLines = rowsWriters<true, false>(std::make_index_sequence<9>());
        static constexpr auto separatedTexts = rowsWriters<false, true>(std::make_index_sequence<9>());
        static constexpr auto jsonLinesTexts = rowsWriters<true, true>(std::make_index_sequence<9>());
        const bool json = format == TableFormat::Jsonl;
        const auto& writers = textSlots ? (json ? jsonLinesTexts : separatedTexts) : json ? jsonLines : separated;
        const size_t count = fixedCells.size();
        return (this->*writers[count < writers.size() ? count : 0])(out, packed, rows);
    }
    for (size_t i = 0; i < rows; ++i)
        packed = writeRow<true>(out, nullptr, packed);
    return packed;
}
