#include "e2readahead.h"

E2BlockReadAhead::E2BlockReadAhead(QIODevice* device, qint64 firstBlockAt, qint64 end, int workerCount)
    : device(device), end(end), at(firstBlockAt)
{
    const int count = workerCount > 0 ? workerCount : 1;
    // A block per worker and the one the caller holds.
    for (int i = 0; i < count + 1; ++i)
        ring.push_back(std::make_unique<Slot>());
    workers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        workers.emplace_back(&E2BlockReadAhead::work, this);
}

E2BlockReadAhead::~E2BlockReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    canRead.notify_all();
    blockReady.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void E2BlockReadAhead::work()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        // A slot is free when the block it held was handed out and released.
        canRead.wait(lock, [&] {
            return stopping || (!streamEnded && !deviceBusy && nextToRead - nextToHand + (handing ? 1 : 0) < qint64(ring.size()));
        });
        if (stopping)
            return;
        const qint64 sequence = nextToRead++;
        Slot& slot = slotOf(sequence);
        slot.sequence = sequence;
        slot.ready = false;
        deviceBusy = true;
        const qint64 offset = at;
        lock.unlock();
        const E2BlockStatus read = readE2Block(*device, offset, end, &slot.block);
        lock.lock();
        deviceBusy = false;
        if (read == E2BlockStatus::Ok)
            at = nextE2BlockAt(slot.block);
        else
        {
            streamEnded = true;
            lastSequence = sequence;
        }
        canRead.notify_all();
        if (read == E2BlockStatus::Ok && slot.block.expand)
        {
            lock.unlock();
            const E2BlockStatus expanded = expandE2Block(&slot.block);
            lock.lock();
            // Nothing after a block that does not expand is handed out.
            if (expanded != E2BlockStatus::Ok && (lastSequence < 0 || sequence < lastSequence))
            {
                streamEnded = true;
                lastSequence = sequence;
            }
        }
        slot.ready = true;
        blockReady.notify_all();
    }
}

const E2Block* E2BlockReadAhead::nextBlock()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (handing && lastSequence >= 0 && nextToHand - 1 == lastSequence)
        return &slotOf(lastSequence).block;
    if (handing)
    {
        handing = false;
        canRead.notify_all();
    }
    const qint64 sequence = nextToHand;
    Slot& slot = slotOf(sequence);
    blockReady.wait(lock, [&] { return slot.sequence == sequence && slot.ready; });
    ++nextToHand;
    handing = true;
    return &slot.block;
}
