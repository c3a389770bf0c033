#pragma once

#include "host/onerow.h"
#include "host/rowbuffer.h"
#include "host/rundriver.h"
#include "tableformat.h"

#include <QSet>
#include <QString>
#include <vector>

// Spreadsheet-safe text cells: a text that begins with '=', '+', '-', '@', a
// tab or a carriage return, which a spreadsheet may take for a formula, gets a
// leading apostrophe, as spreadsheet users are told to write it. Only text
// cells, in CSV and TSV; other formats pass every row unchanged. Sits in front
// of the sink that writes the table, on the same thread.
class CsvSafeSink final : public RowSink
{
public:
    CsvSafeSink(RowSink* next, TableFormat format);

    void columns(const OneRow& row) override;
    void consume(const OneRow& row) override;

    // Whether a text would be taken for a formula: its first UTF-16 unit.
    static bool needsApostrophe(const char* stringCell);
    // The String columns, by name, whose texts are exact numbers: a spreadsheet reads "-5" as the number
    // it is, so they keep their sign. Set before the first row.
    void setNumberTextColumns(const QSet<QString>& names) { numberTextNames = names; }

private:
    void useLayout(const OneRow& row);

    RowSink* next;
    const bool active;
    OneRow safe;
    quint64 layout = 0;
    std::vector<int> textColumns;
    QSet<QString> numberTextNames;
    RowBuffer arena{4096};
};
