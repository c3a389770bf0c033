#pragma once

#include "columndecoding.h"
#include "readersettings.h"

#include <QString>
#include <QtGlobal>

// What a run delivers of a file: a window of its records (recordOffset,
// recordLimit) and a choice of its columns (columns). Both cut the full read:
// every delivered cell is the one the full read gives.

// The records [first, end) of a file of count records; first is at most end.
struct RecordWindow
{
    qint64 first = 0;
    qint64 end = 0;
};
RecordWindow recordWindow(const ReadAlteryxSettings& settings, qint64 count);

// The names of the columns setting, in their order, its empty lines left out;
// none: every column.
QStringList chosenColumnNames(const QString& columns);

// Keeps, in layout, the chosen columns in the order chosen (the record's size
// and its variable part stay the file's). False on success; true with *message
// set when a name is not the file's or is chosen twice, the message listing the
// file's columns.
bool chooseColumns(const QString& columns, const QString& path, DecodingLayout* layout, QString* message);
