#include "host/cells.h"
#include "decoders.h"
#include "host/mainui.h"
#include "shapecolumns.h"
#include "yxdb/textwidening.h"

using namespace DecoderSupport;

bool decodeShapeGeoJson(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    const char* bytes;
    quint32 length;
    if (locateVariableValue(action, field, column, &bytes, &length))
        return true;
    if (!bytes)
    {
        cells[column] = Cells::missingString;
        return false;
    }
    ShapeColumns& shapes = *action->shapeColumns;
    switch (shapes.converter.convert(bytes, length))
    {
    case ShapeGeoJson::Outcome::Missing:
        cells[column] = Cells::missingString;
        return false;
    case ShapeGeoJson::Outcome::Invalid:
    {
        ShapeColumns::Unreadable& unreadable = shapes.unreadable[column];
        if (unreadable.count++ == 0)
            unreadable.firstLine = action->recordsRead;
        cells[column] = Cells::missingString;
        return false;
    }
    case ShapeGeoJson::Outcome::Written:
        break;
    }
    const std::string& text = shapes.converter.text();
    if (text.size() > maxCellUnits)
        return refuseTooLong(action, qint64(text.size()), column);
    char* cell = action->rowBuffer.alloc(int(2 * text.size() + 4));
    if (!cell)
        return refuseNoMemory(action, column);
    // GeoJSON text is ASCII: one unit per byte.
    const int prefix = Cells::writePrefix(cell, quint32(text.size()) + 1);
    TextWidening::widen(cell + prefix, reinterpret_cast<const uchar*>(text.data()), text.size());
    cells[column] = cell;
    return false;
}

void ActionAlteryxRead::reportUnreadableShapes()
{
    if (!shapeColumns)
        return;
    for (int i = 0; i < shapeColumns->unreadable.size(); ++i)
    {
        ShapeColumns::Unreadable& unreadable = shapeColumns->unreadable[i];
        if (unreadable.count == 0)
            continue;
        MainUI::addLog(LogLevelError,
                       QStringLiteral("Warning: %1 value(s) of column '%2' are not valid shapes and were delivered as "
                                      "missing, the first at line %3 of file '%4'")
                           .arg(QString::number(unreadable.count), shapeColumns->names.value(i),
                                QString::number(unreadable.firstLine), expandedFileName()));
        unreadable.count = 0;
    }
}
