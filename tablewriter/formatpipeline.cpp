#include "formatpipeline.h"

#include "bytesink.h"
#include "tableformat.h"

#include <csignal>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <pthread.h>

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
        stopping = true;
    }
    workReady.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void FormatPipeline::work()
{
    // The worker's own copy of the formatter, read for every cell. It holds no
    // reference to the original: see formatted().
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
        if (!formatter || formatter->serial() != batch->formatter->serial())
            formatter = std::make_unique<const TableFormatter>(*batch->formatter);
        format(*batch, *formatter);
        lock.lock();
        formatted(*batch, lock);
    }
}

void FormatPipeline::format(RowBatch& batch, const TableFormatter& formatter)
{
    formatter.packedRows(batch.text, batch.cells.data(), batch.rows);
}

void FormatPipeline::formatted(RowBatch& batch, std::unique_lock<std::mutex>& lock)
{
    batch.formatted = true;
    if (writing)
        return;
    writing = true;
    for (;;)
    {
        RowBatch& due = *ring[size_t(oldest % ring.size())];
        if (oldest == next || !due.formatted)
            break;
        const bool skip = failed;
        lock.unlock();
        const bool written = skip || out.write(due.text.data(), due.text.size());
        due.cells.clear();
        due.text.clear();
        due.rows = 0;
        // The batch keeps its formatter until the slot is filled again: the
        // thread that made a formatter frees it, so that a worker's copies come
        // from memory of the worker's own, not from blocks the filling thread
        // let go of among those it writes for every row.
        lock.lock();
        if (!written)
            failed = true;
        ++oldest;
        batchWritten.notify_all();
    }
    writing = false;
}

template<typename Done>
void FormatPipeline::helpUntil(std::unique_lock<std::mutex>& lock, Done done)
{
    while (!done())
    {
        if (queue.empty())
        {
            batchWritten.wait(lock);
            continue;
        }
        RowBatch* queued = queue.front();
        queue.pop_front();
        lock.unlock();
        format(*queued, *queued->formatter);
        lock.lock();
        formatted(*queued, lock);
    }
}

bool FormatPipeline::submit()
{
    RowBatch& batch = current();
    if (batch.rows == 0)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !failed;
    }
    if (threads.empty())
    {
        // Signals go to the run thread, whose blocked reads they must interrupt:
        // the workers start with every signal blocked.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([this] { work(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
#if defined(__SSE2__)
    // pack() may have written the cells with streaming stores, which only a fence orders.
    _mm_sfence();
#endif
    std::unique_lock<std::mutex> lock(mutex);
    batch.formatted = false;
    queue.push_back(&batch);
    ++next;
    workReady.notify_one();
    helpUntil(lock, [this] { return next - oldest < ring.size(); });
    filling = ring[size_t(next % ring.size())].get();
    return !failed;
}

bool FormatPipeline::drain()
{
    submit();
    std::unique_lock<std::mutex> lock(mutex);
    helpUntil(lock, [this] { return oldest == next; });
    return !failed;
}
