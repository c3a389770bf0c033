/*
 * Builds the RecordInfo metadata text from field declarations, one Field element each in the order
 * given, with names and types passed through escaped. An empty list gives just the opening and
 * closing tags.
 */
#include "metadatawriting.h"

#include <QLatin1String>

namespace
{
// An attribute value as XML: the five markup characters as entities, and line
// breaks and tabs as character references, which a parser would fold into blanks.
QString escaped(const QString& text)
{
    struct Entity
    {
        char16_t character;
        const char* replacement;
    };
    static constexpr Entity entities[] = {{u'&', "&amp;"},  {u'<', "&lt;"},   {u'>', "&gt;"},  {u'\'', "&apos;"},
                                          {u'"', "&quot;"}, {u'\n', "&#10;"}, {u'\r', "&#13;"}, {u'\t', "&#9;"}};
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text)
    {
        const Entity* entity = nullptr;
        // Each input character is replaced at most once, so the ampersand of an inserted entity is
        // not escaped again.
        for (const Entity& candidate : entities)
            if (c.unicode() == candidate.character)
                entity = &candidate;
        if (entity)
            out += QLatin1String(entity->replacement);
        else
            out += c;
    }
    return out;
}
} // namespace

QString yxdbMetadataText(const QVector<YxdbFieldDeclaration>& fields)
{
    QString text = QStringLiteral("<RecordInfo>\n");
    for (const YxdbFieldDeclaration& field : fields)
    {
        // Every attribute has its own arg call, so a field name that contains %1 stays as it is.
        text += QStringLiteral("\t<Field name=\"%1\"").arg(escaped(field.name));
        // A negative scale or size leaves its attribute out, while 0 is written.
        if (field.scale >= 0)
            text += QStringLiteral(" scale=\"%1\"").arg(field.scale);
        if (field.size >= 0)
            text += QStringLiteral(" size=\"%1\"").arg(field.size);
        text += QStringLiteral(" type=\"%1\"/>\n").arg(escaped(field.type));
    }
    text += QStringLiteral("</RecordInfo>\n");
    return text;
}
