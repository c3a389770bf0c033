/*
 * Decodes the variable-length fields of a record, whose fixed part holds only a four-byte entry
 * per field. locateValue reads the entry and finds the bytes, either inside the entry itself or in
 * the record's variable part. Each decoder then passes empty, missing and invalid entries to
 * settleWithoutBytes, and for the rest sizes a cell, allocates it from rowBuffer and fills it.
 * Files without this layout knowledge, such as the shape decoder, get at the bytes through
 * locateVariableValue.
 */
#include "cells.h"
#include "decoders.h"
#include "mainui.h"
#include "textwidening.h"

#include <cstring>

using namespace DecoderSupport;

namespace
{
// Entry 0 is Empty and entry 1 Missing. Tiny values of one to three bytes sit in the entry itself,
// while Value lies elsewhere in the record.
enum class Entry
{
    Empty,
    Missing,
    Tiny,
    Value,
    Invalid,
};

// Points into the record and owns nothing, so it is good only until the record buffer moves.
// Filled for Tiny and Value alone.
struct VariableValue
{
    const char* bytes;
    quint32 length;
};

// Where the value of the entry at field lies. Every distance and length is checked
// against the record's variable part, recordStart + fixedSize + 4 up to recordEnd.
inline Entry locateValue(const ActionAlteryxRead* action, const char* field, VariableValue* value)
{
    const quint32 e = readU32(field);
    if (e <= 1)
        return e == 0 ? Entry::Empty : Entry::Missing;
    // Top bit clear and bit 28 or 29 set marks a tiny value, with its byte count in the top four
    // bits. The bytes 41 42 00 20 read as 0x20004241: two bytes, "AB". With bit 30 set as well the
    // count exceeds 3, as in 0x50000000, and the entry is invalid.
    if (!(e & 0x80000000u) && (e & 0x30000000u))
    {
        const quint32 count = e >> 28;
        if (count > 3)
            return Entry::Invalid;
        value->bytes = field;
        value->length = count;
        return Entry::Tiny;
    }
    const qint64 recordLength = action->recordEnd - action->recordStart;
    // The distance counts from the entry, not from the record's start. With fixedSize 20, an entry
    // of 14 at offset 10 leads to 24, the first position allowed. In 64 bits the sum cannot wrap.
    const qint64 lengthAt = qint64(field - action->recordStart) + qint64(e);
    if (lengthAt < qint64(action->fixedSize) + 4 || lengthAt >= recordLength)
        return Entry::Invalid;
    const char* word = action->recordStart + lengthAt;
    qint64 dataAt;
    quint32 length;
    // An odd first byte is a one-byte length of up to 127: 0x0B means 5 bytes. Otherwise four
    // bytes hold the doubled length: 0x00000190 means 200.
    if (quint8(word[0]) & 1)
    {
        length = quint8(word[0]) >> 1;
        dataAt = lengthAt + 1;
    }
    else
    {
        // All four length bytes must lie inside the record before they are read.
        if (lengthAt + 4 > recordLength)
            return Entry::Invalid;
        length = readU32(word) >> 1;
        dataAt = lengthAt + 4;
    }
    // A value may end exactly where the record ends.
    if (dataAt + qint64(length) > recordLength)
        return Entry::Invalid;
    value->bytes = action->recordStart + dataAt;
    value->length = length;
    return Entry::Value;
}

Q_DECL_COLD_FUNCTION bool refuseEntry(ActionAlteryxRead* action, const char* field, int column)
{
    MainUI::addLog(LogLevelError,
                   QStringLiteral("Error: invalid variable field (entry %1) at line %2, column %3 of file '%4'")
                       .arg(QString::number(readU32(field)), QString::number(action->recordsRead),
                            QString::number(column), action->expandedFileName()));
    return true;
}

// Entries without bytes of their own: the empty and missing constants, or a refusal.
bool settleWithoutBytes(Entry entry, ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    if (entry == Entry::Invalid)
        return refuseEntry(action, field, column);
    // These cells point at shared constants and take no room in rowBuffer.
    cells[column] = entry == Entry::Empty ? Cells::emptyString : Cells::missingString;
    return false;
}

// Writes units that widen 8-bit bytes; returns one past the last.
inline char* widen(char* out, const char* bytes, quint32 length)
{
    TextWidening::widen(out, reinterpret_cast<const uchar*>(bytes), length);
    return out + 2 * size_t(length);
}
} // namespace

namespace
{
// V_String through an 8-bit conversion; tinyRoom and roomPerByte size the cell.
inline bool decodeVarConvertedText(ActionAlteryxRead* action, const char** cells, const char* field, int column,
                                   TextConversion convert, int tinyRoom, quint32 roomPerByte)
{
    // locateValue leaves this unset for entries without bytes, so they must be settled before
    // value is used.
    VariableValue value;
    const Entry entry = locateValue(action, field, &value);
    if (entry != Entry::Tiny && entry != Entry::Value)
        return settleWithoutBytes(entry, action, cells, field, column);
    switch (entry)
    {
    case Entry::Tiny:
    {
        char* cell = action->rowBuffer.alloc(tinyRoom);
        if (!cell)
            return refuseNoMemory(action, column);
        // One byte is left for the prefix, which is enough for three units. The rooms passed in
        // follow from that: 13 is 1 + 3 * 4 for UTF-8, 7 is 1 + 3 * 2 for detected text.
        cells[column] = convert(value.bytes, int(value.length), cell + 1);
        return false;
    }
    default:
        break;
    }
    // An 8-bit byte makes at most one unit.
    if (value.length > maxCellUnits)
        return refuseTooLong(action, value.length, column);
    // The length test above keeps this within an int, even at four bytes of room per input byte.
    char* cell = action->rowBuffer.alloc(int(roomPerByte * value.length + 4));
    if (!cell)
        return refuseNoMemory(action, column);
    // The prefix is written backwards from cell + 4 and may need fewer than four bytes, so the
    // cell starts at the returned pointer and not necessarily at cell.
    cells[column] = asciiOrConverted(value.bytes, int(value.length), cell + 4, convert);
    return false;
}
} // namespace

