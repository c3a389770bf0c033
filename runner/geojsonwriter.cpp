/*
 * Builds the collection in a string that is passed to the sink once it reaches the flush size. The
 * opening text is added once, by whichever of columns(), consume() and finish() comes first, so a
 * run without rows still gives a complete document. The destructor calls finish() for callers that
 * did not.
 */
#include "geojsonwriter.h"

#include "cells.h"
#include "tablewriter.h"

GeoJsonWriter::GeoJsonWriter(ByteSink& out, int geometryColumn) : out(out), geometryColumn(geometryColumn)
{
    buffer.reserve(tableFlushSize * 2);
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
    if (keys.isEmpty())
        keys = jsonKeys(row.getColNamesDeep());
}

void GeoJsonWriter::consume(const OneRow& row)
{
    if (keys.isEmpty())
        columns(row);
    // The separator goes before a feature, as it is not known here whether another follows.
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
    // The index cannot tell the first property: with the geometry in column 0, that is column 1.
    bool first = true;
    for (int i = 0; i < row.numberOfColumns; ++i)
    {
        if (i == geometryColumn)
            continue;
        if (!first)
            buffer += ',';
        first = false;
        // A key already holds its quotes and colon; columns beyond the known keys get an empty
        // name.
        if (i < keys.size())
            buffer.append(keys.at(i).constData(), size_t(keys.at(i).size()));
        else
            buffer += "\"\":";
        // JSON has no non-finite numbers; GIS readers take null where a number cannot be.
        appendJsonCell(buffer, row, i, true);
    }
    buffer += "}}";
    flushIfFull();
}

void GeoJsonWriter::flushIfFull()
{
    if (buffer.size() >= tableFlushSize)
        writeText(out, buffer, &failed);
}

bool GeoJsonWriter::finish()
{
    if (!finished)
    {
        // A second call, such as the destructor's, must not close the collection again.
        finished = true;
        begin();
        buffer += anyFeature ? "\n]}\n" : "]}\n";
    }
    writeText(out, buffer, &failed);
    return !failed;
}
