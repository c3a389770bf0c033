#include "tablewriter.h"

#include "cells.h"

#include <charconv>
#include <cmath>

namespace
{
constexpr size_t flushSize = 1 << 16;
} // namespace

void appendJsonString(std::string& out, const QByteArray& utf8)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8)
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

std::string shortestDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

TableWriter::TableWriter(FILE* out, TableFormat format) : out(out), format(format)
{
    buffer.reserve(flushSize * 2);
}

TableWriter::~TableWriter()
{
    finish();
}

void TableWriter::columns(const OneRow& row)
{
    if (headerWritten)
        return;
    headerWritten = true;
    const QVector<QString> names = row.getColNamesDeep();
    if (format == TableFormat::Jsonl)
    {
        for (const QString& name : names)
        {
            std::string key;
            appendJsonString(key, name.toUtf8());
            key += ':';
            jsonKeys.append(QByteArray::fromStdString(key));
        }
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
        appendJsonString(buffer, utf8);
        return;
    }
}

void TableWriter::field(const OneRow& row, int column)
{
    const char* cell = row.cellAddresses[column];
    const bool json = format == TableFormat::Jsonl;
    switch (row.getMetaType(column).type)
    {
    case MetaTypeString:
    {
        const QString value = Cells::stringCellText(cell);
        if (value.isNull())
        {
            if (json)
                buffer += "null";
            return;
        }
        text(value);
        return;
    }
    case MetaTypeKey:
    {
        const quint32 key = Cells::keyCellValue(cell);
        if (key == Cells::missingKey)
        {
            if (json)
                buffer += "null";
            return;
        }
        buffer += std::to_string(key);
        return;
    }
    case MetaTypeFloat:
    {
        if (Cells::floatCellMissing(cell))
        {
            if (json)
                buffer += "null";
            return;
        }
        const double value = Cells::floatCellValue(cell);
        const bool word = !std::isfinite(value);
        if (json && word)
            buffer += '"';
        buffer += shortestDouble(value);
        if (json && word)
            buffer += '"';
        return;
    }
    }
}

void TableWriter::consume(const OneRow& row)
{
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
            if (i < jsonKeys.size())
                buffer.append(jsonKeys.at(i).constData(), size_t(jsonKeys.at(i).size()));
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
    flushIfFull();
}

void TableWriter::flushIfFull()
{
    if (buffer.size() < flushSize)
        return;
    if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
        failed = true;
    buffer.clear();
}

bool TableWriter::finish()
{
    if (!buffer.empty())
    {
        if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
            failed = true;
        buffer.clear();
    }
    if (std::fflush(out) != 0)
        failed = true;
    return !failed;
}
