/*
 * Decodes the numeric fields of a record, mostly into the 8-byte value slots of their columns. The
 * single decoders for fixed numbers and the run decoder decodeFixedNumbers share decodeNumber, so
 * both convert and refuse alike; they differ only in whether the kind is a constant or comes from
 * the field list. FixedDecimal fields are parsed from their text, and the two text variants hand
 * over to TextCells. Throughout, true means that the value was refused and the reason logged,
 * while a missing value is a normal result and returns false.
 */
#include "host/cells.h"
#include "decimaltext.h"
#include "decoders.h"
#include "host/mainui.h"

#include <QtEndian>
#include <cstring>

using namespace DecoderSupport;

namespace
{
// In these messages %1 is the value, %2 the record count and %3 the column, the order in which
// refuse passes them.
const char* const negativeKeyMessage = "Error: negative value for a Key (%1) at line %2, column %3";
const char* const largeKeyMessage = "Error: value too large for a Key (%1) at line %2, column %3";
const char* const invalidNumberMessage = "Error: invalid number (%1) at line %2, column %3";

inline void writeDouble(RecordCursor* run, int column, double value)
{
    // Copied as bytes because the slot is plain char storage.
    std::memcpy(valueSlot(run, column), &value, 8);
}
} // namespace

bool DecoderSupport::refuse(const QString& format, const QString& value, RecordCursor* run, int column)
{
    // One call with three arguments fills the places in a single pass, so a value that itself
    // contains "%2" is not substituted again.
    MainUI::addLog(LogLevelError,
                   format.arg(value, QString::number(run->recordsRead), QString::number(column)));
    // The constant result lets a decoder log and refuse in one return statement.
    return true;
}

namespace
{
// The refused value's message, as the run logs it.
Q_DECL_COLD_FUNCTION bool refuseNumber(FixedNumbers::Refusal refusal, qint64 value, RecordCursor* run, int column)
{
    // Any refusal other than LargeKey gets the negative-value message, so a new kind of refusal
    // needs its own case here.
    return refuse(QLatin1String(refusal == FixedNumbers::Refusal::LargeKey ? largeKeyMessage : negativeKeyMessage),
                  QString::number(value), run, column);
}

// One fixed number into its value slot (a Bool into its cell); true when refused.
// Inlined with a constant kind into each decoder and with a variable one into runs.
inline bool decodeNumber(FixedNumber kind, char* slot, const char** cells, const char* field, RecordCursor* run,
                         int column)
{
    // A Bool has three states in one byte: 0 and 1 select the constant cells for those keys, and
    // any other byte, such as 2, the missing key. The slot is not touched.
    if (kind == FixedNumber::Bool)
    {
        const quint8 b = quint8(field[0]);
        cells[column] = b == 0 ? Cells::keyZero : b == 1 ? Cells::keyOne : Cells::keyMissing;
        return false;
    }
    quint64 bits;
    qint64 refused;
    const FixedNumbers::Refusal refusal = FixedNumbers::slotBits(kind, field, &bits, &refused);
    // Tested before the copy: bits is used only for an accepted value, and a refused one leaves
    // the slot as it was.
    if (Q_UNLIKELY(refusal != FixedNumbers::Refusal::None))
        return refuseNumber(refusal, refused, run, column);
    std::memcpy(slot, &bits, 8);
    return false;
}
} // namespace

