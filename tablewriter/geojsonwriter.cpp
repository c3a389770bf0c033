/*
 * Turns rows into features in a memory buffer and hands it to the sink between features, once it
 * holds 64 KiB or more. The property names are encoded once, from the first row, and reused for
 * the rows after it. begin() runs ahead of other output whether columns(), consume() or finish()
 * comes first, so a run without rows still gives a complete collection. A failed write sticks:
 * later rows are dropped and finish() returns false.
 */
#include "geojsonwriter.h"

#include "bytesink.h"
#include "host/cells.h"
#include "celltext.h"
#include "host/onerow.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace
{
constexpr size_t flushSize = 1 << 16;

void put(TextBuffer& out, const char* text)
{
    out.append(text, std::strlen(text));
}

// The string cell's units and their count; false for the missing value.
bool unitsOf(const char* cell, const uchar** units, size_t* count)
{
    // The prefix holds the unit count plus one: 0 is the missing value, 1 an empty text, 4 a text
    // of 3 units.
    quint32 n;
    const int prefix = Cells::readPrefix(cell, &n);
    *units = reinterpret_cast<const uchar*>(cell + prefix);
    *count = n ? n - 1 : 0;
    return n != 0;
}

void jsonText(TextBuffer& out, const uchar* units, size_t count)
{
    out.commit(writeJsonText(out.room(textRoom(count)), units, count));
}

void property(TextBuffer& out, MetaTypeColumn type, const char* cell, bool numberText)
{
    switch (type)
    {
    case MetaTypeString:
    {
        const uchar* units;
        size_t count;
        if (!unitsOf(cell, &units, &count))
            put(out, "null");
        else if (numberText && isJsonNumber(units, count))
            out.commit(putNumberUnits(out.room(count), units, count));
        else
            jsonText(out, units, count);
        return;
    }
    case MetaTypeKey:
    {
        const quint32 key = Cells::keyCellValue(cell);
        if (key == Cells::missingKey)
            put(out, "null");
        else
            out.commit(writeUnsigned(out.room(unsignedRoom), key));
        return;
    }
    case MetaTypeFloat:
    {
        // JSON has no non-finite numbers; GIS readers take null where a number cannot be.
        const double value = Cells::floatCellValue(cell);
        if (Cells::floatCellMissing(cell) || !std::isfinite(value))
            put(out, "null");
        else
            out.commit(writeDouble(out.room(doubleRoom), value));
        return;
    }
    }
}
} // namespace

GeoJsonWriter::GeoJsonWriter(ByteSink& out, int geometryColumn) : out(out), geometryColumn(geometryColumn) {}

GeoJsonWriter::~GeoJsonWriter()
{
    finish();
}

void GeoJsonWriter::begin()
{
    if (begun)
        return;
    begun = true;
    put(buffer, "{\"type\":\"FeatureCollection\",\"features\":[");
}

void GeoJsonWriter::columns(const OneRow& row)
{
    begin();
    if (!keys.empty())
        return;
    // Units are put low byte first whatever the host's order, as the JSON text writer reads them.
    // A column named id is kept as "id": with its colon, ready to append.
    for (const QString& name : row.getColNamesDeep())
    {
        std::vector<quint16> units(size_t(name.size()));
        qToLittleEndian<quint16>(name.utf16(), name.size(), units.data());
        TextBuffer key;
        jsonText(key, reinterpret_cast<const uchar*>(units.data()), units.size());
        keys.emplace_back(key.data(), key.size());
        keys.back() += ':';
        numberTexts.push_back(numberTextNames.contains(name));
    }
}

void GeoJsonWriter::consume(const OneRow& row)
{
    if (keys.empty())
        columns(row);
    if (failed)
        return;
    put(buffer, anyFeature ? ",\n{\"type\":\"Feature\",\"geometry\":" : "\n{\"type\":\"Feature\",\"geometry\":");
    anyFeature = true;
    const uchar* units;
    size_t count;
    // An empty text counts as no geometry: copied as it is, it would leave the member without a
    // value.
    if (geometryColumn >= 0 && geometryColumn < row.numberOfColumns &&
        unitsOf(row.cellAddresses[geometryColumn], &units, &count) && count > 0)
    {
        // The reader's GeoJSON text is ASCII: the low byte of each unit, as it is.
        char* p = buffer.room(count);
        for (size_t i = 0; i < count; ++i)
            p[i] = char(units[2 * i]);
        buffer.commit(p + count);
    }
    else
        put(buffer, "null");
    put(buffer, ",\"properties\":{");
    // A flag rather than i > 0 places the commas, since the geometry column may come first: with
    // it at 0, column 1 must not follow a comma.
    bool first = true;
    for (int i = 0; i < row.numberOfColumns; ++i)
    {
        if (i == geometryColumn)
            continue;
        if (!first)
            put(buffer, ",");
        first = false;
        // A column past the known names gets an empty name, so the object stays well formed.
        const std::string& key = size_t(i) < keys.size() ? keys[size_t(i)] : std::string("\"\":");
        buffer.append(key.data(), key.size());
        property(buffer, row.getMetaType(i).type, row.cellAddresses[i], size_t(i) < numberTexts.size() && numberTexts[size_t(i)]);
    }
    put(buffer, "}}");
    if (buffer.size() >= flushSize)
        flush();
}

void GeoJsonWriter::flush()
{
    if (!failed && !buffer.empty() && !out.write(buffer.data(), buffer.size()))
        failed = true;
    buffer.clear();
}

bool GeoJsonWriter::finish()
{
    // The closing text is added once, so the destructor's call after an explicit finish() does not
    // close the collection again.
    if (!finished)
    {
        finished = true;
        begin();
        put(buffer, anyFeature ? "\n]}\n" : "]}\n");
    }
    flush();
    return !failed;
}
