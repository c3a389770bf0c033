/*
 * Turns a row's cells into the bytes of one record. The constructor picks a step for each column
 * from its host type and field type and keeps a record with every field missing. encode copies
 * that record and lets each present cell overwrite its field, with the longer variable values
 * appended behind the head. Any cell it cannot take makes it return 0, and the caller then builds
 * the whole row with putCell, one cell at a time. encode changes nothing in the object, so a
 * refused row leaves only bytes in the output space.
 */
#include "rowencoder.h"

#include "host/cells.h"
#include "yxdbwriter/recordencoder.h"
#include "yxdbwriter/utf8units.h"

#include <QtEndian>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
using Step = RowEncoder::Step;
using YxdbWriter::RecordEncoder;

// Pairs not listed, such as a Key into an Int32, give General. One such column sends every row of
// the run to RecordEncoder, so a new pair needs both a line here and a case in encode.
Step stepOf(MetaTypeColumn host, YxdbFieldType field)
{
    switch (host)
    {
    case MetaTypeFloat:
        switch (field)
        {
        case YxdbFieldType::Double:
            return Step::FloatToDouble;
        case YxdbFieldType::Float:
            return Step::FloatToFloat;
        case YxdbFieldType::Int16:
            return Step::FloatToInt16;
        case YxdbFieldType::Int32:
            return Step::FloatToInt32;
        case YxdbFieldType::Int64:
            return Step::FloatToInt64;
        default:
            return Step::General;
        }
    case MetaTypeKey:
        switch (field)
        {
        case YxdbFieldType::Bool:
            return Step::KeyToBool;
        case YxdbFieldType::Byte:
            return Step::KeyToByte;
        case YxdbFieldType::Int64:
            return Step::KeyToInt64;
        default:
            return Step::General;
        }
    case MetaTypeString:
        switch (field)
        {
        case YxdbFieldType::Int64:
            return Step::TextToInt64;
        case YxdbFieldType::Date:
            return Step::TextToDate;
        case YxdbFieldType::Time:
            return Step::TextToTime;
        case YxdbFieldType::DateTime:
            return Step::TextToDateTime;
        case YxdbFieldType::String:
            return Step::TextToString;
        case YxdbFieldType::WString:
            return Step::TextToWString;
        case YxdbFieldType::V_String:
            return Step::TextToVString;
        case YxdbFieldType::V_WString:
            return Step::TextToVWString;
        default:
            return Step::General;
        }
    }
    return Step::General;
}

template <typename T> void store(char* at, T value)
{
    // Fields follow one another without alignment, hence memcpy and not a typed write.
    value = qToLittleEndian(value);
    std::memcpy(at, &value, sizeof value);
}

// A Float cell's value; false when it is missing.
bool floatOf(const char* cell, double* value)
{
    quint64 bits;
    std::memcpy(&bits, cell, 8);
    // The mark is compared with the bits as loaded, before the byte order is converted.
    if (bits == Cells::missingFloatBits)
        return false;
    bits = qFromLittleEndian(bits);
    std::memcpy(value, &bits, 8);
    return true;
}

quint16 unitAt(const char* units, int i)
{
    // A text starts right after its prefix, often at an odd address, so the unit is read from
    // bytes and not through a quint16 pointer.
    return qFromLittleEndian<quint16>(units + 2 * i);
}

// The ASCII bytes of at most 19 units; false if one is not ASCII.
bool asciiOf(const char* units, int count, char* out)
{
    for (int i = 0; i < count; ++i)
    {
        const quint16 u = unitAt(units, i);
        if (u >= 0x80)
            return false;
        // Written as it goes: on a refusal, out holds the units before the refused one.
        out[i] = char(u);
    }
    return true;
}