bool decodeFixedNumbers(RecordCursor* run, const char** cells, const char* record, const FixedField* fields, int count)
{
    const FixedField* f = fields;
    const FixedField* const end = fields + count;
#if defined(__GNUC__)
    // Each kind's body ends in a jump of its own to the next field's body: in a
    // layout's fixed order of kinds these jumps predict better than one shared switch.
    static const void* const bodies[] = {&&none,         &&boolField,   &&byteField,    &&int16AsFloat,
                                         &&int16AsKey,   &&int32AsFloat, &&int32AsKey,  &&int64AsFloat,
                                         &&int64AsKey,   &&floatField,  &&doubleField};
    // Catches a kind added without a body, provided Double stays the last kind. It cannot catch a
    // wrong order: the table is indexed by the kind, so its labels must follow the order of the
    // enum.
    static_assert(sizeof bodies / sizeof bodies[0] == size_t(FixedNumber::Double) + 1, "a body per kind");
// The end is tested before the jump, so the kind of an entry behind the last one is never read. A
// refused value returns at once, leaving the later fields of the run undecoded.
#define VOSTREL_FIXED_BODY(label, number)                                                                            \
    label:                                                                                                           \
    if (decodeNumber(FixedNumber::number, f->slot, cells, record + f->offset, run, f->column))                    \
        return true;                                                                                                 \
    if (++f == end)                                                                                                  \
        return false;                                                                                                \
    goto* bodies[size_t(f->kind)];

    // An empty run has to leave here, because the first jump already reads a kind.
    if (f == end)
        return false;
    goto* bodies[size_t(f->kind)];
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
    // The compiler may assume that this point is never reached, so a field of kind None in a run
    // is undefined behaviour. Whoever builds the list must leave such columns out.
    Q_UNREACHABLE();
    return false;
#else
    // The same work without computed jumps, which are a GNU extension: same order, same stop at
    // the first refused value.
    for (; f != end; ++f)
    {
        if (decodeNumber(f->kind, f->slot, cells, record + f->offset, run, f->column))
            return true;
    }
    return false;
#endif
}

bool decodeBool(RecordCursor* run, const char** cells, const char* field, int column)
{
    // The slot is passed only to fit the shared signature; for a Bool the result goes into cells.
    return decodeNumber(FixedNumber::Bool, valueSlot(run, column), cells, field, run, column);
}

bool decodeByte(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Byte, valueSlot(run, column), cells, field, run, column);
}

bool decodeInt16AsFloat(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int16AsFloat, valueSlot(run, column), cells, field, run, column);
}

bool decodeInt16AsKey(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int16AsKey, valueSlot(run, column), cells, field, run, column);
}

bool decodeInt32AsFloat(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int32AsFloat, valueSlot(run, column), cells, field, run, column);
}

bool decodeInt32AsKey(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int32AsKey, valueSlot(run, column), cells, field, run, column);
}

bool decodeInt64AsFloat(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int64AsFloat, valueSlot(run, column), cells, field, run, column);
}

bool decodeInt64AsKey(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Int64AsKey, valueSlot(run, column), cells, field, run, column);
}

bool decodeInt64AsText(RecordCursor* run, const char** cells, const char* field, int column)
{
    // The adapter lets the shared text code allocate from this row's buffer and log refusals with
    // the current record.
    RunPlace place{run};
    return TextCells::int64Text(place, cells, field, column);
}

bool decodeFixedDecimalText(RecordCursor* run, const char** cells, const char* field, int column)
{
    // The stored digits become the cell without passing through a double, so none are lost to
    // rounding.
    RunPlace place{run};
    return TextCells::decimalText(place, cells, field, column);
}

bool decodeFloat(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Float, valueSlot(run, column), cells, field, run, column);
}

bool decodeDouble(RecordCursor* run, const char** cells, const char* field, int column)
{
    return decodeNumber(FixedNumber::Double, valueSlot(run, column), cells, field, run, column);
}

bool decodeFixedDecimal(RecordCursor* run, const char**, const char* field, int column)
{
    // The flag has to be tested before the text is parsed: only a zero flag guarantees a
    // terminator for the parser.
    if (field[run->nullFlagOffsets[column]])
    {
        // A missing number is a slot with all bits set, and the record goes on.
        writeMissingSlot(run, column);
        return false;
    }
    // The null flag is a zero byte here, so the text is terminated within the field.
    bool ok = false;
    writeDouble(run, column, parseDecimalText(field, &ok));
    // The slot already holds the parser's 4294967295.0 at this point, so the caller must heed the
    // refusal. An empty text that is not flagged null ends here too.
    if (!ok)
        return refuse(QLatin1String(invalidNumberMessage), QString::fromLatin1(field), run, column);
    return false;
}
