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
// in the order they were handed on. The thread that finishes the oldest batch
// writes it, and the batches done after it, while the others go on formatting;
// the sink is written by one thread at a time. The thread that hands batches
// on formats queued ones itself when every slot is taken. At most `batches`
// batches exist, so memory stays bounded whatever the row count. The workers
// touch nothing but the batches and the sink; they start with the first batch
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
    // Hands the current batch on (unless empty), waiting for a free slot when
    // every one is taken. False once a write has failed.
    bool submit();
    // Waits until every batch handed on is written. False once a write has failed.
    bool drain();

private:
    void work();
    static void format(RowBatch& batch, const TableFormatter& formatter);
    // Marks the batch formatted, then writes what is due unless another thread is writing.
    void formatted(RowBatch& batch, std::unique_lock<std::mutex>& lock);
    // Until `done`: formats queued batches, else waits for a batch to be written.
    template<typename Done>
    void helpUntil(std::unique_lock<std::mutex>& lock, Done done);

    ByteSink& out;
    const int workers;
    std::vector<std::unique_ptr<RowBatch>> ring;
    RowBatch* filling; // the slot of the current batch

    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable batchWritten;
    std::deque<RowBatch*> queue;
    uint64_t next = 0;   // sequence number of the current batch
    uint64_t oldest = 0; // oldest batch handed on and not yet written
    bool writing = false;
    bool failed = false;
    bool stopping = false;
    std::vector<std::thread> threads;
};
