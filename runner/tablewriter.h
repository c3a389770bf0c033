#pragma once

#include "rundriver.h"

#include <memory>
#include <string>

class ByteSink;
class GeoJsonWriter;

enum class TableFormat
{
    Csv,     // RFC 4180, header row; missing: empty field, empty text: ""
    Tsv,     // header row; tab, newline, carriage return and backslash escaped as \t \n \r \\.
    Jsonl,   // one object per row, keys in column order; missing: null
    GeoJson, // one FeatureCollection, a Feature per row (GeoJsonWriter)
};

// Writes the rows of a run as text, UTF-8, into a sink it does not own. Float
// cells in the shortest text that reads back to the same double; Key cells as
// unsigned decimals. The sink only ever receives whole rows.
class TableWriter : public RowSink
{
public:
    // geometryColumn: for GeoJson, the column of GeoJSON geometry text; -1 for none.
    TableWriter(ByteSink& out, TableFormat format, int geometryColumn = -1);
    ~TableWriter() override;

    void columns(const OneRow& row) override;
    void consume(const OneRow& row) override;
    // Writes what is buffered; false when the sink failed (its errorString() says why).
    bool finish();

private:
    void field(const OneRow& row, int column);
    void text(const QString& value);
    void flushIfFull();

    ByteSink& out;
    TableFormat format;
    std::unique_ptr<GeoJsonWriter> features; // GeoJson: rows go there
    std::string buffer;
    QVector<QByteArray> keys; // JSON lines: "name": per column
    bool headerWritten = false;
    bool failed = false;
};

// Shortest round-trip text of a double; "NaN", "Infinity", "-Infinity" for the others.
std::string shortestDouble(double value);

// Appends the UTF-8 text as a JSON string, quotes and escapes included.
void appendJsonString(std::string& out, const QByteArray& utf8);
// Appends the cell as a JSON value: text as a string, Key and Float cells as numbers,
// missing values as null; a non-finite number as the string "NaN", "Infinity" or
// "-Infinity", or as null with nonFiniteAsNull.
void appendJsonCell(std::string& out, const OneRow& row, int column, bool nonFiniteAsNull);
// The names as JSON object keys, each with its colon.
QVector<QByteArray> jsonKeys(const QVector<QString>& names);

// Writers keep their text until it holds this many bytes.
constexpr size_t tableFlushSize = 1 << 16;
// Writes the text into the sink, unless *failed says an earlier write failed, and
// empties it; sets *failed when the sink fails.
void writeText(ByteSink& out, std::string& text, bool* failed);
