#pragma once

#include "host/rundriver.h"
#include "textbuffer.h"

#include <QSet>
#include <QString>
#include <string>
#include <vector>

class ByteSink;

// Writes the rows of a run as one GeoJSON FeatureCollection (RFC 7946), UTF-8, in
// bounded memory: a Feature per row, whose geometry is the GeoJSON text of the
// geometry column (null when missing or when there is no such column) and whose
// properties are every other column in order: Key and Float cells as numbers,
// text as strings (the texts of number-text columns that spell JSON numbers as
// numbers), missing values and non-finite numbers as null. The sink
// receives whole features, and the collection is closed by finish() also after
// a failed run.
class GeoJsonWriter : public RowSink
{
public:
    // geometryColumn: the column holding GeoJSON geometry text; -1 for none.
    GeoJsonWriter(ByteSink& out, int geometryColumn);
    ~GeoJsonWriter() override;

    void setGeometryColumn(int column) { geometryColumn = column; }
    // The String columns, by name, whose texts are exact numbers. Set before the first row.
    void setNumberTextColumns(const QSet<QString>& names) { numberTextNames = names; }
    void columns(const OneRow& row) override;
    void consume(const OneRow& row) override;
    // Ends the collection; false when the sink failed.
    bool finish();

private:
    void begin();
    void flush();

    ByteSink& out;
    int geometryColumn;
    TextBuffer buffer;
    std::vector<std::string> keys; // "name": per column
    QSet<QString> numberTextNames;
    std::vector<bool> numberTexts; // per column
    bool begun = false;
    bool anyFeature = false;
    bool finished = false;
    bool failed = false;
};
