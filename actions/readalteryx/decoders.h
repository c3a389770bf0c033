#pragma once

#include "actionalteryxread.h"
#include "host/cells.h"
#include "yxdb/detectedtext.h"
#include "yxdb/textcells.h"
#include "yxdb/textwidening.h"

#include <QtEndian>
#include <cstring>

// The field decoders of the reader, one FieldDecoder per column, chosen when the
// file is opened. Numbers go into the column's value slot, text into rowBuffer.

bool decodeBool(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeByte(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeInt16AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeInt16AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeInt32AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeInt32AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeInt64AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeInt64AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeDouble(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeFixedDecimal(ActionAlteryxRead* action, const char** cells, const char* field, int column);
// The fixed numbers of a run, from its first entry to its last, at their offsets in
// the record; stops at the first refused value (true), as the single decoders do.
bool decodeFixedNumbers(ActionAlteryxRead* action, const char** cells, const char* record, const FixedField* fields, int count);

bool decodeUtf8Text(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeLatin1Text(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeWideText(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeDetectedText(ActionAlteryxRead* action, const char** cells, const char* field, int column);

// The kind of text cell a decoder writes, which read-ahead workers can make
// alike (textcells.h); None for every other decoder.
TextCells::Kind imagedTextKind(FieldDecoder decoder);

bool decodeVarUtf8Text(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeVarLatin1Text(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeVarWideText(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeVarDetectedText(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool decodeBlobHex(ActionAlteryxRead* action, const char** cells, const char* field, int column);
bool skipBlob(ActionAlteryxRead* action, const char** cells, const char* field, int column);
// SpatialObj as GeoJSON text; a value that is not a valid shape is a missing cell, counted.
bool decodeShapeGeoJson(ActionAlteryxRead* action, const char** cells, const char* field, int column);

namespace DecoderSupport
{
using TextCells::maxCellUnits;
using TextCells::readU32;

inline char* valueSlot(ActionAlteryxRead* action, int column)
{
    return action->valueSlots + 8 * column;
}

inline void writeMissingSlot(ActionAlteryxRead* action, int column)
{
    std::memset(valueSlot(action, column), 0xFF, 8);
}

// Where the value of the variable field at field lies: *bytes and *length, none for an
// empty entry (*length 0), *bytes null for a missing one. True: the entry is refused (logged).
bool locateVariableValue(ActionAlteryxRead* action, const char* field, int column, const char** bytes, quint32* length);

// Log the reason with the record and column and return true (the value is refused).
Q_DECL_COLD_FUNCTION bool refuse(const QString& format, const QString& value, ActionAlteryxRead* action, int column);
Q_DECL_COLD_FUNCTION bool refuseTooLong(ActionAlteryxRead* action, qint64 units, int column);
Q_DECL_COLD_FUNCTION bool refuseNoMemory(ActionAlteryxRead* action, int column);
Q_DECL_COLD_FUNCTION bool refuseEntry(ActionAlteryxRead* action, const char* field, int column);

// The record loop's place for the text cells (textcells.h): the row's arena,
// the current record, refusals logged.
struct ActionPlace
{
    ActionAlteryxRead* action;
    qint32 nullFlag(int column) const { return action->nullFlagOffsets[column]; }
    char* alloc(int bytes) { return action->rowBuffer.alloc(bytes); }
    const char* recordStart() const { return action->recordStart; }
    const char* recordEnd() const { return action->recordEnd; }
    qint32 fixedSize() const { return action->fixedSize; }
    bool tooLong(qint64 units, int column) { return refuseTooLong(action, units, column); }
    bool noMemory(int column) { return refuseNoMemory(action, column); }
    bool invalidEntry(const char* field, int column) { return refuseEntry(action, field, column); }
    // A row's cells are not moved together.
    void written(char*) {}
};
} // namespace DecoderSupport
