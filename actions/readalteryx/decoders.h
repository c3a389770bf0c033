#pragma once

#include "recordcursor.h"
#include "columndecoding.h"
#include "host/cells.h"
#include "detectedtext.h"
#include "textcells.h"
#include "yxdb/recordimages.h"
#include "yxdb/textwidening.h"

#include <QtEndian>
#include <cstring>

// The field decoders of the reader, one FieldDecoder per column, chosen when the
// file is opened. Numbers go into the column's value slot, text into rowBuffer.

bool decodeBool(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeByte(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeInt16AsFloat(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeInt16AsKey(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeInt32AsFloat(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeInt32AsKey(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeInt64AsFloat(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeInt64AsKey(RecordCursor* run, const char** cells, const char* field, int column);
// A String cell of the value's exact decimal text.
bool decodeInt64AsText(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeFloat(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeDouble(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeFixedDecimal(RecordCursor* run, const char** cells, const char* field, int column);
// A String cell of the stored decimal text, without the blanks before it.
bool decodeFixedDecimalText(RecordCursor* run, const char** cells, const char* field, int column);
// The fixed numbers of a run, from its first entry to its last, at their offsets in
// the record; stops at the first refused value (true), as the single decoders do.
bool decodeFixedNumbers(RecordCursor* run, const char** cells, const char* record, const FixedField* fields, int count);

bool decodeUtf8Text(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeLatin1Text(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeWideText(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeDetectedText(RecordCursor* run, const char** cells, const char* field, int column);

// The kind of text cell a decoder writes, which read-ahead workers can make
// alike (textcells.h); None for every other decoder.
TextCells::Kind imagedTextKind(FieldDecoder decoder);
// The workers' maker of the text cells of a plan whose texts' kinds are TextCells::Kind.
bool imageTextCells(const ImagePlan& plan, ImagingPlace& place, const char** cells, const char* record);

bool decodeVarUtf8Text(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeVarLatin1Text(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeVarWideText(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeVarDetectedText(RecordCursor* run, const char** cells, const char* field, int column);
bool decodeBlobHex(RecordCursor* run, const char** cells, const char* field, int column);
bool skipBlob(RecordCursor* run, const char** cells, const char* field, int column);
// SpatialObj as GeoJSON text; a value that is not a valid shape is a missing cell, counted.
bool decodeShapeGeoJson(RecordCursor* run, const char** cells, const char* field, int column);

namespace DecoderSupport
{
using TextCells::maxCellUnits;
using TextCells::readU32;

inline char* valueSlot(RecordCursor* run, int column)
{
    return run->valueSlots + 8 * column;
}

inline void writeMissingSlot(RecordCursor* run, int column)
{
    std::memset(valueSlot(run, column), 0xFF, 8);
}

// Where the value of the variable field at field lies: *bytes and *length, none for an
// empty entry (*length 0), *bytes null for a missing one. True: the entry is refused (logged).
bool locateVariableValue(RecordCursor* run, const char* field, int column, const char** bytes, quint32* length);

// Log the reason with the record and column and return true (the value is refused).
Q_DECL_COLD_FUNCTION bool refuse(const QString& format, const QString& value, RecordCursor* run, int column);
Q_DECL_COLD_FUNCTION bool refuseTooLong(RecordCursor* run, qint64 units, int column);
Q_DECL_COLD_FUNCTION bool refuseNoMemory(RecordCursor* run, int column);
Q_DECL_COLD_FUNCTION bool refuseEntry(RecordCursor* run, const char* field, int column);

// The record loop's place for the text cells (textcells.h): the row's arena,
// the current record, refusals logged.
struct RunPlace
{
    RecordCursor* run;
    qint32 nullFlag(int column) const { return run->nullFlagOffsets[column]; }
    char* alloc(int bytes) { return run->rowBuffer.alloc(bytes); }
    const char* recordStart() const { return run->recordStart; }
    const char* recordEnd() const { return run->recordEnd; }
    qint32 fixedSize() const { return run->fixedSize; }
    bool tooLong(qint64 units, int column) { return refuseTooLong(run, units, column); }
    bool noMemory(int column) { return refuseNoMemory(run, column); }
    bool invalidEntry(const char* field, int column) { return refuseEntry(run, field, column); }
    // A row's cells are not moved together.
    void written(char*) {}
};
} // namespace DecoderSupport
