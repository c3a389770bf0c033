/*
 * Writes the rows of a run as text into a ByteSink, gathering them in a buffer that goes out once
 * it reaches tableFlushSize. GeoJson takes another path: the writer held in features gets the
 * calls, and the buffer stays unused. For the other formats, consume() writes the header first if
 * columns() has not run, then the row, and only then may flush, so the sink gets no partial row. A
 * failed write is remembered in failed and reported by finish(), which must run after the last row
 * to send the rest.
 */
#include "tablewriter.h"

#include "bytesink.h"
#include "cells.h"
#include "geojsonwriter.h"

#include <charconv>
#include <cmath>

void appendJsonString(std::string& out, const QByteArray& utf8)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8)
    {
        // Unsigned, because char may be signed: bytes of 0x80 and above would then be negative and
        // pass for control characters. As it is, UTF-8 sequences go through unchanged.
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
            {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            }
            else
                out += c;
        }
    }
    out += '"';
}

void appendJsonCell(std::string& out, const OneRow& row, int column, bool nonFiniteAsNull)
{
    const char* cell = row.cellAddresses[column];
    switch (row.getMetaType(column).type)
    {
    case MetaTypeString:
    {
        const QString value = Cells::stringCellText(cell);
        // isNull(), not isEmpty(): a missing text is null, while an empty one is written as "".
        if (value.isNull())
            out += "null";
        else
            appendJsonString(out, value.toUtf8());
        return;
    }
    case MetaTypeKey:
    {
        const quint32 key = Cells::keyCellValue(cell);
        out += key == Cells::missingKey ? std::string("null") : std::to_string(key);
        return;
    }
    case MetaTypeFloat:
    {
        if (Cells::floatCellMissing(cell))
        {
            out += "null";
            return;
        }
        const double value = Cells::floatCellValue(cell);
        if (std::isfinite(value))
            out += shortestDouble(value);
        else if (nonFiniteAsNull)
            out += "null";
        else
            out += '"' + shortestDouble(value) + '"';
        return;
    }
    }
}

// Keys are escaped once here, so that each row only appends them: the name a becomes "a": with its
// quotes and colon.
QVector<QByteArray> jsonKeys(const QVector<QString>& names)
{
    QVector<QByteArray> keys;
    for (const QString& name : names)
    {
        std::string key;
        appendJsonString(key, name.toUtf8());
        key += ':';
        keys.append(QByteArray::fromStdString(key));
    }
    return keys;
}

void writeText(ByteSink& out, std::string& text, bool* failed)
{
    if (!*failed && !text.empty() && !out.write(text.data(), text.size()))
        *failed = true;
    // Emptied after a failure too, so the buffer does not grow for the rest of the run while
    // nothing more is sent.
    text.clear();
}

std::string shortestDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    // Without a precision, to_chars gives the shortest text that reads back to the same value,
    // whatever the locale: 0.1 gives 0.1. The longest such text of a double has 24 characters, so
    // the array suffices.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

TableWriter::TableWriter(ByteSink& out, TableFormat format, int geometryColumn) : out(out), format(format)
{
    // Exactly one of the two is set up, and the other methods choose their path by whether
    // features is set.
    if (format == TableFormat::GeoJson)
        features.reset(new GeoJsonWriter(out, geometryColumn));
    else
        buffer.reserve(tableFlushSize * 2);
}

// Sends what is still buffered, so the sink must outlive this object. The result is lost here; a
// caller that needs to know of a failure calls finish() first.
TableWriter::~TableWriter()
{
    finish();
}

void TableWriter::columns(const OneRow& row)
{
    if (features)
    {
        features->columns(row);
        return;
    }
    // A second call must not repeat the header; consume() also relies on this flag.
    if (headerWritten)
        return;
    headerWritten = true;
    const QVector<QString> names = row.getColNamesDeep();
    if (format == TableFormat::Jsonl)
    {
        // JSON lines have no header: the names are only kept as keys for the rows.
        keys = jsonKeys(names);
        return;
    }
    for (int i = 0; i < names.size(); ++i)
    {
        if (i)
            buffer += format == TableFormat::Csv ? ',' : '\t';
        text(names.at(i));
    }
    buffer += format == TableFormat::Csv ? "\r\n" : "\n";
}

