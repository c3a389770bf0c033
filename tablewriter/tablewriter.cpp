#include "tablewriter.h"

#include "bytesink.h"
#include "formatpipeline.h"
#include "geojsonwriter.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace
{
constexpr size_t flushSize = 1 << 16;
// A batch also ends at this many bytes of cells, so that long texts keep memory bounded.
constexpr size_t batchBytes = 1 << 18;
// Rows with texts gather in this thread's own buffer up to this many bytes, which
// stay in its first-level cache, before they are streamed into the batch at once.
constexpr size_t stagedBytes = 1 << 12;
} // namespace

int defaultThreadCount(int most)
{
    int cores = int(std::thread::hardware_concurrency());
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
    return 1 + std::clamp(cores - 1, 0, most - 1);
}

ThreadShare shareThreads(int threads, bool readerMakesText)
{
    const int workers = threads - 1;
    if (workers <= 1)
        return {threads, threads};
    // The rule and its reasons: tablewriter.h.
    if (readerMakesText)
        return workers <= 3 ? ThreadShare{threads, 1} : ThreadShare{1 + workers - workers / 3, 1 + workers / 3};
    const int reading = std::max(2, workers - workers / 2);
    const int formatters = workers <= 3 ? workers - 1 : workers / 2;
    return {1 + reading, 1 + formatters};
}

TableWriter::TableWriter(ByteSink& out, TableFormat format, int threads, int batchRows)
    : out(out), format(format), batchRows(std::max(batchRows, 1))
{
    if (format == TableFormat::GeoJson)
        features = std::make_unique<GeoJsonWriter>(out, -1);
    else if (threads > 1)
        pipeline = std::make_unique<FormatPipeline>(out, threads - 1, 2 * threads);
}

void TableWriter::setGeometryColumn(int column)
{
    if (features)
        features->setGeometryColumn(column);
}

void TableWriter::setNumberTextColumns(const QSet<QString>& names)
{
    numberTextNames = names;
    if (features)
        features->setNumberTextColumns(names);
}

TableWriter::~TableWriter()
{
    finish();
}

void TableWriter::completeBatch()
{
    settleInPlace();
    RowBatch& batch = pipeline->current();
    streamStaged(batch);
    streaming.flush(batch.cells);
}

void TableWriter::streamStaged(RowBatch& batch)
{
    if (staging.empty())
        return;
    staging.room(StreamingAppend::slack);
    streaming.append(batch.cells, staging.data(), staging.size());
    staging.clear();
}

void TableWriter::beginInPlace(RowBatch& batch, const OneRow& row)
{
    // As many rows as take the batch to its row count or past its bytes.
    inPlaceCopy = batch.formatter->inPlaceCopy();
    const size_t bytes = inPlaceCopy.rowBytes;
    const size_t byRows = size_t(batchRows) - batch.rows;
    const size_t byBytes = (batchBytes - batch.cells.size() + bytes - 1) / bytes;
    const size_t rows = std::min(byRows, byBytes);
    inPlace = &batch;
    inPlaceStamp = row.layoutStamp();
    inPlaceColumns = row.numberOfColumns;
    inPlaceAt = batch.cells.room(rows * bytes);
    inPlaceEnd = inPlaceAt + rows * bytes;
}

void TableWriter::beginTextRows(RowBatch& batch, const OneRow& row)
{
    // As many rows as take the batch to its row count, in room for the most
    // bytes that many may take, bounded by the batch's bytes.
    textRowRoom = batch.formatter->textRowRoom();
    const size_t byRows = size_t(batchRows) - batch.rows;
    const size_t byBytes = batchBytes > batch.cells.size() ? (batchBytes - batch.cells.size()) / textRowRoom : 0;
    const size_t rows = std::min(byRows, std::max<size_t>(byBytes, 1));
    inPlace = &batch;
    inPlaceStamp = row.layoutStamp();
    inPlaceColumns = row.numberOfColumns;
    textRows = batch.formatter.get();
    textRowsTaken = 0;
    textRowsMost = rows;
    inPlaceAt = batch.cells.room(rows * textRowRoom);
    inPlaceEnd = inPlaceAt + rows * textRowRoom;
}

