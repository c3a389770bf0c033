#pragma once

#include "e2blocks.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads and expands an e2 file's blocks ahead of the records on worker threads,
// and hands them out in file order. One worker at a time reads the device (the
// blocks are framed one after another); expansions run side by side. A block
// per worker and the one handed out are held at most, so memory stays the same
// however long the file. A failed block, or the end, is handed out when its
// turn comes and again on every later call; nothing after it is read. The
// destructor stops the workers: each finishes at most the block it holds.
//
// Workers touch only the device and their blocks; the device, at firstBlockAt,
// must not be used by anyone else while the source lives.
class E2BlockReadAhead : public E2BlockSource
{
public:
    E2BlockReadAhead(QIODevice* device, qint64 firstBlockAt, qint64 end, int workers);
    ~E2BlockReadAhead() override;

    const E2Block* nextBlock() override;

private:
    struct Slot
    {
        E2Block block;
        qint64 sequence = -1; // the block held, -1 for none
        bool ready = false;
    };

    void work();
    Slot& slotOf(qint64 sequence) { return *ring[size_t(sequence % qint64(ring.size()))]; }

    QIODevice* device;
    const qint64 end;
    qint64 at;                           // the next block's offset
    std::vector<std::unique_ptr<Slot>> ring;
    std::mutex mutex;
    std::condition_variable blockReady;  // the run thread waits for its block
    std::condition_variable canRead;     // workers wait for a free slot and the device
    qint64 nextToRead = 0;
    qint64 nextToHand = 0;
    bool handing = false;                // the caller holds block nextToHand - 1
    bool deviceBusy = false;
    bool streamEnded = false;            // the end or a failure was read: nothing after it
    qint64 lastSequence = -1;            // ... its block, handed out again and again
    bool stopping = false;
    std::vector<std::thread> workers;
};
