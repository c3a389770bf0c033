/*
 * Turns the fixed-width numbers of a record into column values. decodeNumber holds the rules for
 * each kind; the single-column decoders call it with a constant kind, and decodeFixedNumbers walks
 * a whole run of fields through it. Numbers are written to 8-byte value slots and leave cells
 * untouched, whereas a Bool only points its cell at a shared constant. FixedDecimal fields are
 * text and go through parseDecimalText instead. Throughout, true means that the value was refused
 * and logged, false that the column is settled, be it with a missing value.
 */
#include "cells.h"
#include "decimaltext.h"
#include "decoders.h"
#include "mainui.h"

using namespace DecoderSupport;

namespace
{
// The placeholders of all three messages stand in the order in which refuse fills them: value,
// record number, column.
const char* const negativeKeyMessage = "Error: negative value for a Key (%1) at line %2, column %3";
const char* const largeKeyMessage = "Error: value too large for a Key (%1) at line %2, column %3";
const char* const invalidNumberMessage = "Error: invalid number (%1) at line %2, column %3";

// Null flag bytes between the fields leave numbers at odd addresses, so the value is copied out
// instead of being read through a cast pointer.
template <typename T> inline T readLE(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

inline void writeDouble(ActionAlteryxRead* action, int column, double value)
{
    std::memcpy(valueSlot(action, column), &value, 8);
}
} // namespace

bool DecoderSupport::refuse(const QString& format, const QString& value, ActionAlteryxRead* action, int column)
{
    // One arg call with three strings replaces all markers at once, so a "%2" inside a refused
    // text is not taken for a marker.
    MainUI::addLog(LogLevelError,
                   format.arg(value, QString::number(action->recordsRead), QString::number(column)));
    return true;
}

namespace
{
inline void writeSlot(char* slot, quint64 bits)
{
    std::memcpy(slot, &bits, 8);
}

// The bit pattern as an integer, so that a number and the missing pattern can be selected and
// stored the same way.
inline quint64 doubleBits(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

// A number or its missing value, chosen without a branch.
inline quint64 unlessMissing(char nullFlag, quint64 bits)
{
    // bits is computed before the flag is looked at: the value bytes of a missing field are read
    // too, then dropped.
    return nullFlag ? Cells::missingFloatBits : bits;
}

// Takes the value as qint64 so that the sign survives: an Int16 of -1 arrives as -1 and is refused
// instead of turning into a large Key. The caller must rule out values beyond 32 bits.
inline bool writeKeyUnlessNegative(ActionAlteryxRead* action, char* slot, qint64 v, int column)
{
    if (v < 0)
        return refuse(QLatin1String(negativeKeyMessage), QString::number(v), action, column);
    // A Key takes the first four bytes of the slot, low byte first; the other four keep their
    // former content.
    const quint32 key = qToLittleEndian(quint32(v));
    std::memcpy(slot, &key, 4);
    return false;
}

// One fixed number into its value slot (a Bool into its cell); true when refused.
// Inlined with a constant kind into each decoder and with a variable one into runs.
inline bool decodeNumber(FixedNumber kind, char* slot, const char** cells, const char* field, ActionAlteryxRead* action,
                         int column)
{
    switch (kind)
    {
    case FixedNumber::Bool:
    {
        const quint8 b = quint8(field[0]);
        // A Bool has no separate null flag: 0 and 1 are the values, and any other byte means
        // missing.
        cells[column] = b == 0 ? Cells::keyZero : b == 1 ? Cells::keyOne : Cells::keyMissing;
        return false;
    }
    case FixedNumber::Byte:
        // The null flag follows the value directly, so its offset equals the width of the value: 1
        // here, 2, 4 or 8 in the cases below.
        if (field[1])
            writeSlot(slot, Cells::missingFloatBits);
        else
            writeKeyUnlessNegative(action, slot, quint8(field[0]), column); // never negative
        return false;
    case FixedNumber::Int16AsFloat:
        writeSlot(slot, unlessMissing(field[2], doubleBits(readLE<qint16>(field))));
        return false;
    case FixedNumber::Int32AsFloat:
        writeSlot(slot, unlessMissing(field[4], doubleBits(readLE<qint32>(field))));
        return false;
    case FixedNumber::Int64AsFloat:
        // Beyond 2^53 a double cannot hold every integer: 9007199254740993 is stored as
        // 9007199254740992.
        writeSlot(slot, unlessMissing(field[8], doubleBits(double(readLE<qint64>(field)))));
        return false;
    case FixedNumber::Float:
    {
        float f;
        std::memcpy(&f, field, 4);
        // Widening is exact, so the float nearest to 0.1 shows up as 0.10000000149011612.
        writeSlot(slot, unlessMissing(field[4], doubleBits(double(f))));
        return false;
    }
    case FixedNumber::Double:
        // The bits are moved as an integer without any floating-point conversion, so a NaN keeps
        // its payload.
        writeSlot(slot, unlessMissing(field[8], readLE<quint64>(field)));
        return false;
    case FixedNumber::Int16AsKey:
        if (field[2])
            return writeSlot(slot, Cells::missingFloatBits), false;
        return writeKeyUnlessNegative(action, slot, readLE<qint16>(field), column);
    // Needs no upper limit: the largest Int32, 2147483647, lies well below the reserved Keys.
    case FixedNumber::Int32AsKey:
        if (field[4])
            return writeSlot(slot, Cells::missingFloatBits), false;
        return writeKeyUnlessNegative(action, slot, readLE<qint32>(field), column);
    case FixedNumber::Int64AsKey:
    {
        if (field[8])
            return writeSlot(slot, Cells::missingFloatBits), false;
        const qint64 v = readLE<qint64>(field);
        // 0xFFFFFFFF is the missing Key; 0xFFFFFFFE is kept back as well.
        if (v >= 0xFFFFFFFELL)
            return refuse(QLatin1String(largeKeyMessage), QString::number(v), action, column);
        return writeKeyUnlessNegative(action, slot, v, column);
    }
    case FixedNumber::None:
        break;
    }
    // Runs and decoders hold a kind above; telling the compiler spares a range check.
    Q_UNREACHABLE();
    return false;
}
} // namespace

// Slots filled before a refused value keep their new content. Each entry brings its target address
// ready-made in slot, so that memory must stay in place as long as the run is in use.
bool decodeFixedNumbers(ActionAlteryxRead* action, const char** cells, const char* record, const FixedField* fields, int count)
{
    const FixedField* f = fields;
    const FixedField* const end = fields + count;
#if defined(__GNUC__)
    // Each kind's body ends in a jump of its own to the next field's body: in a
    // layout's fixed order of kinds these jumps predict better than one shared switch.
    static const void* const bodies[] = {&&none,         &&boolField,   &&byteField,    &&int16AsFloat,
                                         &&int16AsKey,   &&int32AsFloat, &&int32AsKey,  &&int64AsFloat,
                                         &&int64AsKey,   &&floatField,  &&doubleField};
    // Compares only the number of entries. The table is indexed by kind, so its labels must also
    // stand in the order of the enum, which nothing checks here.
    static_assert(sizeof bodies / sizeof bodies[0] == size_t(FixedNumber::Double) + 1, "a body per kind");
#define VOSTREL_FIXED_BODY(label, number)                                                                            \
    label:                                                                                                           \
    if (decodeNumber(FixedNumber::number, f->slot, cells, record + f->offset, action, f->column))                    \
        return true;                                                                                                 \
    if (++f == end)                                                                                                  \
        return false;                                                                                                \
    goto* bodies[size_t(f->kind)];

    // The bodies test for the end only after decoding a field, so an empty run has to leave before
    // the first jump.
    if (f == end)
        return false;
    goto* bodies[size_t(f->kind)];
    // Each expansion passes a literal kind, which lets the compiler keep just that case of the
    // inlined switch.
    VOSTREL_FIXED_BODY(boolField, Bool)
    VOSTREL_FIXED_BODY(byteField, Byte)
    VOSTREL_FIXED_BODY(int16AsFloat, Int16AsFloat)
    VOSTREL_FIXED_BODY(int16AsKey, Int16AsKey)
    VOSTREL_FIXED_BODY(int32AsFloat, Int32AsFloat)
    VOSTREL_FIXED_BODY(int32AsKey, Int32AsKey)
    VOSTREL_FIXED_BODY(int64AsFloat, Int64AsFloat)
    VOSTREL_FIXED_BODY(int64AsKey, Int64AsKey)
    VOSTREL_FIXED_BODY(floatField, Float)
    VOSTREL_FIXED_BODY(doubleField, Double)
#undef VOSTREL_FIXED_BODY
none:
    // Fills index 0 of the table; a run must not contain an entry of kind None.
    Q_UNREACHABLE();
    return false;
#else
    // The same walk for compilers without label addresses, with the same results and the same stop
    // at a refusal.
    for (; f != end; ++f)
    {
        if (decodeNumber(f->kind, f->slot, cells, record + f->offset, action, f->column))
            return true;
    }
    return false;
#endif
}

// The slot address is computed only to fit the common signature; the Bool case does not write to
// it.
bool decodeBool(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Bool, valueSlot(action, column), cells, field, action, column);
}

bool decodeByte(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Byte, valueSlot(action, column), cells, field, action, column);
}

