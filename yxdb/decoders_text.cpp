#include "cells.h"
#include "decoders.h"
#include "mainui.h"

#include <cstring>

using namespace DecoderSupport;

bool DecoderSupport::refuseTooLong(ActionAlteryxRead* action, qint64 units, int column)
{
    MainUI::addLog(LogLevelError,
                   QStringLiteral("Error: text too long for a cell (%1 units) at line %2, column %3 of file '%4'")
                       .arg(QString::number(units), QString::number(action->recordsRead), QString::number(column),
                            action->expandedFileName()));
    return true;
}

bool DecoderSupport::refuseNoMemory(ActionAlteryxRead* action, int column)
{
    MainUI::addLog(LogLevelError, QStringLiteral("Error: out of memory for a cell at line %1, column %2 of file '%3'")
                                      .arg(QString::number(action->recordsRead), QString::number(column),
                                           action->expandedFileName()));
    return true;
}

bool decodeUtf8Text(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    if (field[action->nullFlagOffsets[column]])
    {
        cells[column] = Cells::missingString;
        return false;
    }
    // The zero null flag ends the text at the latest.
    const size_t length = std::strlen(field);
    if (length > maxCellUnits)
        return refuseTooLong(action, qint64(length), column);
    char* cell = action->rowBuffer.alloc(int(2 * length + 4));
    if (!cell)
        return refuseNoMemory(action, column);
    cells[column] = utf8ToStringCell(field, int(length), cell + 4);
    return false;
}

bool decodeLatin1Text(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    if (field[action->nullFlagOffsets[column]])
    {
        cells[column] = Cells::missingString;
        return false;
    }
    const size_t length = std::strlen(field);
    if (length > maxCellUnits)
        return refuseTooLong(action, qint64(length), column);
    char* cell = action->rowBuffer.alloc(int(2 * length + 4));
    if (!cell)
        return refuseNoMemory(action, column);
    char* out = cell + Cells::writePrefix(cell, quint32(length) + 1);
    const uchar* in = reinterpret_cast<const uchar*>(field);
    for (size_t i = 0; i < length; ++i)
    {
        out[2 * i] = char(in[i]);
        out[2 * i + 1] = 0;
    }
    cells[column] = cell;
    return false;
}

bool decodeWideText(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    const qint32 flag = action->nullFlagOffsets[column];
    if (field[flag])
    {
        cells[column] = Cells::missingString;
        return false;
    }
    // At most size units (the null flag sits right after them), ended by a zero unit.
    const qint32 size = flag / 2;
    qint32 units = 0;
    while (units < size && (field[2 * units] | field[2 * units + 1]))
        ++units;
    if (quint32(units) > maxCellUnits)
        return refuseTooLong(action, units, column);
    char* cell = action->rowBuffer.alloc(2 * units + 4);
    if (!cell)
        return refuseNoMemory(action, column);
    const int prefix = Cells::writePrefix(cell, quint32(units) + 1);
    std::memcpy(cell + prefix, field, size_t(2) * size_t(units));
    cells[column] = cell;
    return false;
}