// Strict decimal text of an Int64: an optional minus sign, then digits.
bool int64Of(const char* units, int count, qint64* value)
{
    const bool negative = count > 0 && unitAt(units, 0) == '-';
    int i = negative ? 1 : 0;
    // An empty text and a lone minus sign both end here.
    if (i == count)
        return false;
    quint64 magnitude = 0;
    // Up to 18 digits no value comes near the limit; four at a time where they are.
    const int unchecked = qMin(count, i + 18);
    for (; i + 4 <= unchecked; i += 4)
    {
        quint64 word;
        std::memcpy(&word, units + 2 * i, 8);
        // Puts the first unit in the lowest 16 bits. In the check below, adding 0x46 takes '9'
        // (0x39) to 0x7F but ':' to 0x80, which sets bit 7. Subtracting 0x30 from a unit with bit
        // 15 set clears that bit only when the unit is below '0', and the set bit keeps a borrow
        // out of the next lane.
        word = qFromLittleEndian(word);
        // Every unit ASCII, none above '9', none below '0'.
        if ((word & 0xFF80FF80FF80FF80ull) || ((word + 0x0046004600460046ull) & 0x0080008000800080ull) ||
            (((word | 0x8000800080008000ull) - 0x0030003000300030ull) & 0x8000800080008000ull) != 0x8000800080008000ull)
            return false;
        // Digits d0..d3 in the lanes: 10 d0 + d1 in lane 0, 10 d2 + d3 in lane 2.
        const quint64 digits = word - 0x0030003000300030ull;
        // For "1234" the lanes hold 1, 2, 3, 4; times ten plus the lane above gives 12, 23, 34,
        // 40. Lanes 0 and 2 are kept: 12 * 100 + 34 = 1234. No lane exceeds 99, so none carries
        // into the next.
        const quint64 pairs = digits * 10 + (digits >> 16);
        magnitude = magnitude * 10000 + (pairs & 0xFFFF) * 100 + ((pairs >> 32) & 0xFFFF);
    }
    for (; i < unchecked; ++i)
    {
        // Unsigned, so a unit below '0' wraps to a large number and fails the same test as one
        // above '9'.
        const quint32 digit = quint32(unitAt(units, i)) - '0';
        if (digit > 9)
            return false;
        magnitude = 10 * magnitude + digit;
    }
    // A minus sign allows one more, 2^63, the magnitude of the lowest Int64.
    const quint64 limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (; i < count; ++i)
    {
        const quint32 digit = quint32(unitAt(units, i)) - '0';
        // Tests the limit before multiplying, so the magnitude cannot overflow. After
        // 922337203685477580 a further 8 is refused without a sign, since (limit - 8) / 10 ends in
        // 579, and taken with a minus, where it ends in 580. Leading zeros may make the text
        // longer than 19 digits.
        if (digit > 9 || magnitude > (limit - digit) / 10)
            return false;
        magnitude = 10 * magnitude + digit;
    }
    *value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

// A variable field's value of size bytes that a caller placed at out + end +
// (size <= 127 ? 1 : 4), or, up to 3 bytes, in the entry itself; size bytes of
// wide text take the entry only as one unit. Returns the record's new end.
int placeVariable(char* out, int offset, int end, int size, bool wide, const char* bytes)
{
    char* entry = out + offset;
    if (size == 0)
    {
        // An empty value adds nothing to the variable part. A missing cell does not come here, so
        // its entry stays as the missing record has it.
        store<quint32>(entry, 0);
        return end;
    }
    if (RecordEncoder::inEntry(size, wide))
    {
        // The end does not move, so the copy the caller left behind it is overwritten by what
        // comes next.
        store<quint32>(entry, RecordEncoder::entryHolding(bytes, size));
        return end;
    }
    // The distance counts from the entry itself, not from the record's start: an entry at 20 with
    // the end at 45 holds 25.
    store<quint32>(entry, quint32(end - offset));
    return end + RecordEncoder::writeLength(out + end, size) + size;
}
} // namespace

RowEncoder::RowEncoder(const RecordEncoder& layout, const QVector<MetaTypeColumn>& hostTypes)
{
    fixedSize = layout.fixedPartSize();
    missing = layout.missingRecord();
    // Taken before the padding: with 45 bytes the head still ends at 45 while missing grows to 48.
    headSize = int(missing.size());
    // Copied in words: the padding lands where the variable part or the next record goes.
    missing.resize((missing.size() + 7) / 8 * 8, 0);
    for (int i = 0; i < layout.columnCount(); ++i)
    {
        Step step = i < hostTypes.size() ? stepOf(hostTypes.at(i), layout.type(i)) : Step::General;
        // The steps write a fixed field's value over the missing field's zeros, its flag last.
        const int width = layout.fieldWidth(i);
        // The steps find the flag by these widths: a date has 10 characters and the flag, a time
        // 8, a date with time 19. With another width a step would clear the wrong byte, so the
        // column goes to RecordEncoder.
        if ((step == Step::TextToDate && width != 11) || (step == Step::TextToTime && width != 9) ||
            (step == Step::TextToDateTime && width != 20) ||
            (step == Step::TextToString && width != layout.fieldSize(i) + 1) ||
            (step == Step::TextToWString && width != 2 * layout.fieldSize(i) + 1))
            step = Step::General;
        general = general || step == Step::General;
        columns.push_back({step, layout.fieldOffset(i), layout.fieldSize(i), width});
    }
    // encode reads one cell per column, so a differing count of host types also rules it out.
    general = general || hostTypes.size() != layout.columnCount();
}

