#include "cells.h"
#include "decimaltext.h"
#include "decoders.h"
#include "mainui.h"

using namespace DecoderSupport;

namespace
{
const char* const negativeKeyMessage = "Error: negative value for a Key (%1) at line %2, column %3";
const char* const largeKeyMessage = "Error: value too large for a Key (%1) at line %2, column %3";
const char* const invalidNumberMessage = "Error: invalid number (%1) at line %2, column %3";

template <typename T> inline T readLE(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

inline void writeKey(ActionAlteryxRead* action, int column, quint32 key)
{
    key = qToLittleEndian(key);
    std::memcpy(valueSlot(action, column), &key, 4);
}

inline void writeDouble(ActionAlteryxRead* action, int column, double value)
{
    std::memcpy(valueSlot(action, column), &value, 8);
}
} // namespace

bool DecoderSupport::refuse(const QString& format, const QString& value, ActionAlteryxRead* action, int column)
{
    MainUI::addLog(LogLevelError,
                   format.arg(value, QString::number(action->recordsRead), QString::number(column)));
    return true;
}

namespace
{
// One fixed number into its value slot (a Bool into its cell); true when refused.
// Inlined with a constant kind into each decoder and with a variable one into runs.
inline bool decodeNumber(FixedNumber kind, ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    switch (kind)
    {
    case FixedNumber::Bool:
    {
        const quint8 b = quint8(field[0]);
        cells[column] = b == 0 ? Cells::keyZero : b == 1 ? Cells::keyOne : Cells::keyMissing;
        return false;
    }
    case FixedNumber::Byte:
        if (field[1])
            writeMissingSlot(action, column);
        else
            writeKey(action, column, quint8(field[0]));
        return false;
    case FixedNumber::Int16AsFloat:
        if (field[2])
            writeMissingSlot(action, column);
        else
            writeDouble(action, column, readLE<qint16>(field));
        return false;
    case FixedNumber::Int16AsKey:
    {
        if (field[2])
        {
            writeMissingSlot(action, column);
            return false;
        }
        const qint16 v = readLE<qint16>(field);
        if (v < 0)
            return refuse(QLatin1String(negativeKeyMessage), QString::number(v), action, column);
        writeKey(action, column, quint32(v));
        return false;
    }
    case FixedNumber::Int32AsFloat:
        if (field[4])
            writeMissingSlot(action, column);
        else
            writeDouble(action, column, readLE<qint32>(field));
        return false;
    case FixedNumber::Int32AsKey:
    {
        if (field[4])
        {
            writeMissingSlot(action, column);
            return false;
        }
        const qint32 v = readLE<qint32>(field);
        if (v < 0)
            return refuse(QLatin1String(negativeKeyMessage), QString::number(v), action, column);
        writeKey(action, column, quint32(v));
        return false;
    }
    case FixedNumber::Int64AsFloat:
        if (field[8])
            writeMissingSlot(action, column);
        else
            writeDouble(action, column, double(readLE<qint64>(field)));
        return false;
    case FixedNumber::Int64AsKey:
    {
        if (field[8])
        {
            writeMissingSlot(action, column);
            return false;
        }
        const qint64 v = readLE<qint64>(field);
        if (v < 0)
            return refuse(QLatin1String(negativeKeyMessage), QString::number(v), action, column);
        // 0xFFFFFFFF is the missing Key; 0xFFFFFFFE is kept back as well.
        if (v >= 0xFFFFFFFELL)
            return refuse(QLatin1String(largeKeyMessage), QString::number(v), action, column);
        writeKey(action, column, quint32(v));
        return false;
    }
    case FixedNumber::Float:
    {
        if (field[4])
        {
            writeMissingSlot(action, column);
            return false;
        }
        float f;
        std::memcpy(&f, field, 4);
        writeDouble(action, column, double(f));
        return false;
    }
    case FixedNumber::Double:
        if (field[8])
            writeMissingSlot(action, column);
        else
            std::memcpy(valueSlot(action, column), field, 8);
        return false;
    case FixedNumber::None:
        break;
    }
    return false;
}
} // namespace

bool decodeFixedNumbers(ActionAlteryxRead* action, const char** cells, const char* record, const FixedField* fields, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (decodeNumber(fields[i].kind, action, cells, record + fields[i].offset, fields[i].column))
            return true;
    }
    return false;
}

bool decodeBool(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Bool, action, cells, field, column);
}

bool decodeByte(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Byte, action, cells, field, column);
}

bool decodeInt16AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int16AsFloat, action, cells, field, column);
}

bool decodeInt16AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int16AsKey, action, cells, field, column);
}

bool decodeInt32AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int32AsFloat, action, cells, field, column);
}

bool decodeInt32AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int32AsKey, action, cells, field, column);
}

bool decodeInt64AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int64AsFloat, action, cells, field, column);
}

bool decodeInt64AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int64AsKey, action, cells, field, column);
}

bool decodeFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Float, action, cells, field, column);
}

bool decodeDouble(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Double, action, cells, field, column);
}

bool decodeFixedDecimal(ActionAlteryxRead* action, const char**, const char* field, int column)
{
    if (field[action->nullFlagOffsets[column]])
    {
        writeMissingSlot(action, column);
        return false;
    }
    // The null flag is a zero byte here, so the text is terminated within the field.
    bool ok = false;
    writeDouble(action, column, parseDecimalText(field, &ok));
    if (!ok)
        return refuse(QLatin1String(invalidNumberMessage), QString::fromLatin1(field), action, column);
    return false;
}
