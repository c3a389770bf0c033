#include "schematext.h"

namespace
{
QByteArray csvField(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.isEmpty() && !utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n') && !utf8.contains('\r'))
        return utf8;
    QByteArray quoted = utf8;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray tsvField(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8())
    {
        switch (c)
        {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

QByteArray jsonString(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out = "\"";
    for (const char c : text.toUtf8())
    {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20)
                out += QByteArray("\\u00") + hex[u >> 4] + hex[u & 15];
            else
                out += c;
        }
    }
    return out + '"';
}
} // namespace

QByteArray schemaText(const QStringList& header, const QVector<QStringList>& rows, TableFormat format, bool lfOnly)
{
    QByteArray out;
    if (format == TableFormat::Jsonl || format == TableFormat::GeoJson)
    {
        for (const QStringList& row : rows)
        {
            out += '{';
            for (int i = 0; i < header.size(); ++i)
                out += (i ? "," : "") + jsonString(header.at(i)) + ':' + jsonString(row.value(i));
            out += "}\n";
        }
        return out;
    }
    const bool csv = format == TableFormat::Csv;
    const char* const end = csv && !lfOnly ? "\r\n" : "\n";
    const auto line = [&](const QStringList& fields) {
        for (int i = 0; i < fields.size(); ++i)
            out += (i ? (csv ? "," : "\t") : "") + (csv ? csvField(fields.at(i)) : tsvField(fields.at(i)));
        out += end;
    };
    line(header);
    for (const QStringList& row : rows)
        line(row);
    return out;
}
