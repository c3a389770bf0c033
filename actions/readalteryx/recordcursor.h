#pragma once

#include "host/rowbuffer.h"
#include "yxdb/fixednumbers.h"

#include <QString>
#include <QtGlobal>

struct ShapeColumns;

// What a field decoder sees of the run: the record being read, the row's value
// slots and cell arena, and what its refusals name. The record reader owns it
// and keeps it current; a decoder writes only the slots, the arena and the
// cells it is given.
struct RecordCursor
{
    explicit RecordCursor(int chunkSize) : rowBuffer(chunkSize) {}

    const char* recordStart = nullptr;
    const char* recordEnd = nullptr;
    qint32 fixedSize = 0;
    qint64 recordsRead = 0;   // the records handed on; a refusal names this line
    char* valueSlots = nullptr;   // 8 bytes per column
    qint32* nullFlagOffsets = nullptr;
    qint32* fieldOffsets = nullptr;
    RowBuffer rowBuffer;          // the text cells of the current row
    QString path;                 // the file name as messages show it
    // The GeoJSON columns' converter and unreadable values; null without such columns.
    ShapeColumns* shapeColumns = nullptr;
};

// Turns one field of the current record into the cell of its column.
// True: the value cannot be delivered (the reason is logged).
typedef bool (*FieldDecoder)(RecordCursor* run, const char** cells, const char* field, int column);

// A fixed numeric field that the record loop decodes in a run with its neighbours.
struct FixedField
{
    FixedNumber kind;
    qint32 offset;
    qint32 column;
    char* slot; // the column's value slot
};
