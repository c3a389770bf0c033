#pragma once

#include "host/rundriver.h"
#include "streamingappend.h"
#include "tableformat.h"
#include "textbuffer.h"

#include <QSet>
#include <QVector>
#include <memory>

class ByteSink;
struct RowBatch;
class FormatPipeline;
class GeoJsonWriter;

// Writes the rows of a run as text, UTF-8, into a byte sink (see
// TableFormatter for the forms, GeoJsonWriter for GeoJson). With one thread every row is formatted as it
// comes; with more, each row's cells are copied into a batch and threads - 1
// workers format the batches and write them in order: the same bytes either
// way, in bounded memory. The workers never see a host row.
class TableWriter final : public RowSink
{
public:
    TableWriter(ByteSink& out, TableFormat format, int threads = 1, int batchRows = 4096);
    ~TableWriter() override;

    void columns(const OneRow& row) override;
    void consume(const OneRow& row) override
    {
        // Most rows of numbers: their cells where they were, into room taken
        // for them in the batch begun, without a call. The row's stamp stands
        // for its types, as they were when the copy began.
        if (inPlaceAt != inPlaceEnd && row.layoutStamp() == inPlaceStamp && row.numberOfColumns == inPlaceColumns)
        {
            if (!textRows && sameAddresses(row.cellAddresses, inPlaceCopy.cells, inPlaceCopy.cellCount))
            {
                streamCopy(inPlaceAt, inPlaceCopy.from, inPlaceCopy.bytes);
                inPlaceAt += inPlaceCopy.rowBytes;
                if (inPlaceAt == inPlaceEnd)
                    endInPlace();
                return;
            }
            // Rows with number texts: packed straight into the room, a row's
            // size at most at a time, counted as they come.
            if (textRows)
                if (char* end = textRows->packTextRow(inPlaceAt, row))
                {
                    inPlaceAt = end;
                    if (++textRowsTaken == textRowsMost || size_t(inPlaceEnd - inPlaceAt) < textRowRoom)
                        endInPlace();
                    return;
                }
        }
        consumeRow(row);
    }
    // Writes what is pending. False when the sink failed (its errorString()
    // says why); rows that come after a failure are dropped. The sink only
    // ever receives whole rows.
    bool finish();
    // GeoJson: the column whose GeoJSON text is each feature's geometry; -1 (the
    // default) for none. Set before the first row.
    void setGeometryColumn(int column);
    // CSV: lines end in LF alone rather than CRLF. Set before the first row.
    void endCsvLinesWithLf() { lfOnly = true; }
    // The String columns, by name, whose texts are exact numbers: JSONL and
    // GeoJSON write them as numbers. Set before the first row.
    void setNumberTextColumns(const QSet<QString>& names);

private:
    void consumeRow(const OneRow& row);
    // Copies the rows that follow the row in place, as long as their cells stay where they are.
    void beginInPlace(RowBatch& batch, const OneRow& row);
    // Packs the rows with number texts that follow the row straight into the batch, as long as their types stay.
    void beginTextRows(RowBatch& batch, const OneRow& row);
    // Makes the rows copied in place the batch's, and hands it on when it is full.
    void endInPlace();
    // Makes the rows copied in place the batch's; the rows that follow go through consumeRow.
    void settleInPlace();
    void useColumns(const OneRow& row);
    // Packs the row into the batch, as TableFormatter::pack().
    bool packRow(RowBatch& batch, const OneRow& row);
    // Writes the current batch's staged and streamed bytes that wait, and ends packing it in place.
    void completeBatch();
    // Streams the rows gathered in staging into the batch.
    void streamStaged(RowBatch& batch);
    // Hands the current batch on, completed.
    bool handOn();

    ByteSink& out;
    TableFormat format;
    const int batchRows;
    std::shared_ptr<const TableFormatter> formatter;
    std::unique_ptr<FormatPipeline> pipeline;
    std::unique_ptr<GeoJsonWriter> features; // GeoJson: rows go there, on this thread
    TextBuffer buffer;
    // Rows with texts are packed here first, then streamed into the batch a few at a time.
    TextBuffer staging;
    StreamingAppend streaming;
    // The batch begun when its rows' cells are copied in place (TableFormatter::inPlaceCopy), else null;
    // the room taken for them after the batch's bytes, from the next row's to the end (where
    // the batch is full).
    RowBatch* inPlace = nullptr;
    TableFormatter::InPlaceCopy inPlaceCopy{};
    quint64 inPlaceStamp = 0;
    int inPlaceColumns = 0;
    char* inPlaceAt = nullptr;
    char* inPlaceEnd = nullptr;
    // Rows with number texts packed in place: by this formatter (the batch's), so many so far, at most.
    const TableFormatter* textRows = nullptr;
    size_t textRowsTaken = 0;
    size_t textRowsMost = 0;
    size_t textRowRoom = 0;
    bool headerWritten = false;
    bool failed = false;
    bool lfOnly = false;
    QSet<QString> numberTextNames;
    QVector<bool> numberTexts; // the current columns'
    // Whether number texts are packed in slots of their own (TableFormatter): not
    // after one too long for its slot, until the columns change.
    bool numberTextSlots = true;
};

// Threads for the command's work by default: the calling thread and one
// worker per further core, at most `most` threads in all (5: the reader's
// own default, at most 4 workers).
int defaultThreadCount(int most = 5);
// read's default to CSV, TSV and JSON lines: its reader and its formatters
// each have workers enough with one per core up to this many.
constexpr int mostReadThreads = 7;

// How `read` shares a thread count between the reader's workers and the
// writer's, which compete for the same cores. Each side's count is the run
// thread and its workers, as the action's `threads` setting and TableWriter
// take it: with N - 1 = W workers, W - W / 2 (at least 2) read ahead and
// W / 2 format, except that with 2 or 3 workers 2 read and the rest, and one
// more, format; with one worker or none, each side gets the count as it is.
// For a file whose reading makes its text cells (readerMakesText), with 2 or 3
// workers all read and the run thread formats, and from four workers on W / 3
// format and the rest read.
// Why: the reader keeps at least two workers, since a single one only expands
// and leaves the imaging to the run thread. With two or three workers the
// formatters, which often wait on batches and on the sink, take the rest and
// one more. From four on every thread has a core of its own, shared evenly, the
// odd worker reading: the run thread waits on blocks sooner than on batches.
// Text costs the formatters little beside what making its cells costs the
// reader's workers, and copying a row of texts into a batch costs the run
// thread about what formatting it does: with two or three workers it formats
// them itself.
struct ThreadShare
{
    int reading;
    int formatting;
};
ThreadShare shareThreads(int threads, bool readerMakesText = false);
