/*
 * Converts between the field table's setting text and a list of field declarations, and supplies
 * the defaults for columns the text does not name. parse() and text() are the two directions;
 * fieldOf() looks a column up in the parsed list and falls back on defaultField(), against which
 * differsFromDefault() also compares. Type names pass through the encoder's canonicalTypeName(),
 * so later comparisons can use one spelling. A size or scale of -1 means that none is declared.
 */
#include "fieldtable.h"

#include "yxdbwriter/fieldentrytext.h"
#include "yxdbwriter/recordencoder.h"

#include <QStringList>

using namespace FieldEntryText;

namespace
{
// The largest sizes a variable text may declare, in bytes and in units.
constexpr int variableBytes = 2147483647;
// Half of variableBytes, rounded down: at two bytes a unit this makes 2147483646 bytes, still
// within a signed 32-bit int.
constexpr int variableUnits = 1073741823;

} // namespace

YxdbFieldDeclaration FieldTable::defaultField(const QString& name, MetaTypeColumn hostType)
{
    switch (hostType)
    {
    case MetaTypeFloat:
        return {name, QStringLiteral("Double"), -1, -1};
    case MetaTypeKey:
        return {name, QStringLiteral("Int64"), -1, -1};
    case MetaTypeString:
        break;
    }
    // Reached for strings, and also for a value outside the listed types.
    return {name, QStringLiteral("V_WString"), variableUnits, -1};
}

bool FieldTable::hasSize(const QString& type)
{
    const QString t = YxdbWriter::RecordEncoder::canonicalTypeName(type);
    return t == QLatin1String("String") || t == QLatin1String("WString") || t == QLatin1String("V_String") ||
           t == QLatin1String("V_WString") || t == QLatin1String("FixedDecimal");
}

bool FieldTable::hasScale(const QString& type)
{
    return YxdbWriter::RecordEncoder::canonicalTypeName(type) == QLatin1String("FixedDecimal");
}

QStringList FieldTable::typeNames()
{
    return {QStringLiteral("Bool"),     QStringLiteral("Byte"),         QStringLiteral("Int16"),
            QStringLiteral("Int32"),    QStringLiteral("Int64"),        QStringLiteral("Float"),
            QStringLiteral("Double"),   QStringLiteral("FixedDecimal"), QStringLiteral("String"),
            QStringLiteral("WString"),  QStringLiteral("V_String"),     QStringLiteral("V_WString"),
            QStringLiteral("Date"),     QStringLiteral("Time"),         QStringLiteral("DateTime"),
            QStringLiteral("Blob"),     QStringLiteral("SpatialObj")};
}

bool FieldTable::parse(const QString& text, QVector<YxdbFieldDeclaration>* entries, QString* problem)
{
    // Empty text is valid and leaves an empty table, so each column gets its default. After a
    // failure the list may hold the entries read before the bad one; use it only when the result
    // is true.
    entries->clear();
    if (text.isEmpty())
        return true;
    for (const QString& entry : splitUnescaped(text, QLatin1Char(',')))
    {
        const QStringList sides = splitUnescaped(entry, QLatin1Char('='));
        // The comma operator sets the message and returns false in one statement. "A=Int32=5" has
        // three sides and "=Int32" an empty name, so both end here.
        if (sides.size() != 2 || sides.at(0).isEmpty())
            return *problem = QStringLiteral("'%1' is not NAME=TYPE[:SIZE[:SCALE]]").arg(entry), false;
        // Just the type side is split at colons, so a name may contain one without a backslash.
        const QStringList parts = sides.at(1).split(QLatin1Char(':'));
        YxdbFieldDeclaration field;
        // Unescaped only after both splits; done earlier, a comma or equals sign in the name would
        // count as a separator.
        field.name = unescaped(sides.at(0));
        field.type = YxdbWriter::RecordEncoder::canonicalTypeName(parts.at(0));
        if (field.type.isEmpty())
            return *problem = QStringLiteral("unknown type '%1' for column '%2'; the types: %3")
                                  .arg(parts.at(0), field.name, typeNames().join(QStringLiteral(", "))),
                   false;
        bool ok = true;
        if (parts.size() > 3)
            return *problem = QStringLiteral("'%1' is not NAME=TYPE[:SIZE[:SCALE]]").arg(entry), false;
        if (parts.size() > 1)
            field.size = parts.at(1).toInt(&ok);
        // A bad size skips this step, so a good scale cannot set ok back to true.
        if (ok && parts.size() > 2)
            field.scale = parts.at(2).toInt(&ok);
        // Tests just the parts that were given, since an absent one may rightly be negative; a
        // written "-1" is refused.
        if (!ok || (parts.size() > 1 && field.size < 0) || (parts.size() > 2 && field.scale < 0))
            return *problem = QStringLiteral("'%1': the size and scale are whole numbers, not negative").arg(entry),
                   false;
        // A sized type without a size gets one here: "Note=V_WString" becomes 1073741823, the size
        // defaultField() uses, while String and WString get 255.
        if (parts.size() == 1 && hasSize(field.type))
            field.size = field.type == QLatin1String("V_String")    ? variableBytes
                         : field.type == QLatin1String("V_WString") ? variableUnits
                         : field.type == QLatin1String("FixedDecimal") ? 19
                                                                       : 255;
        // Each entry is checked as a table of its own, so a column named twice is not noticed
        // here; fieldOf() settles that.
        const QString tableProblem = YxdbWriter::RecordEncoder::tableProblem({field});
        if (!tableProblem.isEmpty())
            return *problem = tableProblem, false;
        entries->append(field);
    }
    return true;
}

QString FieldTable::text(const QVector<YxdbFieldDeclaration>& entries)
{
    QStringList parts;
    for (const YxdbFieldDeclaration& field : entries)
    {
        QString entry = escapedName(field.name) + QLatin1Char('=') + field.type;
        // The scale is third in the entry, so it needs a size before it: size -1 with scale 2 is
        // written as ":1:2". A size of 0 is also written as 1.
        if (field.size >= 0 || field.scale >= 0)
            entry += QLatin1Char(':') + QString::number(qMax(field.size, 1));
        if (field.scale >= 0)
            entry += QLatin1Char(':') + QString::number(field.scale);
        parts << entry;
    }
    return parts.join(QLatin1Char(','));
}

bool FieldTable::differsFromDefault(const YxdbFieldDeclaration& field, MetaTypeColumn hostType)
{
    // The default borrows the field's own name, so the name never counts as a difference. Types
    // are compared as plain text and should already be canonical.
    const YxdbFieldDeclaration standard = defaultField(field.name, hostType);
    return field.type != standard.type || field.size != standard.size || field.scale != standard.scale;
}

YxdbFieldDeclaration FieldTable::fieldOf(const QVector<YxdbFieldDeclaration>& entries, const QString& name,
                                         MetaTypeColumn hostType)
{
    // Searches from the end so that the last entry wins: "A=Int32,A=Double" gives Double. Names
    // must match exactly, including case.
    for (int i = entries.size() - 1; i >= 0; --i)
        if (entries.at(i).name == name)
            return entries.at(i);
    return defaultField(name, hostType);
}