void TableWriter::settleInPlace()
{
    if (!inPlace)
        return;
    // The room taken starts where the batch's committed bytes end.
    const char* const from = inPlace->cells.data() + inPlace->cells.size();
    inPlace->rows += textRows ? textRowsTaken : size_t(inPlaceAt - from) / inPlaceCopy.rowBytes;
    inPlace->cells.commit(inPlaceAt);
    inPlace = nullptr;
    textRows = nullptr;
    inPlaceAt = inPlaceEnd = nullptr;
}

void TableWriter::endInPlace()
{
    settleInPlace();
    if (!handOn())
        failed = true;
}

bool TableWriter::handOn()
{
    completeBatch();
    return pipeline->submit();
}

bool TableWriter::packRow(RowBatch& batch, const OneRow& row)
{
    if (formatter->packsStreamed())
        return formatter->pack(batch.cells, row);
    // The batch's lines were last read by the worker that formatted it (see
    // StreamingAppend): the row is made in a buffer of this thread's own.
    if (!formatter->pack(staging, row))
        return false;
    if (staging.size() >= stagedBytes)
        streamStaged(batch);
    return true;
}

void TableWriter::useColumns(const OneRow& row)
{
    settleInPlace();
    if (pipeline && pipeline->current().rows && !handOn())
        failed = true;
    numberTexts.clear();
    if (!numberTextNames.isEmpty())
        for (const QString& name : row.getColNamesDeep())
            numberTexts.append(numberTextNames.contains(name));
    formatter = std::make_shared<const TableFormatter>(format, row, lfOnly, numberTexts, numberTextSlots);
}

void TableWriter::columns(const OneRow& row)
{
    if (features)
        return features->columns(row);
    if (headerWritten)
        return;
    headerWritten = true;
    useColumns(row);
    formatter->header(buffer);
}

void TableWriter::consumeRow(const OneRow& row)
{
    settleInPlace();
    if (features)
        return features->consume(row);
    if (!headerWritten)
        columns(row);
    if (failed)
        return;
    if (!pipeline)
    {
        if (!formatter->row(buffer, row))
        {
            useColumns(row);
            formatter->row(buffer, row);
        }
        if (buffer.size() >= flushSize)
        {
            if (!out.write(buffer.data(), buffer.size()))
                failed = true;
            buffer.clear();
        }
        return;
    }
    if (!buffer.empty())
    {
        // The header goes ahead of every batch.
        if (!out.write(buffer.data(), buffer.size()))
            failed = true;
        buffer.clear();
    }
    RowBatch* batch = &pipeline->current();
    if (!batch->rows)
    {
        // Cells move, as a reader's first rows, whose values are often missing,
        // may hold constant cells: each batch takes them as they lie at its
        // start, when one copy can take them there. A row that no copy can take
        // (a record decoded, whose Bool cells are constants) keeps the formatter
        // of the rows around it, which mostly lie as before.
        if (formatter->packsFixedCells() && !formatter->placesCellsOf(row))
        {
            auto placed = std::make_shared<const TableFormatter>(format, row, lfOnly, numberTexts, numberTextSlots);
            if (placed->placesCellsOf(row))
                formatter = std::move(placed);
        }
        batch->formatter = formatter;
    }
    if (!packRow(*batch, row))
    {
        // New columns, or a number text longer than its slot, after which
        // these columns' rows take the general path: the rows before go in a
        // batch of their own.
        numberTextSlots = !formatter->hasColumnsOf(row);
        useColumns(row);
        batch = &pipeline->current();
        batch->formatter = formatter;
        packRow(*batch, row);
    }
    if (++batch->rows >= size_t(batchRows) || batch->cells.size() + staging.size() >= batchBytes)
    {
        if (!handOn())
            failed = true;
    }
    else if (batch->formatter->copiesCellsOf(row))
        beginInPlace(*batch, row);
    else if (batch->formatter->packsTextRows())
        beginTextRows(*batch, row);
}

bool TableWriter::finish()
{
    if (features)
        return features->finish();
    if (pipeline)
    {
        completeBatch();
        if (!pipeline->drain())
            failed = true;
    }
    if (!buffer.empty())
    {
        if (!failed && !out.write(buffer.data(), buffer.size()))
            failed = true;
        buffer.clear();
    }
    return !failed;
}
