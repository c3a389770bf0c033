#include "cells.h"
#include "decoders.h"
#include "mainui.h"
#include "textwidening.h"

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

namespace
{
// How the 8-bit bytes of a field become units.
enum class EightBit
{
    Utf8,
    Latin1,
    Detected, // UTF-8 where the value is UTF-8, else Windows-1252
};

inline TextConversion nonAsciiConversion(EightBit encoding)
{
    return encoding == EightBit::Utf8 ? utf8ToStringCell : detectedTextToStringCell;
}

// Fields up to this width are widened in one pass into a cell sized for the whole
// field; wider ones are measured first, so that the arena holds no more than the text.
const qint32 onePassRoom = 4096;

// The fixed 8-bit text of a field, whose zero null flag ends it at the latest.
// Returns the cell, or null when the arena has no room.
inline char* fixedTextCell(ActionAlteryxRead* action, const char* field, qint32 flag, EightBit encoding)
{
    const uchar* in = reinterpret_cast<const uchar*>(field);
    const size_t room = size_t(flag) + 1;
    char* cell = action->rowBuffer.alloc(int(2 * room + 4));
    if (!cell)
        return nullptr;
    char* units = cell + 4;
    bool nonAscii;
    const size_t length = TextWidening::widenToZero(units, in, room, &nonAscii);
    if (nonAscii && encoding != EightBit::Latin1)
        return nonAsciiConversion(encoding)(field, int(length), units);
    return Cells::writePrefixBefore(units, quint32(length) + 1);
}
} // namespace

namespace
{
// String, Date, Time and DateTime: 8-bit text ended by its first zero byte, the
// zero null flag at the latest; the encodings differ only in the conversion.
inline bool decodeFixedText(ActionAlteryxRead* action, const char** cells, const char* field, int column,
                            EightBit encoding)
{
    const qint32 flag = action->nullFlagOffsets[column];
    if (field[flag])
    {
        cells[column] = Cells::missingString;
        return false;
    }
    if (flag < onePassRoom)
    {
        const char* cell = fixedTextCell(action, field, flag, encoding);
        if (!cell)
            return refuseNoMemory(action, column);
        cells[column] = cell;
        return false;
    }
    const size_t length = std::strlen(field);
    if (length > maxCellUnits)
        return refuseTooLong(action, qint64(length), column);
    char* cell = action->rowBuffer.alloc(int(2 * length + 4));
    if (!cell)
        return refuseNoMemory(action, column);
    if (encoding != EightBit::Latin1)
        cells[column] = asciiOrConverted(field, int(length), cell + 4, nonAsciiConversion(encoding));
    else
    {
        TextWidening::widen(cell + Cells::writePrefix(cell, quint32(length) + 1),
                            reinterpret_cast<const uchar*>(field), length);
        cells[column] = cell;
    }
    return false;
}
} // namespace

bool decodeUtf8Text(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeFixedText(action, cells, field, column, EightBit::Utf8);
}

bool decodeLatin1Text(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeFixedText(action, cells, field, column, EightBit::Latin1);
}

bool decodeDetectedText(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeFixedText(action, cells, field, column, EightBit::Detected);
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
    const qint32 units = qint32(TextWidening::unitsBeforeZero(field, size_t(size)));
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