bool decodeInt16AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int16AsFloat, valueSlot(action, column), cells, field, action, column);
}

// Stores 7 as a four-byte Key, where decodeInt16AsFloat stores the eight bytes of 7.0.
bool decodeInt16AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int16AsKey, valueSlot(action, column), cells, field, action, column);
}

bool decodeInt32AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int32AsFloat, valueSlot(action, column), cells, field, action, column);
}

bool decodeInt32AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int32AsKey, valueSlot(action, column), cells, field, action, column);
}

bool decodeInt64AsFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int64AsFloat, valueSlot(action, column), cells, field, action, column);
}

bool decodeInt64AsKey(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int64AsKey, valueSlot(action, column), cells, field, action, column);
}

bool decodeFloat(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Float, valueSlot(action, column), cells, field, action, column);
}

bool decodeDouble(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Double, valueSlot(action, column), cells, field, action, column);
}

// The width of a FixedDecimal varies by column, so the flag's position comes from nullFlagOffsets
// and not from a constant.
bool decodeFixedDecimal(ActionAlteryxRead* action, const char**, const char* field, int column)
{
    if (field[action->nullFlagOffsets[column]])
    {
        writeMissingSlot(action, column);
        return false;
    }
    // The null flag is a zero byte here, so the text is terminated within the field.
    bool ok = false;
    // Written before ok is tested, so a refused text leaves 4294967295.0 in the slot. A field
    // holding " -12.50" gives -12.5.
    writeDouble(action, column, parseDecimalText(field, &ok));
    if (!ok)
        return refuse(QLatin1String(invalidNumberMessage), QString::fromLatin1(field), action, column);
    return false;
}