// cells must hold one pointer per column. After a return of 0, out may be partly written.
int RowEncoder::encode(const char* const* cells, char* out, int room) const
{
    const int words = int(missing.size());
    // words is a count of bytes, the padded size. The room is tested against it because the copy
    // below writes the padding too.
    if (general || room < words)
        return 0;
    for (int i = 0; i < words; i += 8)
        std::memcpy(out + i, missing.data() + i, 8);
    // Variable values start at the unpadded head's end, over the padding.
    int end = headSize;
    const int count = int(columns.size());
    for (int i = 0; i < count; ++i)
    {
        const Column& column = columns[size_t(i)];
        const char* cell = cells[i];
        char* at = out + column.offset;
        // Number steps end their column with continue. Text steps take the default and go on below
        // the switch, where their shared prefix is read.
        switch (column.step)
        {
        case Step::General:
            return 0;
        case Step::FloatToDouble:
        {
            quint64 bits;
            std::memcpy(&bits, cell, 8);
            if (bits == Cells::missingFloatBits)
                continue;
            std::memcpy(at, &bits, 8);
            // Clearing the flag byte behind the value marks the field as present.
            at[8] = 0;
            continue;
        }
        case Step::FloatToFloat:
        {
            double value;
            if (!floatOf(cell, &value))
                continue;
            // Only a finite value beyond a float's range is refused, such as 1e39; infinities and
            // NaN are stored as floats.
            if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX))
                return 0;
            store(at, float(value));
            at[4] = 0;
            continue;
        }
        case Step::FloatToInt16:
        {
            double value;
            if (!floatOf(cell, &value))
                continue;
            // The range is tested first, as converting a double outside it is undefined. The
            // negated form also catches NaN, and the round trip catches fractions: 2.5 becomes 2
            // and differs.
            if (!(value >= -32768.0 && value <= 32767.0) || double(qint16(value)) != value)
                return 0;
            store(at, qint16(value));
            at[2] = 0;
            continue;
        }
        case Step::FloatToInt32:
        {
            double value;
            if (!floatOf(cell, &value))
                continue;
            if (!(value >= -2147483648.0 && value <= 2147483647.0) || double(qint32(value)) != value)
                return 0;
            store(at, qint32(value));
            at[4] = 0;
            continue;
        }
        case Step::FloatToInt64:
        {
            double value;
            if (!floatOf(cell, &value))
                continue;
            // The upper bound is exclusive: 2^63 is a double but not an Int64, and the largest
            // Int64 itself would round up to it.
            if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0) || double(qint64(value)) != value)
                return 0;
            store(at, qint64(value));
            at[8] = 0;
            continue;
        }
        case Step::KeyToBool:
        case Step::KeyToByte:
        case Step::KeyToInt64:
        {
            const quint32 value = Cells::keyCellValue(cell);
            if (value == Cells::missingKey)
                continue;
            if (column.step == Step::KeyToInt64)
            {
                store(at, qint64(value));
                at[8] = 0;
            }
            else if (column.step == Step::KeyToBool)
            {
                if (value > 1)
                    return 0;
                // A Bool has no flag byte apart: this one byte replaces the missing state.
                at[0] = char(value);
            }
            else
            {
                if (value > 255)
                    return 0;
                at[0] = char(value);
                at[1] = 0;
            }
            continue;
        }
        default:
            break;
        }

        // Text: a missing cell keeps the missing field. Most texts take one prefix byte.
        quint32 n = quint8(cell[0]) & 0x7F;
        const char* units = cell + 1;
        if (!(quint8(cell[0]) & 0x80))
            units = cell + Cells::readPrefix(cell, &n);
        if (n == 0)
            continue;
        // The count is stored one higher than the units, which keeps an empty text (1) apart from
        // a missing one (0). A first byte of 0x86 gives n = 6 and 5 units.
        const int length = int(n - 1);
        switch (column.step)
        {
        case Step::TextToInt64:
        {
            qint64 value;
            if (!int64Of(units, length, &value))
                return 0;
            store(at, value);
            at[8] = 0;
            break;
        }
        case Step::TextToDate:
        case Step::TextToTime:
        case Step::TextToDateTime:
        {
            // Narrowed straight into the field and checked there: the missing field's zeros
            // stay, its flag goes. A row refused here leaves its bytes to be written over.
            const int expected = column.step == Step::TextToDate ? 10 : column.step == Step::TextToTime ? 8 : 19;
            // The length is tested first because asciiOf writes that many bytes, and the field has
            // room for just the expected ones and its flag.
            if (length != expected || !asciiOf(units, length, at))
                return 0;
            const bool valid = column.step == Step::TextToDate   ? RecordEncoder::isDateBytes(at, 10)
                               : column.step == Step::TextToTime ? RecordEncoder::isTimeBytes(at, 8)
                                                                 : at[10] == ' ' && RecordEncoder::isDateBytes(at, 10) &&
                                                                       RecordEncoder::isTimeBytes(at + 11, 8);
            if (!valid)
                return 0;
            // The flag follows the characters, at 10, 8 or 19.
            at[length] = 0;
            break;
        }
        case Step::TextToString:
        {
            // Every unit takes a byte at least.
            if (length > column.size)
                return 0;
            const int bytes = YxdbWriter::utf8FromUnits(units, length, at, column.size);
            if (bytes < 0)
                return 0;
            // Zeros fill the rest of the field, so a zero inside the text could not be told from
            // its end.
            for (int b = 0; b < bytes; ++b)
                if (at[b] == 0)
                    return 0;
            // The rest of the missing field is zeros already; its flag goes.
            at[column.width - 1] = 0;
            break;
        }
        case Step::TextToWString:
        {
            if (length > column.size)
                return 0;
            for (int u = 0; u < length; ++u)
            {
                const quint16 unit = unitAt(units, u);
                if (unit == 0)
                    return 0;
                store(at + 2 * u, unit);
            }
            at[column.width - 1] = 0;
            break;
        }
        case Step::TextToVString:
        {
            if (column.size > 0 && length > column.size)
                return 0;
            // Placed after a one-byte length when even three bytes a unit stay within it.
            const bool shortText = 3 * length <= 127;
            // Up to 42 units take at most 126 bytes and go behind a one-byte length; from 43 on,
            // four bytes are left free until the real size is known.
            const int start = end + (shortText ? 1 : 4);
            int capacity = room - start;
            if (capacity < 0)
                return 0;
            if (column.size > 0 && column.size < capacity)
                capacity = column.size;
            const int bytes = YxdbWriter::utf8FromUnits(units, length, out + start, shortText ? qMin(capacity, 127) : capacity);
            if (bytes < 0)
                return 0;
            // 100 ASCII units were placed behind four bytes but need only one, so they move down
            // by three.
            if (!shortText && bytes <= 127)
                std::memmove(out + end + 1, out + start, size_t(bytes));
            // The last argument is read only for values small enough for the entry, and those
            // always lie at end + 1 by now.
            end = placeVariable(out, column.offset, end, bytes, false, out + end + 1);
            break;
        }
        case Step::TextToVWString:
        {
            if (column.size > 0 && length > column.size)
                return 0;
            const int bytes = 2 * length;
            // 63 units are 126 bytes and take a one-byte length; 64 units are 128 and take four.
            const int start = end + (bytes <= 127 ? 1 : 4);
            // Also refuses when start is already past the room, as the difference is then
            // negative.
            if (bytes > room - start)
                return 0;
            std::memcpy(out + start, units, size_t(bytes));
            end = placeVariable(out, column.offset, end, bytes, true, out + start);
            break;
        }
        default:
            return 0;
        }
    }
    // The length word counts only the bytes after itself: a head of 49 and an end of 80 give 31.
    if (headSize > fixedSize)
        store<quint32>(out + fixedSize, quint32(end - headSize));
    return end;
}

const char* RowEncoder::putCell(RecordEncoder& record, int column, MetaTypeColumn type, const char* cell)
{
    switch (type)
    {
    case MetaTypeFloat:
    {
        quint64 bits;
        std::memcpy(&bits, cell, 8);
        // Leaves the record untouched, so the caller must have cleared it for the field to be
        // missing.
        if (bits == Cells::missingFloatBits)
            return nullptr;
        double value;
        std::memcpy(&value, cell, 8);
        return record.putNumber(column, value);
    }
    case MetaTypeKey:
    {
        const quint32 value = Cells::keyCellValue(cell);
        if (value == Cells::missingKey)
            return nullptr;
        return record.putInteger(column, value);
    }
    case MetaTypeString:
        break;
    }
    quint32 n;
    const int prefix = Cells::readPrefix(cell, &n);
    if (n == 0)
        return nullptr;
    // An empty text is put as 0 units and so is not treated as missing.
    return record.putUnits(column, cell + prefix, int(n - 1));
}