bool decodeVarUtf8Text(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeVarConvertedText(action, cells, field, column, utf8ToStringCell, 13, 4);
}

bool decodeVarDetectedText(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeVarConvertedText(action, cells, field, column, detectedTextToStringCell, 7, 2);
}

// Needs no conversion function, as each byte is its own unit. Unlike the UTF-8 and detected
// decoders it keeps zero bytes at the end: 41 00 00 gives three units here and one there.
bool decodeVarLatin1Text(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    VariableValue value;
    int room;
    const Entry entry = locateValue(action, field, &value);
    if (entry != Entry::Tiny && entry != Entry::Value)
        return settleWithoutBytes(entry, action, cells, field, column);
    switch (entry)
    {
    case Entry::Tiny:
        // One prefix byte and three units of two bytes.
        room = 7;
        break;
    default:
        if (value.length > maxCellUnits)
            return refuseTooLong(action, value.length, column);
        room = int(2 * value.length + 4);
        break;
    }
    char* cell = action->rowBuffer.alloc(room);
    if (!cell)
        return refuseNoMemory(action, column);
    // Zero bytes count too: they become U+0000 units.
    widen(cell + Cells::writePrefix(cell, value.length + 1), value.bytes, value.length);
    cells[column] = cell;
    return false;
}

bool decodeVarWideText(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    VariableValue value;
    const Entry entry = locateValue(action, field, &value);
    if (entry != Entry::Tiny && entry != Entry::Value)
        return settleWithoutBytes(entry, action, cells, field, column);
    switch (entry)
    {
    case Entry::Tiny:
    {
        // Whatever the byte count says, the entry holds one unit.
        char* cell = action->rowBuffer.alloc(3);
        if (!cell)
            return refuseNoMemory(action, column);
        // The prefix for one unit: 0x80 combined with units + 1, that is 2.
        cell[0] = char(0x82);
        cell[1] = field[0];
        cell[2] = field[1];
        cells[column] = cell;
        return false;
    }
    default:
        break;
    }
    const quint32 units = value.length / 2;
    if (units > maxCellUnits)
        return refuseTooLong(action, units, column);
    // Room is counted in bytes, so an odd last byte fits too: 7 bytes give 3 units and a room of
    // 11.
    char* cell = action->rowBuffer.alloc(int(value.length + 4));
    if (!cell)
        return refuseNoMemory(action, column);
    // An odd last byte is copied but not counted.
    const int prefix = Cells::writePrefix(cell, units + 1);
    std::memcpy(cell + prefix, value.bytes, value.length);
    cells[column] = cell;
    return false;
}

// Writes a blob as "0x" followed by two hex digits per byte; the bytes 12 AB become 0x21BA.
bool decodeBlobHex(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    static const char digits[] = "0123456789ABCDEF";
    VariableValue value;
    int room;
    const Entry entry = locateValue(action, field, &value);
    if (entry != Entry::Tiny && entry != Entry::Value)
        return settleWithoutBytes(entry, action, cells, field, column);
    switch (entry)
    {
    case Entry::Tiny:
        // One prefix byte plus eight units, "0x" and six digits, at two bytes each.
        room = 17;
        break;
    default:
        // The cell holds 2 * length + 2 units; the limit is solved for length so that the test
        // itself cannot overflow.
        if (value.length > (maxCellUnits - 2) / 2)
            return refuseTooLong(action, 2 * qint64(value.length) + 2, column);
        room = int(4 * value.length + 8);
        break;
    }
    char* cell = action->rowBuffer.alloc(room);
    if (!cell)
        return refuseNoMemory(action, column);
    // The prefix takes units + 1, hence 2 * length + 3.
    char* out = cell + Cells::writePrefix(cell, 2 * value.length + 3);
    out[0] = '0';
    out[1] = 0;
    out[2] = 'x';
    out[3] = 0;
    out += 4;
    const uchar* in = reinterpret_cast<const uchar*>(value.bytes);
    // Low nibble first: the byte 0xAB reads BA.
    for (quint32 i = 0; i < value.length; ++i)
    {
        out[0] = digits[in[i] & 0x0F];
        out[1] = 0;
        out[2] = digits[in[i] >> 4];
        out[3] = 0;
        out += 4;
    }
    cells[column] = cell;
    return false;
}

bool DecoderSupport::locateVariableValue(ActionAlteryxRead* action, const char* field, int column, const char** bytes,
                                         quint32* length)
{
    VariableValue value;
    switch (locateValue(action, field, &value))
    {
    case Entry::Invalid:
        return refuseEntry(action, field, column);
    case Entry::Missing:
        *bytes = nullptr;
        *length = 0;
        return false;
    // field serves merely as a non-null address, by which callers tell an empty value from a
    // missing one.
    case Entry::Empty:
        *bytes = field;
        *length = 0;
        return false;
    // For a tiny value bytes points into the entry itself, so it can have any alignment.
    default:
        *bytes = value.bytes;
        *length = value.length;
        return false;
    }
}

// Leaves cells[column] as it was and does not look at the entry, so a malformed one in a skipped
// column does not stop the run.
bool skipBlob(ActionAlteryxRead*, const char**, const char*, int)
{
    return false;
}
