/*
 * Cuts single values out of the printed extension text by searching for headings and indentation,
 * with no parsing of the certificate itself. extensionValue finds a heading, lets findBlockEnd
 * limit its block and flattens the result; certificatePolicies collects marked lines instead and
 * flattens them the same way.
 */
#include "extensiontext.h"

namespace
{
const QLatin1String headingIndent("\n    ");
const QLatin1String policiesHeading("\n    X509v3 Certificate Policies: \n");
const QLatin1String policyMark("Policy:");

QString nonNull(const QString& text)
{
    // Null is kept for an absent heading, so a value that is present but blank must not come out
    // null.
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

int findBlockEnd(const QString& text, int start)
{
    int from = start + 1;
    for (;;)
    {
        const int newline = text.indexOf(headingIndent, from);
        if (newline < 0)
            return text.size();
        const int c = newline + headingIndent.size();
        if (c >= text.size())
            return text.size();
        if (text.at(c) != QLatin1Char(' '))
            return newline;
        // A fifth space means a value line, so the search goes on behind it.
        from = c;
    }
}

QString normalizeExtensionValue(const QString& text)
{
    QString value = text.trimmed();
    value.replace(QLatin1Char('\n'), QLatin1Char(','));
    value = value.simplified();
    // "a \n  b" becomes "a , b" and then "a,b", whereas "a\n  b" stays "a, b".
    value.replace(QLatin1String(" , "), QLatin1String(","));
    return nonNull(value);
}

QString extensionValue(const QString& text, const QString& heading)
{
    const int at = text.indexOf(heading);
    if (at < 0)
        return QString();
    const int start = at + heading.size();
    return normalizeExtensionValue(text.mid(start, findBlockEnd(text, start) - start));
}

QString certificatePolicies(const QString& text)
{
    const int at = text.indexOf(policiesHeading);
    if (at < 0)
        return QString();
    QString collection;
    int from = at + policiesHeading.size();
    for (;;)
    {
        const int mark = text.indexOf(policyMark, from);
        if (mark < 0)
            break;
        const int itemStart = mark + policyMark.size();
        const int newline = text.indexOf(QLatin1Char('\n'), itemStart);
        collection += QLatin1Char(',');
        if (newline < 0)
        {
            collection += text.mid(itemStart).trimmed();
            break;
        }
        collection += text.mid(itemStart, newline - itemStart).trimmed();
        from = newline;
    }
    // Each item was added with a comma before it; mid(1) drops the first.
    return collection.isEmpty() ? QStringLiteral("") : normalizeExtensionValue(collection.mid(1));
}
