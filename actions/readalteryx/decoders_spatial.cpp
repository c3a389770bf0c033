/*
 * Writes a spatial value as a GeoJSON text cell into the row's buffer. Missing and unreadable
 * shapes both become the missing string cell and let the run go on; a refused entry, an overlong
 * text or a failed allocation returns true.
 */
#include "host/cells.h"
#include "decoders.h"
#include "host/mainui.h"
#include "shapecolumns.h"
#include "yxdb/textwidening.h"

using namespace DecoderSupport;

bool decodeShapeGeoJson(RecordCursor* run, const char** cells, const char* field, int column)
{
    const char* bytes;
    quint32 length;
    if (locateVariableValue(run, field, column, &bytes, &length))
        return true;
    // Only a null pointer means missing; an empty entry has length 0 and still goes to the
    // converter.
    if (!bytes)
    {
        cells[column] = Cells::missingString;
        return false;
    }
    ShapeColumns& shapes = *run->shapeColumns;
    switch (shapes.converter.convert(bytes, length))
    {
    case ShapeGeoJson::Outcome::Missing:
        cells[column] = Cells::missingString;
        return false;
    case ShapeGeoJson::Outcome::Invalid:
    {
        ShapeColumns::Unreadable& unreadable = shapes.unreadable[column];
        // The old count is compared, so firstLine is set once, at the column's first unreadable
        // shape.
        if (unreadable.count++ == 0)
            unreadable.firstLine = run->recordsRead;
        cells[column] = Cells::missingString;
        return false;
    }
    case ShapeGeoJson::Outcome::Written:
        break;
    }
    const std::string& text = shapes.converter.text();
    // Checked before the size is narrowed to int for the allocation.
    if (text.size() > maxCellUnits)
        return refuseTooLong(run, qint64(text.size()), column);
    // Two bytes per unit and 4 more: 10 characters ask for 24 bytes.
    char* cell = run->rowBuffer.alloc(int(2 * text.size() + 4));
    if (!cell)
        return refuseNoMemory(run, column);
    // GeoJSON text is ASCII: one unit per byte.
    const int prefix = Cells::writePrefix(cell, quint32(text.size()) + 1);
    TextWidening::widen(cell + prefix, reinterpret_cast<const uchar*>(text.data()), text.size());
    cells[column] = cell;
    return false;
}
