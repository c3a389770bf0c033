#pragma once

#include "textbuffer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ByteSink;
class TableFormatter;

// Rows copied out of the host's row, with the formatter they are written by.
// What the filling thread and a worker write lie on cache lines of their own.
struct alignas(64) RowBatch
{
    std::shared_ptr<const TableFormatter> formatter;
    TextBuffer cells; // TableFormatter::pack() of each row
    size_t rows = 0;
    alignas(64) TextBuffer text;
    bool formatted = false; // guarded by the pipeline's mutex while handed on
};

// Formats batches of rows on worker threads and writes their text to the sink
// in the order they were handed on, from the thread that hands them on; that
// thread formats queued batches itself when it would otherwise wait. At
// most `batches` batches exist, so memory stays bounded whatever the row count.
// The workers touch nothing but the batches; they start with the first batch
// and end when the pipeline is destroyed, which drops what was not written.
// Whole cache lines, so that what the workers write shares none with the
// allocations that follow (the host's cells among them).
class alignas(64) FormatPipeline
{
public:
    FormatPipeline(ByteSink& out, int workers, int batches);
    ~FormatPipeline();
    FormatPipeline(const FormatPipeline&) = delete;
    FormatPipeline& operator=(const FormatPipeline&) = delete;

    // The batch to fill next; empty.
    RowBatch& current() { return *filling; }
    // Hands the current batch on (unless empty) and writes the batches that are
    // done, waiting when every slot is taken. False once a write has failed.
    bool submit();
    // Writes every batch handed on, in order. False once a write has failed.
    bool drain();

private:
    void work();
    static void format(RowBatch& batch, const TableFormatter& formatter);
    // Writes the oldest batch handed on, waiting for it when `wait`; false when it is not done.
    bool writeOldest(std::unique_lock<std::mutex>& lock, bool wait);

    ByteSink& out;
    const int workers;
    std::vector<std::unique_ptr<RowBatch>> ring;
    uint64_t next = 0;   // sequence number of the current batch
    uint64_t oldest = 0; // oldest batch handed on and not yet written
    RowBatch* filling;   // the slot of the current batch
    bool failed = false;

    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable batchFormatted;
    std::deque<RowBatch*> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};
