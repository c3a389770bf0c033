#pragma once

#include "yxdbwriter/yxdbwriter.h"

#include <QByteArray>
#include <QString>

// The files the reader's benchmarks measure, written by the project's writer in
// blocks of 256 KiB: a numeric layout (seven number and bool columns, every 97th
// record all missing), a text layout (six text and date columns), and the text
// layout accented: its 8-bit values carry letters beyond ASCII, in UTF-8 but for
// one value in ten of the first column, which holds Windows-1252 bytes; and a
// spatial layout of polygons (an Int32 id and a SpatialObj, polygonShape below).
namespace BenchFiles
{
enum class Kind
{
    Numeric,
    Text,
    Accented,
    Polygons,
};

// "numeric", "text", "accented" or "polygons"; false for any other name.
bool kindFromName(const QString& name, Kind* kind);

QVector<YxdbWriter::Column> columns(Kind kind);
// Fills record `index` of a file of that kind.
void fill(Kind kind, YxdbWriter::Record& record, qint64 index);

// Writes a file of `records` records to path, through path.part renamed at the end,
// so that a cut-off run leaves no half file under the name. False on a write error.
bool writeFile(const QString& path, Kind kind, qint64 records);

// The record stream of the first `records` records, as the blocks hold it expanded.
QByteArray recordStream(Kind kind, qint64 records);

// The numeric and text layouts in the e2 layout (the other kinds: false), through
// path.part as writeFile does, in record blocks of about 4 MiB decoded. The values
// are those of the classic files where the e2 layout can hold them: no integer is
// negative (Int16 holds i % 30000, Int64 i * 7919 modulo 2^31), Bool is never
// missing (false in the all-missing records), Date and DateTime are dates, not texts.
bool writeE2File(const QString& path, Kind kind, qint64 records);
// Record `index` of an e2 file of that kind: its tagged values.
QByteArray e2Record(Kind kind, qint64 index);

// Polygon `index` of the spatial layout: a ring of 5 to 200 points (the closing one
// included) around a point of its own, stored clockwise, coordinates with all their
// digits; one in ten has a counter-clockwise hole of 5 points where the total stays
// within 200. *points (when given) receives its number of points.
QByteArray polygonShape(qint64 index, qint64* points = nullptr);
} // namespace BenchFiles
