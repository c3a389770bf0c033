#include "blockreadahead.h"

#include <algorithm>
#if defined(__linux__)
#include <sched.h>
#endif

namespace
{
int usableCores()
{
#if defined(__linux__)
    // The cores this process may run on, which taskset and containers narrow.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

const int maxAutomaticWorkers = 4;
const int maxWorkers = 63;
} // namespace

int BlockReadAhead::workersFor(int threads)
{
    if (threads <= 0)
        return std::min(usableCores() - 1, maxAutomaticWorkers);
    return std::min(threads - 1, maxWorkers);
}

BlockReadAhead::BlockReadAhead(QIODevice* device, bool compressed, int workerCount)
    : device(device), compressed(compressed)
{
    workerCount = std::max(1, workerCount);
    // Enough for every worker to hold a block while the run thread reads one and
    // one more waits, ready.
    const int ringSize = 2 * workerCount + 1;
    for (int i = 0; i < ringSize; ++i)
        ring.push_back(std::make_unique<Slot>());
    workers.reserve(size_t(workerCount));
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back(&BlockReadAhead::work, this);
}

BlockReadAhead::~BlockReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    canRead.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

const StreamBlock* BlockReadAhead::nextBlock()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (handing)
    {
        // The block handed out last is done with: its slot may be read into again.
        Slot& done = *ring[size_t((nextToHand - 1) % qint64(ring.size()))];
        done.ready = false;
        done.sequence = -1;
        handing = false;
        // One slot came free: one worker can use it. A worker woken while the device
        // is busy waits again and is woken when the device comes free.
        canRead.notify_one();
    }
    if (streamEnded && nextToHand > endSequence)
        return &ending;
    Slot& slot = *ring[size_t(nextToHand % qint64(ring.size()))];
    blockReady.wait(lock, [&] { return slot.ready && slot.sequence == nextToHand; });
    ++nextToHand;
    handing = true;
    return &slot.block;
}

void BlockReadAhead::work()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        // A block's slot is free once the block ring.size() before it was handed back.
        canRead.wait(lock, [&] {
            return stopping || (!streamEnded && !deviceBusy && nextToRead < nextToHand + qint64(ring.size()) - (handing ? 1 : 0));
        });
        if (stopping)
            return;
        const qint64 sequence = nextToRead++;
        Slot& slot = *ring[size_t(sequence % qint64(ring.size()))];
        deviceBusy = true;
        lock.unlock();

        const BlockStatus read = readBlock(*device, compressed, &slot.block);

        lock.lock();
        deviceBusy = false;
        if (read != BlockStatus::Ok)
        {
            streamEnded = true;
            endSequence = sequence;
            ending.status = read;
            ending.size = slot.block.size;
        }
        canRead.notify_one();
        if (read == BlockStatus::Ok && slot.block.expand)
        {
            lock.unlock();
            expandBlock(&slot.block);
            lock.lock();
        }
        slot.sequence = sequence;
        slot.ready = true;
        blockReady.notify_one();
    }
}
