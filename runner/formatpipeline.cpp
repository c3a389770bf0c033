/*
 * Turns packed rows into text on several threads while the output keeps the order of submission.
 * The caller fills current(), calls submit() after each batch and drain() at the end. Sequence
 * numbers modulo the ring size pick the slots, so the order does not depend on which worker is
 * done first. The mutex guards the queue, the formatted flags and the stop flag, while only the
 * submitting thread changes the counters and uses the sink.
 */
#include "formatpipeline.h"

#include "bytesink.h"
#include "tableformat.h"

FormatPipeline::FormatPipeline(ByteSink& out, int workers, int batches) : out(out), workers(workers)
{
    for (int i = 0; i < batches; ++i)
        ring.push_back(std::make_unique<RowBatch>());
    filling = ring.front().get();
}

FormatPipeline::~FormatPipeline()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that a worker between testing the condition and going to sleep
        // cannot miss the wake-up.
        stopping = true;
    }
    workReady.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void FormatPipeline::work()
{
    // The worker's own copy of the formatter, read for every cell.
    std::shared_ptr<const TableFormatter> copied;
    std::unique_ptr<const TableFormatter> formatter;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        workReady.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping)
            return;
        RowBatch* batch = queue.front();
        queue.pop_front();
        lock.unlock();
        // Holding the old formatter in copied keeps its address from being reused, so comparing
        // pointers is enough.
        if (batch->formatter != copied)
        {
            copied = batch->formatter;
            formatter = std::make_unique<const TableFormatter>(*copied);
        }
        format(*batch, *formatter);
        lock.lock();
        batch->formatted = true;
        batchFormatted.notify_one();
    }
}

void FormatPipeline::format(RowBatch& batch, const TableFormatter& formatter)
{
    const char* packed = batch.cells.data();
    for (size_t i = 0; i < batch.rows; ++i)
        packed = formatter.packedRow(batch.text, packed);
}

bool FormatPipeline::writeOldest(std::unique_lock<std::mutex>& lock, bool wait)
{
    RowBatch& batch = *ring[size_t(oldest % ring.size())];
    if (!wait && !batch.formatted)
        return false;
    // Rather than wait for a busy or preempted worker, format what is queued.
    while (!batch.formatted)
    {
        if (queue.empty())
        {
            // With the queue empty, a worker has the batch and will signal when it is formatted.
            batchFormatted.wait(lock);
            continue;
        }
        RowBatch* queued = queue.front();
        queue.pop_front();
        lock.unlock();
        format(*queued, *queued->formatter);
        lock.lock();
        queued->formatted = true;
    }
    ++oldest;
    lock.unlock();
    // After a failed write, batches are still emptied and counted as written, so slots keep coming
    // free.
    if (!failed && !out.write(batch.text.data(), batch.text.size()))
        failed = true;
    batch.cells.clear();
    batch.text.clear();
    batch.rows = 0;
    batch.formatter.reset();
    lock.lock();
    return true;
}

bool FormatPipeline::submit()
{
    RowBatch& batch = current();
    if (batch.rows == 0)
        return !failed;
    // With no workers the queue is formatted by this thread, in writeOldest().
    if (threads.empty())
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([this] { work(); });
    std::unique_lock<std::mutex> lock(mutex);
    batch.formatted = false;
    queue.push_back(&batch);
    workReady.notify_one();
    ++next;
    while (oldest < next && writeOldest(lock, false))
    {
    }
    // With 4 slots, oldest 0 and next 4, the next slot is 4 % 4 = 0, which still holds unwritten
    // rows.
    if (next - oldest == ring.size())
        writeOldest(lock, true);
    filling = ring[size_t(next % ring.size())].get();
    return !failed;
}

bool FormatPipeline::drain()
{
    submit();
    std::unique_lock<std::mutex> lock(mutex);
    while (oldest < next)
        writeOldest(lock, true);
    return !failed;
}
