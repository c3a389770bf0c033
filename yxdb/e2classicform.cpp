/*
 * Turns the decoded values of e2 records into the bytes of classic records. start derives the
 * classic columns from the metadata, has buildRecordLayout place them and keeps the resulting
 * offsets. write then fills one reused buffer per record: the fixed fields in front, a length word
 * after them, the variable values behind it. A start must have succeeded before write, which
 * relies on the fields and sizes it stored. Failures return true with a message, success returns
 * false.
 */
#include "e2classicform.h"

#include "e2file.h"
#include "recordlayout.h"
#include "yxdbformat.h"

#include <QtEndian>
#include <cstring>
#include <new>

namespace
{
// Room for any decimal the layout stores: 256 digits, up to 127 of them after
// the point behind leading zeros, a sign, a point and the terminating zero.
const char* const decimalFieldSize = "512";
// The number that decimalFieldSize spells, used by the check in write. The two must change
// together, since the layout takes the field's room from the text.
constexpr qint64 decimalRoom = 512;

// 9999-12-31, the last date a classic Date field spells, in days of the
// layout's epoch (1899-12-30); 1970-01-01 in the same days.
constexpr qint64 lastDay = 2958465;
constexpr qint64 unixEpochDay = 25569;
// The days E2ClassicForm keeps spelled: a power of two.
constexpr size_t dayTexts = 1024;

// A variable field's entry counts from the field to its value's length word and
// stays below the bits that mark a value held in the entry itself.
constexpr qint64 maxEntryDistance = 0x0FFFFFFF;

// Copies through memcpy because at need not be aligned for T. Callers name T, which fixes how many
// bytes are written.
template <typename T> void putLE(char* at, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(at, &value, sizeof value);
}

// Two decimal digits of 0-99.
inline void putTwoDigits(char* at, unsigned value)
{
    at[0] = char('0' + value / 10);
    at[1] = char('0' + value % 10);
}

// "YYYY-MM-DD" of a day of the epoch; false when no classic field spells it.
// The proleptic Gregorian calendar by whole 400-year eras, without a library
// call: dates are most of some files' values.
bool putDate(char* at, qint64 day)
{
    if (day < 0 || day > lastDay)
        return false;
    // Unsigned 32-bit throughout: every quotient is a multiplication.
    const unsigned z = unsigned(day - unixEpochDay + 719468); // days since 0000-03-01
    // Years are counted from March here, so the leap day comes last and one formula covers the
    // month lengths. Day 25569 gives z 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear
    // 306, monthFromMarch 10 and dayOfMonth 1: 1970-01-01.
    const unsigned era = z / 146097;
    const unsigned dayOfEra = z - era * 146097;
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned dayOfMonth = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February end a March-based year and so belong to the next calendar year: 369 + 4
    // * 400 + 1 is 1970.
    const unsigned year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    putTwoDigits(at, year / 100);
    putTwoDigits(at + 2, year % 100);
    at[4] = '-';
    putTwoDigits(at + 5, month);
    at[7] = '-';
    putTwoDigits(at + 8, dayOfMonth);
    return true;
}
} // namespace

QVector<YxdbColumnDescription> e2ClassicColumns(const QVector<E2Column>& columns)
{
    QVector<YxdbColumnDescription> classic;
    classic.reserve(columns.size());
    for (const E2Column& column : columns)
    {
        YxdbColumnDescription c{column.name, column.type, column.size};
        switch (column.fieldType)
        {
        // Fixed-width texts become variable too, so that all text takes the one path for variable
        // fields in write.
        case YxdbFieldType::String:
        case YxdbFieldType::WString:
        case YxdbFieldType::V_String:
        case YxdbFieldType::V_WString:
            c.type = QStringLiteral("V_String");
            break;
        case YxdbFieldType::FixedDecimal:
            c.size = QLatin1String(decimalFieldSize);
            break;
        default:
            break;
        }
        classic.append(c);
    }
    return classic;
}

bool E2ClassicForm::start(const QVector<E2Column>& columns, const QString& file, QString* message)
{
    path = file;
    RecordLayout layout;
    if (buildRecordLayout(e2ClassicColumns(columns), path, &layout, message))
        return true;
    // Reached only once the layout is accepted; clearing lets the same form be started again for
    // other columns.
    fields.clear();
    names.clear();
    variableFields.clear();
    for (const FieldLayout& f : qAsConst(layout.fields))
    {
        const bool variable = fieldTypeRow(f.type)->variable;
        if (variable)
            variableFields.append(fields.size());
        fields.append({f.type, f.offset, f.nullFlagOffset, variable});
        names.append(f.name);
    }
    // Where the fixed fields end: write puts the length word of the variable part here.
    fixed = layout.fixedSize;
    length = 0;
    return false;
}

// Looks day up in the slot its low bits choose and spells it anew only when the slot holds another
// day. Days 45000 and 46024 share slot 968 and displace each other, while 1024 consecutive days
// each have their own.
bool E2ClassicForm::putDay(char* at, qint64 day)
{
    if (days.empty())
        days.resize(dayTexts);
    DayText& known = days[size_t(day) & (dayTexts - 1)];
    if (known.day != day)
    {
        // putDate refuses before it writes, so after a failure the slot's text still belongs to
        // the slot's day.
        if (!putDate(known.text, day))
            return false;
        known.day = day;
    }
    std::memcpy(at, known.text, sizeof known.text);
    return true;
}

// Returns true so that write can set the message and fail in one statement.
bool E2ClassicForm::refuse(QString* message, qint64 record, int column, const QString& what) const
{
    *message = QStringLiteral("File '%1', record %2, column '%3': %4")
                   .arg(path, QString::number(record), names.value(column), what);
    return true;
}

