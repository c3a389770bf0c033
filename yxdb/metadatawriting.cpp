#include "metadatawriting.h"

#include "host/xmlnode.h"

namespace
{
QString escaped(const QString& text)
{
    static const ToXMLStringTool tool;
    return tool.toXML(text);
}
} // namespace

QString yxdbMetadataText(const QVector<YxdbFieldDeclaration>& fields)
{
    QString text = QStringLiteral("<RecordInfo>\n");
    for (const YxdbFieldDeclaration& field : fields)
    {
        text += QStringLiteral("\t<Field name=\"%1\"").arg(escaped(field.name));
        if (field.scale >= 0)
            text += QStringLiteral(" scale=\"%1\"").arg(field.scale);
        if (field.size >= 0)
            text += QStringLiteral(" size=\"%1\"").arg(field.size);
        text += QStringLiteral(" type=\"%1\"/>\n").arg(escaped(field.type));
    }
    text += QStringLiteral("</RecordInfo>\n");
    return text;
}
