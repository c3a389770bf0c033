#include "fieldentrytext.h"

QString FieldEntryText::escapedName(const QString& name)
{
    QString out;
    for (const QChar c : name)
    {
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char('='))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QStringList FieldEntryText::splitUnescaped(const QString& text, QChar separator)
{
    QStringList parts;
    QString current;
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size())
        {
            current += c;
            current += text.at(++i);
        }
        else if (c == separator)
        {
            parts << current;
            current.clear();
        }
        else
            current += c;
    }
    parts << current;
    return parts;
}

QString FieldEntryText::unescaped(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i)
    {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}
