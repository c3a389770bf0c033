#include "geojsonwriter.h"

#include "cells.h"
#include "tablewriter.h"

#include <cmath>

namespace
{
constexpr size_t flushSize = 1 << 16;
} // namespace

GeoJsonWriter::GeoJsonWriter(FILE* out, int geometryColumn) : out(out), geometryColumn(geometryColumn)
{
    buffer.reserve(flushSize * 2);
}

GeoJsonWriter::~GeoJsonWriter()
{
    finish();
}

void GeoJsonWriter::begin()
{
    if (begun)
        return;
    begun = true;
    buffer += "{\"type\":\"FeatureCollection\",\"features\":[";
}

void GeoJsonWriter::columns(const OneRow& row)
{
    begin();
    if (!keys.isEmpty())
        return;
    for (const QString& name : row.getColNamesDeep())
    {
        std::string key;
        appendJsonString(key, name.toUtf8());
        key += ':';
        keys.append(QByteArray::fromStdString(key));
    }
}

void GeoJsonWriter::property(const OneRow& row, int column)
{
    const char* cell = row.cellAddresses[column];
    switch (row.getMetaType(column).type)
    {
    case MetaTypeString:
    {
        const QString value = Cells::stringCellText(cell);
        if (value.isNull())
            buffer += "null";
        else
            appendJsonString(buffer, value.toUtf8());
        return;
    }
    case MetaTypeKey:
    {
        const quint32 key = Cells::keyCellValue(cell);
        buffer += key == Cells::missingKey ? std::string("null") : std::to_string(key);
        return;
    }
    case MetaTypeFloat:
    {
        if (Cells::floatCellMissing(cell))
        {
            buffer += "null";
            return;
        }
        // JSON has no non-finite numbers; GIS readers take null where a number cannot be.
        const double value = Cells::floatCellValue(cell);
        buffer += std::isfinite(value) ? shortestDouble(value) : std::string("null");
        return;
    }
    }
}

void GeoJsonWriter::consume(const OneRow& row)
{
    if (keys.isEmpty())
        columns(row);
    buffer += anyFeature ? ",\n" : "\n";
    anyFeature = true;
    buffer += "{\"type\":\"Feature\",\"geometry\":";
    const QString geometry =
        geometryColumn >= 0 && geometryColumn < row.numberOfColumns ? Cells::stringCellText(row.cellAddresses[geometryColumn])
                                                                    : QString();
    // The reader's GeoJSON text is ASCII and goes in as it is.
    if (geometry.isEmpty())
        buffer += "null";
    else
        buffer += geometry.toLatin1().toStdString();
    buffer += ",\"properties\":{";
    bool first = true;
    for (int i = 0; i < row.numberOfColumns; ++i)
    {
        if (i == geometryColumn)
            continue;
        if (!first)
            buffer += ',';
        first = false;
        if (i < keys.size())
            buffer.append(keys.at(i).constData(), size_t(keys.at(i).size()));
        else
            buffer += "\"\":";
        property(row, i);
    }
    buffer += "}}";
    flushIfFull();
}

void GeoJsonWriter::flushIfFull()
{
    if (buffer.size() < flushSize)
        return;
    if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
        failed = true;
    buffer.clear();
}

bool GeoJsonWriter::finish()
{
    if (!finished)
    {
        finished = true;
        begin();
        buffer += anyFeature ? "\n]}\n" : "]}\n";
    }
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
