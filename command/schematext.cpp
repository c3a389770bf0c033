/*
 * Turns each text into bytes with the table writer's own cell functions and joins the results with
 * separators, so that a schema is escaped just as table data is. The format decides between one
 * JSON object per row and delimited lines under a header.
 */
#include "schematext.h"

#include "tablewriter/celltext.h"

#include <vector>

namespace
{
// The text in the form, as the table writer writes a cell's.
QByteArray field(const QString& text, TableFormat format)
{
    const size_t count = size_t(text.size());
    std::vector<uchar> units(2 * count + 16);
    for (size_t i = 0; i < count; ++i)
    {
        // The units go in low byte first whatever the machine's byte order: U+20AC becomes AC 20.
        const ushort unit = text.at(int(i)).unicode();
        units[2 * i] = uchar(unit);
        units[2 * i + 1] = uchar(unit >> 8);
    }
    // Room past the text's own, as the forms may write whole 16-byte pieces.
    QByteArray out(int(textRoom(count) + 64), '\0');
    char* const start = out.data();
    char* end = format == TableFormat::Csv   ? writeCsvText(start, units.data(), count)
                : format == TableFormat::Tsv ? writeTsvText(start, units.data(), count)
                                             : writeJsonText(start, units.data(), count);
    out.truncate(int(end - start));
    return out;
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
            // A row shorter than the header yields empty texts for its last columns, so each
            // object names all columns.
            for (int i = 0; i < header.size(); ++i)
                out += (i ? "," : "") + field(header.at(i), format) + ':' + field(row.value(i), format);
            out += "}\n";
        }
        return out;
    }
    const bool csv = format == TableFormat::Csv;
    const char* const end = csv && !lfOnly ? "\r\n" : "\n";
    // Writes the fields the list holds and no more: unlike in the JSON form, a short row stays
    // short.
    const auto line = [&](const QStringList& fields) {
        for (int i = 0; i < fields.size(); ++i)
            out += (i ? (csv ? "," : "\t") : "") + field(fields.at(i), format);
        out += end;
    };
    line(header);
    for (const QStringList& row : rows)
        line(row);
    return out;
}