bool E2ClassicForm::write(const E2Value* values, qint64 record, QString* message)
{
    const int count = fields.size();
    // An upper bound of the record's size, taken before the buffer is touched. An empty value
    // counts 4 bytes here though it takes none behind the fixed part.
    qint64 needed = qint64(fixed) + YxdbFormat::variableLengthSize;
    for (const int i : qAsConst(variableFields))
    {
        if (values[i].kind != E2ValueKind::Null)
            needed += 4 + values[i].size;
    }
    // This also bounds the distances and value sizes stored below, so the entries keep clear of
    // the marking bits and the doubled lengths fit in 32 bits.
    if (needed > maxEntryDistance)
        return refuse(message, record, 0, QStringLiteral("the record's %1 bytes of values are more than a record holds")
                                              .arg(needed));
    // The buffer grows but does not shrink, so its size may exceed the record's; length tells
    // where the record ends.
    if (qint64(bytes.size()) < needed)
    {
        try
        {
            bytes.resize(size_t(needed));
        }
        catch (const std::bad_alloc&)
        {
            *message = QStringLiteral("Not enough memory for a record of %1 bytes of file '%2'").arg(needed).arg(path);
            return true;
        }
    }
    char* const out = bytes.data();
    qint64 at = qint64(fixed) + YxdbFormat::variableLengthSize;
    const Field* const all = fields.constData();
    for (int i = 0; i < count; ++i)
    {
        const Field& f = all[i];
        const E2Value& v = values[i];
        char* const field = out + f.offset;
        const bool null = v.kind == E2ValueKind::Null;
        if (f.variable)
        {
            // Nulls and empty texts are told apart by the entry alone, and at stays where it is.
            if (null || v.size == 0)
            {
                putLE<quint32>(field, null ? YxdbFormat::missingEntry : YxdbFormat::emptyEntry);
                continue;
            }
            // The entry is the distance from the field itself, not from the record's start. For a
            // field at 10 and at 60 it is 50; a 5-byte text then stores 10 in its length word, and
            // the next value goes to 69.
            putLE<quint32>(field, quint32(at - f.offset));
            putLE<quint32>(out + at, quint32(v.size) << 1);
            std::memcpy(out + at + 4, v.data, size_t(v.size));
            at += 4 + v.size;
            continue;
        }
        // Handled ahead of the null flag below, because a Bool has none: its nullFlag is -1, and
        // its byte itself says missing.
        if (f.type == YxdbFieldType::Bool)
        {
            // A classic Bool's byte: 0, 1, or missing for anything else.
            field[0] = null ? char(2) : char(v.integer != 0);
            continue;
        }
        // Written for values as well as nulls, since the reused buffer may still hold the flag of
        // the record before.
        field[f.nullFlag] = char(null);
        if (null)
            continue;
        switch (f.type)
        {
        case YxdbFieldType::Byte:
            field[0] = char(v.integer);
            break;
        case YxdbFieldType::Int16:
            putLE<qint16>(field, qint16(v.integer));
            break;
        case YxdbFieldType::Int32:
            putLE<qint32>(field, qint32(v.integer));
            break;
        case YxdbFieldType::Int64:
            putLE<qint64>(field, v.integer);
            break;
        case YxdbFieldType::Float:
        {
            // The single, widened without loss, narrows back exactly.
            const float single = float(v.kind == E2ValueKind::Integer ? double(v.integer) : v.real);
            std::memcpy(field, &single, 4);
            break;
        }
        case YxdbFieldType::Double:
        {
            const double real = v.kind == E2ValueKind::Integer ? double(v.integer) : v.real;
            std::memcpy(field, &real, 8);
            break;
        }
        case YxdbFieldType::Date:
        case YxdbFieldType::DateTime:
        {
            if (!putDay(field, v.integer))
                return refuse(message, record, i,
                              QStringLiteral("its date of day %1 from 1899-12-30 lies past 9999-12-31, the last a "
                                             "date holds")
                                  .arg(v.integer));
            if (f.type == YxdbFieldType::Date)
                break;
            if (v.hundredths % 100 != 0)
                return refuse(message, record, i,
                              QStringLiteral("its time of %1 hundredths of a second is not a whole second, which a "
                                             "DateTime value does not hold")
                                  .arg(v.hundredths));
            // 4512300 hundredths are 45123 seconds, spelled 12:32:03 after the date's ten
            // characters and a space.
            const unsigned seconds = unsigned(v.hundredths) / 100;
            field[10] = ' ';
            putTwoDigits(field + 11, seconds / 3600);
            field[13] = ':';
            putTwoDigits(field + 14, seconds / 60 % 60);
            field[16] = ':';
            putTwoDigits(field + 17, seconds % 60);
            break;
        }
        case YxdbFieldType::FixedDecimal:
            // Keeps one byte for the terminating zero: the longest text accepted has 511
            // characters.
            if (v.size >= decimalRoom)
                return refuse(message, record, i, QStringLiteral("its decimal of %1 characters is longer than a "
                                                                 "decimal holds").arg(v.size));
            std::memcpy(field, v.data, size_t(v.size));
            field[v.size] = 0;
            break;
        default:
            break;
        }
    }
    // Known only now that the values are placed: the bytes after this word, 0 when no variable
    // value was stored.
    putLE<quint32>(out + fixed, quint32(at - fixed - YxdbFormat::variableLengthSize));
    // Set only for a complete record. After a refusal the buffer may be partly overwritten while
    // length is still the previous one, so the record is not to be read then.
    length = at;
    return false;
}