// Writes a text that is present, escaped for the format; field() leaves missing ones out before
// they get here.
void TableWriter::text(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    switch (format)
    {
    case TableFormat::Csv:
    {
        // An empty text is quoted so that it stays apart from a missing value.
        const bool quote = utf8.isEmpty() || utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') ||
                           utf8.contains('\r');
        if (!quote)
        {
            buffer.append(utf8.constData(), size_t(utf8.size()));
            return;
        }
        buffer += '"';
        for (const char c : utf8)
        {
            // A quote inside a quoted field is doubled: a"b becomes "a""b".
            if (c == '"')
                buffer += '"';
            buffer += c;
        }
        buffer += '"';
        return;
    }
    case TableFormat::Tsv:
        for (const char c : utf8)
        {
            switch (c)
            {
            case '\t': buffer += "\\t"; break;
            case '\n': buffer += "\\n"; break;
            case '\r': buffer += "\\r"; break;
            case '\\': buffer += "\\\\"; break;
            default: buffer += c;
            }
        }
        return;
    case TableFormat::Jsonl:
    case TableFormat::GeoJson: // written by its own writer
        appendJsonString(buffer, utf8);
        return;
    }
}

void TableWriter::field(const OneRow& row, int column)
{
    if (format == TableFormat::Jsonl)
    {
        // With false, NaN and the infinities become strings rather than null, which keeps them
        // apart from missing values.
        appendJsonCell(buffer, row, column, false);
        return;
    }
    // Missing values are empty fields.
    const char* cell = row.cellAddresses[column];
    switch (row.getMetaType(column).type)
    {
    case MetaTypeString:
    {
        const QString value = Cells::stringCellText(cell);
        if (!value.isNull())
            text(value);
        return;
    }
    case MetaTypeKey:
    {
        const quint32 key = Cells::keyCellValue(cell);
        if (key != Cells::missingKey)
            buffer += std::to_string(key);
        return;
    }
    case MetaTypeFloat:
        if (!Cells::floatCellMissing(cell))
            buffer += shortestDouble(Cells::floatCellValue(cell));
        return;
    }
}

void TableWriter::consume(const OneRow& row)
{
    if (features)
    {
        features->consume(row);
        return;
    }
    if (!headerWritten)
        columns(row);
    const int count = row.numberOfColumns;
    if (format == TableFormat::Jsonl)
    {
        buffer += '{';
        for (int i = 0; i < count; ++i)
        {
            if (i)
                buffer += ',';
            // A row with more columns than there are keys gets empty names for the extra cells,
            // rather than a read past the end of keys.
            if (i < keys.size())
                buffer.append(keys.at(i).constData(), size_t(keys.at(i).size()));
            else
                buffer += "\"\":";
            field(row, i);
        }
        buffer += "}\n";
    }
    else
    {
        const char separator = format == TableFormat::Csv ? ',' : '\t';
        for (int i = 0; i < count; ++i)
        {
            if (i)
                buffer += separator;
            field(row, i);
        }
        buffer += format == TableFormat::Csv ? "\r\n" : "\n";
    }
    // Only here, after the row's line end, may the buffer go out.
    flushIfFull();
}

void TableWriter::flushIfFull()
{
    // The buffer is below 65536 bytes when a row begins, and twice that is reserved, so a row of
    // up to 65536 bytes fits without a reallocation.
    if (buffer.size() >= tableFlushSize)
        writeText(out, buffer, &failed);
}

bool TableWriter::finish()
{
    if (features)
        return features->finish();
    // Also sends a header that no row followed. A repeated call finds the buffer empty and writes
    // nothing, but still reports an earlier failure.
    writeText(out, buffer, &failed);
    return !failed;
}
