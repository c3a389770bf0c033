#pragma once

#include "tablewriter/tableformat.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

// A small table of texts (the columns that --schema prints) in a table format:
// a header line, then a line per row; JSON lines name each value by its column.
// GeoJson is written as JSON lines.
QByteArray schemaText(const QStringList& header, const QVector<QStringList>& rows, TableFormat format,
                      bool lfOnly = false);
