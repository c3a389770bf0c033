/*
 * Produces the expected text of one cell by the plainest route, one unit or byte at a time. Raw
 * cell units become a QString in textOfUnits, and text() then encodes that as UTF-8 and applies
 * the quoting or escaping of the chosen format. Doubles take their own path through number(). The
 * functions keep no changing state between calls, and being inline they can be included by several
 * test sources.
 */
#pragma once

// The cell texts as the table writer made them through QString and
// std::to_chars before it wrote them straight from the cells: the oracle that
// the faster forms must match on every input.

#include "tablewriter/tableformat.h"

#include <QByteArray>
#include <QString>
#include <charconv>
#include <cmath>
#include <string>

namespace Reference
{
// Joins each unit from two bytes, low byte first, so the input needs no alignment: AC 20 becomes
// 0x20AC.
inline QString textOfUnits(const uchar* units, size_t count)
{
    QString text(int(count), Qt::Uninitialized);
    for (size_t i = 0; i < count; ++i)
        text[int(i)] = QChar(ushort(units[2 * i] | (units[2 * i + 1] << 8)));
    return text;
}

inline std::string text(TableFormat format, const QString& value)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = value.toUtf8();
    std::string out;
    switch (format)
    {
    case TableFormat::Csv:
    {
        // An empty text is quoted too, which keeps it apart from a missing cell's bare empty
        // field.
        const bool quote = utf8.isEmpty() || utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') ||
                           utf8.contains('\r');
        if (!quote)
            return utf8.toStdString();
        out += '"';
        for (const char c : utf8)
        {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
        return out;
    }
    case TableFormat::Tsv:
        for (const char c : utf8)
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
    case TableFormat::Jsonl:
    case TableFormat::GeoJson: // its properties are JSON text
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
        return out;
    }
    return out;
}

// Shortest round-trip text; whole numbers of magnitude below 2^53 as integers.
inline std::string number(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // The magnitude test comes first and keeps the cast to long long in range. This branch gives
    // 100000 where to_chars on the double would give 1e+05.
    if (std::fabs(value) < 9007199254740992.0 && std::trunc(value) == value)
    {
        const long long whole = static_cast<long long>(value);
        // The cast drops the sign of negative zero, so it is put back here to give "-0".
        std::string sign = whole == 0 && std::signbit(value) ? "-" : "";
        return sign + std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, whole).ptr);
    }
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}
} // namespace Reference
