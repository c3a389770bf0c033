#include "recordencoder.h"

#include "yxdb/yxdbformat.h"
#include "utf8units.h"
#include "yxdbwriter.h"

#include <QDate>
#include <QLocale>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace YxdbWriter
{
namespace
{
const char* const typeNames[] = {"Bool",         "Blob",   "Date",    "DateTime", "Double",    "Float",
                                 "Int16",        "Int32",  "Int64",   "FixedDecimal", "String", "WString",
                                 "V_String",     "V_WString", "Time", "SpatialObj", "Byte"};

// The largest distance from an entry to its value that a reader cannot take for
// a value held in the entry itself.
constexpr qint64 maxEntryDistance = 0x0FFFFFFF;

template <typename T> void putLE(char* at, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(at, &value, sizeof value);
}

bool sized(YxdbFieldType type)
{
    return type == YxdbFieldType::String || type == YxdbFieldType::WString || type == YxdbFieldType::FixedDecimal;
}

bool isVariable(YxdbFieldType type)
{
    return type == YxdbFieldType::V_String || type == YxdbFieldType::V_WString || type == YxdbFieldType::Blob ||
           type == YxdbFieldType::SpatialObj;
}

// Strict decimal integers: an optional minus sign, then digits.
bool parseInteger(const QString& text, qint64* value)
{
    const int n = text.size();
    int i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i == n)
        return false;
    for (int j = i; j < n; ++j)
        if (text.at(j) < QLatin1Char('0') || text.at(j) > QLatin1Char('9'))
            return false;
    bool ok = false;
    *value = text.toLongLong(&ok, 10);
    return ok;
}

bool parseDouble(const QString& text, double* value)
{
    if (text.isEmpty() || text.at(0).isSpace() || text.at(text.size() - 1).isSpace())
        return false;
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

// The number of the digits at text[at, at + count); -1 if one is not a digit.
template <typename Char> int digitsAt(const Char* text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i)
    {
        const unsigned c = unsigned(text[i]);
        if (c < '0' || c > '9')
            return -1;
        value = 10 * value + int(c - '0');
    }
    return value;
}

template <typename Char> bool isDate(const Char* text, int size)
{
    if (size != 10 || text[4] != '-' || text[7] != '-')
        return false;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    return year >= 0 && month >= 0 && day >= 0 && QDate::isValid(year, month, day);
}

template <typename Char> bool isTime(const Char* text, int size)
{
    if (size != 8 || text[2] != ':' || text[5] != ':')
        return false;
    const int hours = digitsAt(text, 0, 2), minutes = digitsAt(text, 3, 2), seconds = digitsAt(text, 6, 2);
    return hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60;
}

bool validDate(const QString& text)
{
    return RecordEncoder::isDateText(text);
}

bool validTime(const QString& text)
{
    return RecordEncoder::isTimeText(text);
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QVector<Column> layoutColumns(const QVector<YxdbFieldDeclaration>& fields)
{
    QVector<Column> columns;
    for (const YxdbFieldDeclaration& field : fields)
        columns.append({field.name, RecordEncoder::canonicalTypeName(field.type), field.size});
    return columns;
}
} // namespace

// By hand: Qt's parsers consult the time zone on every call.
bool RecordEncoder::isDateText(const QString& text)
{
    return isDate(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

bool RecordEncoder::isTimeText(const QString& text)
{
    return isTime(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

bool RecordEncoder::isDateBytes(const char* text, int size)
{
    return isDate(text, size);
}

bool RecordEncoder::isTimeBytes(const char* text, int size)
{
    return isTime(text, size);
}

QString RecordEncoder::canonicalTypeName(const QString& name)
{
    for (const char* known : typeNames)
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QLatin1String(known);
    return QString();
}

QString RecordEncoder::tableProblem(const QVector<YxdbFieldDeclaration>& fields)
{
    for (const YxdbFieldDeclaration& field : fields)
    {
        const QString type = canonicalTypeName(field.type);
        if (type.isEmpty())
            return QStringLiteral("unknown type '%1' for column '%2'").arg(field.type, field.name);
        const YxdbFieldType code = YxdbFieldType(fieldTypeFromName(type));
        if (sized(code) && field.size < 1)
            return QStringLiteral("column '%1' of type %2 needs a size of at least 1").arg(field.name, type);
        if (code == YxdbFieldType::FixedDecimal && field.scale >= field.size)
            return QStringLiteral("column '%1': the scale must be below the size").arg(field.name);
    }
    // The layout stops counting at the largest int, beyond what a record holds.
    const Layout layout(layoutColumns(fields));
    if (layout.fixedSize() > YxdbFormat::maxFixedSize)
        return QStringLiteral("the record's fixed part is too wide");
    return QString();
}

RecordEncoder::RecordEncoder(const QVector<YxdbFieldDeclaration>& fields)
{
    const Layout layout(layoutColumns(fields));
    for (int i = 0; i < fields.size(); ++i)
    {
        types.push_back(YxdbFieldType(fieldTypeFromName(layout.canonicalType(i))));
        offsets.push_back(layout.fieldOffset(i));
        widths.push_back(layout.fieldWidth(i));
        sizes.push_back(fields.at(i).size);
        scales.push_back(fields.at(i).scale);
    }
    fixedSize = layout.fixedSize();
    variable = layout.hasVariablePart();
    record.resize(fixedSize + (variable ? 4 : 0));
    for (int i = 0; i < int(types.size()); ++i)
        setMissing(i);
    if (variable)
        putLE<quint32>(record.data() + fixedSize, 0);
    allMissing = record;
}

void RecordEncoder::clear()
{
    // One copy of a record whose every field is missing, the variable part empty.
    record.resize(allMissing.size());
    std::memcpy(record.data(), allMissing.data(), allMissing.size());
}

void RecordEncoder::setMissing(int column)
{
    char* at = field(column);
    const int width = widths[size_t(column)];
    const YxdbFieldType type = types[size_t(column)];
    std::memset(at, 0, size_t(width));
    if (type == YxdbFieldType::Bool)
        at[0] = 2;
    else if (isVariable(type))
        putLE<quint32>(at, YxdbFormat::missingEntry);
    else
        at[width - 1] = 1;
}

const char* RecordEncoder::setInteger(int column, qint64 value)
{
    char* at = field(column);
    switch (types[size_t(column)])
    {
    case YxdbFieldType::Bool:
        if (value != 0 && value != 1)
            return "not a Bool (0 or 1)";
        at[0] = char(value);
        return nullptr;
    case YxdbFieldType::Byte:
        if (value < 0 || value > 255)
            return "does not fit a Byte (0 to 255)";
        at[0] = char(value);
        at[1] = 0;
        return nullptr;
    case YxdbFieldType::Int16:
        if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
            return "does not fit an Int16";
        putLE<qint16>(at, qint16(value));
        at[2] = 0;
        return nullptr;
    case YxdbFieldType::Int32:
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            return "does not fit an Int32";
        putLE<qint32>(at, qint32(value));
        at[4] = 0;
        return nullptr;
    case YxdbFieldType::Int64:
        putLE<qint64>(at, value);
        at[8] = 0;
        return nullptr;
    case YxdbFieldType::Float:
    case YxdbFieldType::Double:
    case YxdbFieldType::FixedDecimal:
        if (types[size_t(column)] == YxdbFieldType::FixedDecimal)
            return setDecimal(column, QString::number(value));
        return setNumber(column, double(value));
    default:
        return setText(column, QString::number(value));
    }
}

const char* RecordEncoder::setNumber(int column, double value)
{
    char* at = field(column);
    const YxdbFieldType type = types[size_t(column)];
    switch (type)
    {
    case YxdbFieldType::Float:
        if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
            return "does not fit a Float";
        putLE<float>(at, float(value));
        at[4] = 0;
        return nullptr;
    case YxdbFieldType::Double:
        putLE<double>(at, value);
        at[8] = 0;
        return nullptr;
    case YxdbFieldType::FixedDecimal:
    {
        if (!std::isfinite(value))
            return "not a finite number";
        // Without a scale, the shortest text that reads back as the value.
        const int scale = scales[size_t(column)];
        const QString text = QString::number(value, 'f', scale < 0 ? QLocale::FloatingPointShortest : scale);
        // Rounded to the scale it must stay the value, but for the last bits
        // that a decimal text and its reading may differ in.
        if (std::fabs(text.toDouble() - value) > 8 * std::numeric_limits<double>::epsilon() * std::fabs(value))
            return "has more decimals than the column's scale";
        return setDecimal(column, text);
    }
    case YxdbFieldType::Bool:
    case YxdbFieldType::Byte:
    case YxdbFieldType::Int16:
    case YxdbFieldType::Int32:
    case YxdbFieldType::Int64:
    {
        // 2^63 is the first double beyond Int64; NaN is within no range.
        if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0) || double(qint64(value)) != value)
            return "not a whole number within Int64";
        return setInteger(column, qint64(value));
    }
    default:
        return setText(column, QString::number(value, 'g', QLocale::FloatingPointShortest));
    }
}

const char* RecordEncoder::setDecimal(int column, const QString& text)
{
    // The text as the field keeps it: scale digits after the point, nothing rounded.
    const int scale = scales[size_t(column)];
    const int point = text.indexOf(QLatin1Char('.'));
    // Without a scale any number's text is kept as it is, an exponent too, as stored texts may hold one.
    if (scale < 0)
    {
        double unused;
        if (!parseDouble(text, &unused) || text.startsWith(QLatin1Char('+')))
            return "not a decimal number";
        return setFixedText(column, text.toLatin1(), sizes[size_t(column)]);
    }
    double unused;
    if (!parseDouble(text, &unused) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1Char('+')))
        return "not a decimal number";
    QString digits = text;
    const int decimals = point < 0 ? 0 : text.size() - point - 1;
    if (decimals > scale)
        return "has more decimals than the column's scale";
    if (scale > 0)
        digits += (point < 0 ? QStringLiteral(".") : QString()) + QString(scale - decimals, QLatin1Char('0'));
    else if (point >= 0)
        digits.chop(1);
    return setFixedText(column, digits.toLatin1(), sizes[size_t(column)]);
}

const char* RecordEncoder::setFixedText(int column, const QByteArray& bytes, int limit)
{
    return setFixedText(column, bytes.constData(), bytes.size(), limit);
}

const char* RecordEncoder::setFixedText(int column, const char* bytes, int size, int limit)
{
    if (size > limit)
        return "longer than the column's size";
    // The empty text may come without bytes at all.
    if (size > 0 && std::memchr(bytes, 0, size_t(size)))
        return "holds a zero character";
    char* at = field(column);
    std::memset(at, 0, size_t(widths[size_t(column)]));
    if (size > 0)
        std::memcpy(at, bytes, size_t(size));
    return nullptr;
}

const char* RecordEncoder::putUnits(int column, const char* units, int count)
{
    const YxdbFieldType type = types[size_t(column)];
    const int size = sizes[size_t(column)];
    if (type == YxdbFieldType::V_WString)
    {
        if (size > 0 && count > size)
            return "longer than the column's size";
        return setVariable(column, units, 2 * count, true);
    }
    if (type == YxdbFieldType::V_String || type == YxdbFieldType::String)
    {
        scratch.resize(3 * size_t(count));
        const int bytes = utf8FromUnits(units, count, scratch.data(), int(scratch.size()));
        if (bytes >= 0)
        {
            if (type == YxdbFieldType::String)
                return setFixedText(column, scratch.data(), bytes, size);
            if (size > 0 && bytes > size)
                return "longer than the column's size";
            return setVariable(column, scratch.data(), bytes, false);
        }
    }
    if (type == YxdbFieldType::WString)
    {
        if (count > size)
            return "longer than the column's size";
        char* at = field(column);
        std::memset(at, 0, size_t(widths[size_t(column)]));
        std::memcpy(at, units, 2 * size_t(count));
        for (int i = 0; i < count; ++i)
            if (at[2 * i] == 0 && at[2 * i + 1] == 0)
                return "holds a zero character";
        return nullptr;
    }
    if ((type == YxdbFieldType::Date || type == YxdbFieldType::Time || type == YxdbFieldType::DateTime) && count <= 19)
    {
        // Their texts are ASCII: one byte a unit, or not a date at all.
        char bytes[19];
        bool ascii = true;
        for (int i = 0; i < count; ++i)
        {
            const quint16 u = qFromLittleEndian<quint16>(units + 2 * i);
            ascii = ascii && u < 0x80;
            bytes[i] = char(u);
        }
        if (ascii && type == YxdbFieldType::Date && isDate(bytes, count))
            return setFixedText(column, bytes, count, 10);
        if (ascii && type == YxdbFieldType::Time && isTime(bytes, count))
            return setFixedText(column, bytes, count, 8);
        if (ascii && type == YxdbFieldType::DateTime && count == 19 && bytes[10] == ' ' && isDate(bytes, 10) &&
            isTime(bytes + 11, 8))
            return setFixedText(column, bytes, count, 19);
    }
    QString text(count, Qt::Uninitialized);
    std::memcpy(text.data(), units, 2 * size_t(count));
    return setText(column, text);
}

quint32 RecordEncoder::entryHolding(const char* bytes, int size)
{
    quint32 entry = quint32(size) << 28;
    for (int i = 0; i < size; ++i)
        entry |= quint32(quint8(bytes[i])) << (8 * i);
    return entry;
}

int RecordEncoder::writeLength(char* out, int size)
{
    if (size <= 127)
    {
        out[0] = char((size << 1) | 1);
        return 1;
    }
    putLE<quint32>(out, quint32(size) << 1);
    return 4;
}

const char* RecordEncoder::setVariable(int column, const char* bytes, int size, bool wide)
{
    char* at = field(column);
    if (size == 0)
    {
        putLE<quint32>(at, YxdbFormat::emptyEntry);
        return nullptr;
    }
    if (inEntry(size, wide))
    {
        putLE<quint32>(at, entryHolding(bytes, size));
        return nullptr;
    }
    const qint64 distance = qint64(record.size()) - offsets[size_t(column)];
    const int lengthBytes = size <= 127 ? 1 : 4;
    if (distance > maxEntryDistance || qint64(record.size()) + lengthBytes + size > YxdbFormat::maxRecordSize)
        return "too large for a record";
    putLE<quint32>(field(column), quint32(distance));
    char word[4];
    writeLength(word, size);
    record.insert(record.end(), word, word + lengthBytes);
    record.insert(record.end(), bytes, bytes + size);
    putLE<quint32>(record.data() + fixedSize, quint32(record.size() - fixedSize - 4));
    return nullptr;
}

const char* RecordEncoder::setText(int column, const QString& text)
{
    const YxdbFieldType type = types[size_t(column)];
    const int size = sizes[size_t(column)];
    switch (type)
    {
    case YxdbFieldType::Bool:
        if (text == QLatin1String("true") || text == QLatin1String("True") || text == QLatin1String("TRUE") ||
            text == QLatin1String("1"))
            return setInteger(column, 1);
        if (text == QLatin1String("false") || text == QLatin1String("False") || text == QLatin1String("FALSE") ||
            text == QLatin1String("0"))
            return setInteger(column, 0);
        return "not a Bool (true or false)";
    case YxdbFieldType::Byte:
    case YxdbFieldType::Int16:
    case YxdbFieldType::Int32:
    case YxdbFieldType::Int64:
    {
        qint64 value;
        if (!parseInteger(text, &value))
            return "not an integer";
        return setInteger(column, value);
    }
    case YxdbFieldType::Float:
    case YxdbFieldType::Double:
    {
        double value;
        if (!parseDouble(text, &value))
            return "not a number";
        return setNumber(column, value);
    }
    case YxdbFieldType::FixedDecimal:
    {
        // A decimal text is kept as it is; one with an exponent ("1e3", as a stored text may be) is its number.
        const char* refused = setDecimal(column, text);
        double value;
        if (refused && text.contains(QLatin1Char('e'), Qt::CaseInsensitive) && parseDouble(text, &value))
            return setNumber(column, value);
        return refused;
    }
    case YxdbFieldType::Date:
        if (!validDate(text))
            return "not a date (YYYY-MM-DD)";
        return setFixedText(column, text.toLatin1(), 10);
    case YxdbFieldType::Time:
        if (!validTime(text))
            return "not a time (hh:mm:ss)";
        return setFixedText(column, text.toLatin1(), 8);
    case YxdbFieldType::DateTime:
    {
        const QChar separator = text.size() == 19 ? text.at(10) : QChar();
        if ((separator != QLatin1Char(' ') && separator != QLatin1Char('T')) || !validDate(text.left(10)) ||
            !validTime(text.mid(11)))
            return "not a date-time (YYYY-MM-DD hh:mm:ss)";
        QByteArray bytes = text.toLatin1();
        bytes[10] = ' ';
        return setFixedText(column, bytes, 19);
    }
    case YxdbFieldType::String:
        return setFixedText(column, text.toUtf8(), size);
    case YxdbFieldType::WString:
    {
        if (text.size() > size)
            return "longer than the column's size";
        if (text.contains(QChar(0)))
            return "holds a zero character";
        char* at = field(column);
        std::memset(at, 0, size_t(widths[size_t(column)]));
        for (int i = 0; i < text.size(); ++i)
            putLE<quint16>(at + 2 * i, text.at(i).unicode());
        return nullptr;
    }
    case YxdbFieldType::V_String:
    {
        const QByteArray bytes = text.toUtf8();
        if (size > 0 && bytes.size() > size)
            return "longer than the column's size";
        return setVariable(column, bytes.constData(), bytes.size(), false);
    }
    case YxdbFieldType::V_WString:
    {
        if (size > 0 && text.size() > size)
            return "longer than the column's size";
        QByteArray bytes(2 * text.size(), Qt::Uninitialized);
        for (int i = 0; i < text.size(); ++i)
            putLE<quint16>(bytes.data() + 2 * i, text.at(i).unicode());
        return setVariable(column, bytes.constData(), bytes.size(), true);
    }
    case YxdbFieldType::Blob:
    case YxdbFieldType::SpatialObj:
    {
        // The reader gives an empty value as the empty text.
        if (text.isEmpty())
            return setVariable(column, nullptr, 0, false);
        if (!text.startsWith(QLatin1String("0x")) || text.size() % 2 != 0)
            return "not 0x and hexadecimal digits, two a byte";
        QByteArray bytes((text.size() - 2) / 2, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
        {
            const int low = hexDigit(text.at(2 + 2 * i));
            const int high = hexDigit(text.at(3 + 2 * i));
            if (low < 0 || high < 0)
                return "not 0x and hexadecimal digits, two a byte";
            bytes[i] = char(low | (high << 4));
        }
        return setVariable(column, bytes.constData(), bytes.size(), false);
    }
    case YxdbFieldType::UnrecognizedType:
        break;
    }
    return "of a type the writer does not know";
}
} // namespace YxdbWriter
