#pragma once

#include "host/metainfo.h"

#include <QVector>
#include <vector>

namespace YxdbWriter
{
class RecordEncoder;
}

// The common road of a row's cells into a record: one step per column, chosen
// once a run from the column's host type and field type, that writes the cell
// straight into the block. A cell this road does not take (a value the field
// refuses or turns by a rule of its own, a type pair it does not know) leaves
// the whole row to RecordEncoder, which gives the same bytes or the reason.
class RowEncoder
{
public:
    // The record's layout comes from the encoder, which must outlive this.
    RowEncoder(const YxdbWriter::RecordEncoder& layout, const QVector<MetaTypeColumn>& hostTypes);

    // Writes the record of the row's cells at out; returns its size, or 0 when
    // the row is left to RecordEncoder or does not fit in room bytes.
    int encode(const char* const* cells, char* out, int room) const;

    // The cell of that host type into the record's column through RecordEncoder
    // (a missing cell leaves the field missing): null when it is stored, else
    // the reason the field refuses it.
    static const char* putCell(YxdbWriter::RecordEncoder& record, int column, MetaTypeColumn type, const char* cell);

    enum class Step : unsigned char
    {
        General, // RecordEncoder's road
        FloatToDouble,
        FloatToFloat,
        FloatToInt16,
        FloatToInt32,
        FloatToInt64,
        KeyToBool,
        KeyToByte,
        KeyToInt64,
        TextToInt64,
        TextToDate,
        TextToTime,
        TextToDateTime,
        TextToString,
        TextToWString,
        TextToVString,
        TextToVWString,
    };

private:
    struct Column
    {
        Step step;
        int offset;
        int size; // the declared size; 0 or less: none
        int width;
    };
    std::vector<Column> columns;
    std::vector<char> missing; // the record with every field missing
    int fixedSize = 0;
    int headSize = 0; // the fixed part and, when there is one, the variable part's length word
    bool general = false;
};
