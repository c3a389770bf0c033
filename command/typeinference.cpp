/*
 * Narrows down a column's type by elimination: each column starts with the bits of all types, and
 * each value clears those it does not fit. After reset, add is called once per row, and typeOf may
 * be asked at any time for the narrowest type still possible. A separate bit records that a value
 * was seen at all.
 */
#include "typeinference.h"

#include "yxdbwriter/recordencoder.h"

using YxdbWriter::RecordEncoder;

namespace
{
enum Kind : quint8
{
    Bool = 1,
    Int32 = 2,
    Int64 = 4,
    Double = 8,
    Date = 16,
    DateTime = 32,
    Seen = 64, // some value was not missing
    All = Bool | Int32 | Int64 | Double | Date | DateTime,
};

bool digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digits from at on: how many, none with a leading zero unless alone when strict.
int digitsAt(const QString& text, int at)
{
    int n = 0;
    while (at + n < text.size() && digit(text.at(at + n)))
        ++n;
    return n;
}

// The types a number fits, or 0 if it is not one. "-12.5e+3" is read as sign, 12, .5 and e+3,
// which reaches the end of the text and gives Double; "1.", ".5" and "007" give 0.
quint8 numberKinds(const QString& text)
{
    int at = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const int whole = digitsAt(text, at);
    if (whole == 0 || (whole > 1 && text.at(at) == QLatin1Char('0')))
        return 0;
    at += whole;
    if (at == text.size())
    {
        // An integer column would drop the sign, so only Double is left.
        if (text == QLatin1String("-0"))
            return Double;
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        if (!ok)
            return 0; // beyond Int64: a double would lose its digits
        return value >= -2147483648LL && value <= 2147483647LL ? Int32 | Int64 | Double : Int64 | Double;
    }
    if (text.at(at) == QLatin1Char('.'))
    {
        const int fraction = digitsAt(text, at + 1);
        if (fraction == 0)
            return 0;
        at += 1 + fraction;
    }
    if (at < text.size() && (text.at(at) == QLatin1Char('e') || text.at(at) == QLatin1Char('E')))
    {
        ++at;
        if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+')))
            ++at;
        const int exponent = digitsAt(text, at);
        if (exponent == 0)
            return 0;
        at += exponent;
    }
    if (at != text.size())
        return 0;
    bool ok = false;
    text.toDouble(&ok);
    return ok ? Double : 0; // out of range: not a double either
}

quint8 kindsOf(const QString& text)
{
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return Bool;
    // An empty text is a value, unlike a null one, and fits no type but text.
    if (text.isEmpty())
        return 0;
    if (digit(text.at(0)) || text.at(0) == QLatin1Char('-'))
    {
        if (RecordEncoder::isDateText(text))
            return Date;
        // Ten characters of date, a blank and eight of time make 19.
        if (text.size() == 19 && text.at(10) == QLatin1Char(' ') && RecordEncoder::isDateText(text.left(10)) &&
            RecordEncoder::isTimeText(text.mid(11)))
            return DateTime;
        return numberKinds(text);
    }
    return 0;
}
} // namespace

void TypeInference::reset(int columns)
{
    kinds.fill(All, columns);
}

void TypeInference::add(const QVector<QString>& values)
{
    // Columns that appear later were missing in the rows before, which fits every type.
    while (kinds.size() < values.size())
        kinds.append(All);
    const int n = values.size();
    for (int i = 0; i < n; ++i)
    {
        const QString& value = values.at(i);
        if (value.isNull())
            continue;
        quint8& k = kinds[i];
        // Nothing is left to rule out, so the value need not be parsed. Seen is already set, as
        // only a value clears bits.
        if ((k & All) == 0)
            continue;
        k = quint8((k & kindsOf(value)) | Seen);
    }
}

QString TypeInference::typeOf(int column) const
{
    const quint8 k = kinds.value(column, 0);
    if (!(k & Seen))
        return QStringLiteral("V_WString:1073741823");
    // From narrow to wide, as an integer sets several bits. "5" gives 2+4+8 = 14 and "3000000000"
    // 4+8 = 12; together 12 remains, so Int64. A further "1.5" leaves 8, so Double.
    if (k & Bool)
        return QStringLiteral("Bool");
    if (k & Int32)
        return QStringLiteral("Int32");
    if (k & Int64)
        return QStringLiteral("Int64");
    if (k & Double)
        return QStringLiteral("Double");
    if (k & Date)
        return QStringLiteral("Date");
    if (k & DateTime)
        return QStringLiteral("DateTime");
    return QStringLiteral("V_WString:1073741823");
}
