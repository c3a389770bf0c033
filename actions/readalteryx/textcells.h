#pragma once

#include "detectedtext.h"
#include "int64units.h"
#include "host/cells.h"
#include "yxdb/textwidening.h"
#include "yxdb/yxdbformat.h"

#include <QtEndian>
#include <QtGlobal>
#include <cstring>

// The string cells of the text fields, written the same way for the record loop
// and for read-ahead workers, which differ only in their Place: where a cell's
// room comes from, which record is read, and what a refused value does.
//
// A Place has:
//   qint32 nullFlag(int column) const;  // the null flag's offset from the field
//   char* alloc(int bytes);             // room for a cell; null when there is none
//   const char* recordStart() const; const char* recordEnd() const; qint32 fixedSize() const;
//   bool tooLong(qint64 units, int column);               // returns true
//   bool noMemory(int column);                            // returns true
//   bool invalidEntry(const char* field, int column);     // returns true
//   void written(char* end);            // the cell just made ends here, short of its room's end
// Each writer sets cells[column] and returns false, or returns what the Place's
// refusal returns, cells[column] untouched.
namespace TextCells
{
// A string cell's prefix holds at most 28 bits: n = units + 1 must stay below 2^28.
constexpr quint32 maxCellUnits = 0x0FFFFFFEu;

// The text fields whose cells these writers make.
enum class Kind : quint8
{
    None,
    Utf8,     // String, Date, Time, DateTime: 8-bit text up to its first zero byte
    Latin1,
    Detected, // UTF-8 where the value is UTF-8, else Windows-1252
    Wide,     // WString
    VarUtf8,  // V_String
    VarLatin1,
    VarDetected,
    VarWide,  // V_WString
    Int64,    // an Int64's exact decimal text
    Decimal,  // a FixedDecimal's stored text, its leading blanks dropped
};

inline quint32 readU32(const char* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

// Converts 8-bit bytes into a string cell as utf8ToStringCell does.
typedef char* (*TextConversion)(const char* bytes, int length, char* unitStart);

// The byte after a string cell's last unit.
inline char* cellEnd(char* cell)
{
    quint32 n;
    const int prefix = Cells::readPrefix(cell, &n);
    return cell + prefix + 2 * size_t(n > 0 ? n - 1 : 0);
}

// The conversion's cell, made in one pass when every byte is ASCII, which every
// conversion keeps as it is; *end after its last unit.
inline char* asciiOrConverted(const char* bytes, int length, char* unitStart, TextConversion convert, char** end)
{
    const uchar* in = reinterpret_cast<const uchar*>(bytes);
    // As the conversions: zero bytes at the end are dropped, never the first.
    int kept = length;
    while (kept > 1 && in[kept - 1] == 0)
        --kept;
    if (kept < 0 || TextWidening::widenUnlessNonAscii(unitStart, in, size_t(kept)))
    {
        char* cell = convert(bytes, length, unitStart);
        *end = cellEnd(cell);
        return cell;
    }
    *end = unitStart + 2 * size_t(kept);
    return Cells::writePrefixBefore(unitStart, quint32(kept) + 1);
}

// How the 8-bit bytes of a field become units.
enum class EightBit
{
    Utf8,
    Latin1,
    Detected,
};

inline TextConversion nonAsciiConversion(EightBit encoding)
{
    return encoding == EightBit::Utf8 ? utf8ToStringCell : detectedTextToStringCell;
}

// Fields up to this width are widened in one pass into a cell sized for the whole
// field; wider ones are measured first, so that the room holds no more than the text.
constexpr qint32 onePassRoom = 4096;

// The fixed 8-bit text of a field, ended by its first zero byte, the zero null
// flag at the latest.
template <class Place>
inline bool fixedText(Place& place, const char** cells, const char* field, int column, EightBit encoding)
{
    const qint32 flag = place.nullFlag(column);
    if (field[flag])
    {
        cells[column] = Cells::missingString;
        return false;
    }
    const uchar* in = reinterpret_cast<const uchar*>(field);
    if (flag < onePassRoom)
    {
        const size_t room = size_t(flag) + 1;
        char* cell = place.alloc(int(2 * room + 4));
        if (!cell)
            return place.noMemory(column);
        char* units = cell + 4;
        bool nonAscii;
        const size_t length = TextWidening::widenToZero(units, in, room, &nonAscii);
        if (nonAscii && encoding != EightBit::Latin1)
        {
            char* converted = nonAsciiConversion(encoding)(field, int(length), units);
            cells[column] = converted;
            place.written(cellEnd(converted));
            return false;
        }
        cells[column] = Cells::writePrefixBefore(units, quint32(length) + 1);
        place.written(units + 2 * length);
        return false;
    }
    const size_t length = std::strlen(field);
    if (length > maxCellUnits)
        return place.tooLong(qint64(length), column);
    char* cell = place.alloc(int(2 * length + 4));
    if (!cell)
        return place.noMemory(column);
    char* end;
    if (encoding != EightBit::Latin1)
        cells[column] = asciiOrConverted(field, int(length), cell + 4, nonAsciiConversion(encoding), &end);
    else
    {
        char* units = cell + Cells::writePrefix(cell, quint32(length) + 1);
        TextWidening::widen(units, in, length);
        cells[column] = cell;
        end = units + 2 * length;
    }
    place.written(end);
    return false;
}

template <class Place> inline bool wideText(Place& place, const char** cells, const char* field, int column)
{
    const qint32 flag = place.nullFlag(column);
    if (field[flag])
    {
        cells[column] = Cells::missingString;
        return false;
    }
    // At most size units (the null flag sits right after them), ended by a zero unit.
    const qint32 size = flag / 2;
    const qint32 units = qint32(TextWidening::unitsBeforeZero(field, size_t(size)));
    if (quint32(units) > maxCellUnits)
        return place.tooLong(units, column);
    char* cell = place.alloc(2 * units + 4);
    if (!cell)
        return place.noMemory(column);
    const int prefix = Cells::writePrefix(cell, quint32(units) + 1);
    std::memcpy(cell + prefix, field, size_t(2) * size_t(units));
    cells[column] = cell;
    place.written(cell + prefix + 2 * size_t(units));
    return false;
}

// The cell of a number's 8-bit text, each byte a unit.
template <class Place> inline bool numberText(Place& place, const char** cells, const char* text, size_t length, int column)
{
    char* cell = place.alloc(int(4 + 2 * length));
    if (!cell)
        return place.noMemory(column);
    char* units = cell + Cells::writePrefix(cell, quint32(length) + 1);
    TextWidening::widen(units, reinterpret_cast<const uchar*>(text), length);
    cells[column] = cell;
    place.written(units + 2 * length);
    return false;
}

// Most bytes an Int64's text cell takes: its units after a one-byte prefix.
constexpr int int64TextRoom = 1 + 2 * Int64Units::maxUnits;

template <class Place> inline bool int64Text(Place& place, const char** cells, const char* field, int column)
{
    if (field[place.nullFlag(column)])
    {
        cells[column] = Cells::missingString;
        return false;
    }
    char* cell = place.alloc(int64TextRoom);
    if (!cell)
        return place.noMemory(column);
    qint64 value;
    std::memcpy(&value, field, 8);
    const int units = Int64Units::write(cell + 1, qFromLittleEndian(value));
    // Fewer than 127 units: a one-byte prefix.
    cell[0] = char(0x80 | (units + 1));
    cells[column] = cell;
    place.written(cell + 1 + 2 * units);
    return false;
}

template <class Place> inline bool decimalText(Place& place, const char** cells, const char* field, int column)
{
    if (field[place.nullFlag(column)])
    {
        cells[column] = Cells::missingString;
        return false;
    }
    // The blanks before the number pad the field; the zero null flag ends the text at the latest.
    const char* text = field;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    return numberText(place, cells, text, std::strlen(text), column);
}

// A variable field's entry.
enum class Entry
{
    Empty,
    Missing,
    Tiny,
    Value,
    Invalid,
};

struct VariableValue
{
    const char* bytes;
    quint32 length;
};

// Where the value of the entry at field lies. Every distance and length is checked
// against the record's variable part, recordStart + fixedSize + 4 up to recordEnd.
inline Entry locateValue(const char* recordStart, const char* recordEnd, qint32 fixedSize, const char* field,
                         VariableValue* value)
{
    const quint32 e = readU32(field);
    if (e <= 1)
        return e == YxdbFormat::emptyEntry ? Entry::Empty : Entry::Missing;
    if (!(e & 0x80000000u) && (e & 0x30000000u))
    {
        const quint32 count = e >> 28;
        if (count > 3)
            return Entry::Invalid;
        value->bytes = field;
        value->length = count;
        return Entry::Tiny;
    }
    const qint64 recordLength = recordEnd - recordStart;
    const qint64 lengthAt = qint64(field - recordStart) + qint64(e);
    if (lengthAt < qint64(fixedSize) + 4 || lengthAt >= recordLength)
        return Entry::Invalid;
    const char* word = recordStart + lengthAt;
    qint64 dataAt;
    quint32 length;
    if (quint8(word[0]) & 1)
    {
        length = quint8(word[0]) >> 1;
        dataAt = lengthAt + 1;
    }
    else
    {
        if (lengthAt + 4 > recordLength)
            return Entry::Invalid;
        length = readU32(word) >> 1;
        dataAt = lengthAt + 4;
    }
    if (dataAt + qint64(length) > recordLength)
        return Entry::Invalid;
    value->bytes = recordStart + dataAt;
    value->length = length;
    return Entry::Value;
}

template <class Place> inline Entry locate(const Place& place, const char* field, VariableValue* value)
{
    return locateValue(place.recordStart(), place.recordEnd(), place.fixedSize(), field, value);
}

// Entries without bytes of their own: the empty and missing constants, or a refusal.
template <class Place>
inline bool settleWithoutBytes(Entry entry, Place& place, const char** cells, const char* field, int column)
{
    if (entry == Entry::Invalid)
        return place.invalidEntry(field, column);
    cells[column] = entry == Entry::Empty ? Cells::emptyString : Cells::missingString;
    return false;
}

// V_String through an 8-bit conversion; tinyRoom and roomPerByte size the cell.
template <class Place>
inline bool varConvertedText(Place& place, const char** cells, const char* field, int column, TextConversion convert,
                             int tinyRoom, quint32 roomPerByte)
{
    VariableValue value;
    const Entry entry = locate(place, field, &value);
    if (entry != Entry::Tiny && entry != Entry::Value)
        return settleWithoutBytes(entry, place, cells, field, column);
    if (entry == Entry::Tiny)
    {
        char* cell = place.alloc(tinyRoom);
        if (!cell)
            return place.noMemory(column);
        char* converted = convert(value.bytes, int(value.length), cell + 1);
        cells[column] = converted;
        place.written(cellEnd(converted));
        return false;
    }
    // An 8-bit byte makes at most one unit.
    if (value.length > maxCellUnits)
        return place.tooLong(value.length, column);
    char* cell = place.alloc(int(roomPerByte * value.length + 4));
    if (!cell)
        return place.noMemory(column);
    char* end;
    cells[column] = asciiOrConverted(value.bytes, int(value.length), cell + 4, convert, &end);
    place.written(end);
    return false;
}

template <class Place> inline bool varUtf8Text(Place& place, const char** cells, const char* field, int column)
{
    return varConvertedText(place, cells, field, column, utf8ToStringCell, 13, 4);
}

template <class Place> inline bool varDetectedText(Place& place, const char** cells, const char* field, int column)
{
    return varConvertedText(place, cells, field, column, detectedTextToStringCell, 7, 2);
}

template <class Place> inline bool varLatin1Text(Place& place, const char** cells, const char* field, int column)
{
    VariableValue value;
    const Entry entry = locate(place, field, &value);
    if (entry != Entry::Tiny && entry != Entry::Value)
        return settleWithoutBytes(entry, place, cells, field, column);
    int room = 7;
    if (entry == Entry::Value)
    {
        if (value.length > maxCellUnits)
            return place.tooLong(value.length, column);
        room = int(2 * value.length + 4);
    }
    char* cell = place.alloc(room);
    if (!cell)
        return place.noMemory(column);
    // Zero bytes count too: they become U+0000 units.
    char* units = cell + Cells::writePrefix(cell, value.length + 1);
    TextWidening::widen(units, reinterpret_cast<const uchar*>(value.bytes), value.length);
    cells[column] = cell;
    place.written(units + 2 * size_t(value.length));
    return false;
}

template <class Place> inline bool varWideText(Place& place, const char** cells, const char* field, int column)
{
    VariableValue value;
    const Entry entry = locate(place, field, &value);
    if (entry != Entry::Tiny && entry != Entry::Value)
        return settleWithoutBytes(entry, place, cells, field, column);
    if (entry == Entry::Tiny)
    {
        // Whatever the byte count says, the entry holds one unit.
        char* cell = place.alloc(3);
        if (!cell)
            return place.noMemory(column);
        cell[0] = char(0x82);
        cell[1] = field[0];
        cell[2] = field[1];
        cells[column] = cell;
        place.written(cell + 3);
        return false;
    }
    const quint32 units = value.length / 2;
    if (units > maxCellUnits)
        return place.tooLong(units, column);
    char* cell = place.alloc(int(value.length + 4));
    if (!cell)
        return place.noMemory(column);
    // An odd last byte is copied but not counted.
    const int prefix = Cells::writePrefix(cell, units + 1);
    std::memcpy(cell + prefix, value.bytes, value.length);
    cells[column] = cell;
    place.written(cell + prefix + 2 * size_t(units));
    return false;
}

// The cell of a field of the kind (not None).
template <class Place> inline bool write(Kind kind, Place& place, const char** cells, const char* field, int column)
{
    switch (kind)
    {
    case Kind::Utf8:
        return fixedText(place, cells, field, column, EightBit::Utf8);
    case Kind::Latin1:
        return fixedText(place, cells, field, column, EightBit::Latin1);
    case Kind::Detected:
        return fixedText(place, cells, field, column, EightBit::Detected);
    case Kind::Wide:
        return wideText(place, cells, field, column);
    case Kind::VarUtf8:
        return varUtf8Text(place, cells, field, column);
    case Kind::VarLatin1:
        return varLatin1Text(place, cells, field, column);
    case Kind::VarDetected:
        return varDetectedText(place, cells, field, column);
    case Kind::VarWide:
        return varWideText(place, cells, field, column);
    case Kind::Int64:
        return int64Text(place, cells, field, column);
    case Kind::Decimal:
        return decimalText(place, cells, field, column);
    case Kind::None:
        break;
    }
    return true;
}
} // namespace TextCells
