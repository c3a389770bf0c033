#pragma once

#include "rundriver.h"

#include <cstdio>
#include <string>

enum class TableFormat
{
    Csv,   // RFC 4180, header row; missing: empty field, empty text: ""
    Tsv,   // header row; tab, newline, carriage return and backslash escaped as \t \n \r \\.
    Jsonl, // one object per row, keys in column order; missing: null
};

// Writes the rows of a run as text, UTF-8. Float cells in the shortest text
// that reads back to the same double; Key cells as unsigned decimals.
class TableWriter : public RowSink
{
public:
    TableWriter(FILE* out, TableFormat format);
    ~TableWriter() override;

    void columns(const OneRow& row) override;
    void consume(const OneRow& row) override;
    // False when the output could not be written.
    bool finish();

private:
    void field(const OneRow& row, int column);
    void text(const QString& value);
    void flushIfFull();

    FILE* out;
    TableFormat format;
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
// Writes the text out and empties it, flushing the stream when asked. False on a write error.
bool writeText(FILE* out, std::string& text, bool flush);
