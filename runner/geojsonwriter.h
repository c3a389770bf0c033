#pragma once

#include "rundriver.h"

#include <QByteArray>
#include <QVector>
#include <string>

class ByteSink;

// Writes the rows of a run as one GeoJSON FeatureCollection (RFC 7946), UTF-8, in
// constant memory: a Feature per row, whose geometry is the GeoJSON text of the
// geometry column (null when missing or when there is no such column) and whose
// properties are every other column in order: Key and Float cells as numbers,
// text as strings, missing values and non-finite numbers as null.
class GeoJsonWriter : public RowSink
{
public:
    // geometryColumn: the column holding GeoJSON geometry text; -1 for none.
    GeoJsonWriter(ByteSink& out, int geometryColumn);
    ~GeoJsonWriter() override;

    void columns(const OneRow& row) override;
    void consume(const OneRow& row) override;
    // Ends the collection, also after a failed run; false when the sink failed.
    bool finish();

private:
    void begin();
    void flushIfFull();

    ByteSink& out;
    int geometryColumn;
    std::string buffer;
    QVector<QByteArray> keys; // "name": per column
    bool begun = false;
    bool anyFeature = false;
    bool finished = false;
    bool failed = false;
};
