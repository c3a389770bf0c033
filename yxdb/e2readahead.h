#pragma once

#include "e2blocks.h"
#include "e2imaging.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct E2Description;

// Reads and expands an e2 file's blocks ahead of the records on worker threads,
// and hands them out in file order. One worker at a time reads the device (the
// blocks are framed one after another); expansions run side by side. Without a
// plan, a block per worker and the one handed out are held at most, so memory
// stays the same however long the file.
//
// With a plan, the workers also image the records of each record block in runs
// of a few thousand (E2BlockImager, by description and plan, which outlive the
// source; imagesFrom), so that the run thread only copies what they made. Then
// four blocks are held at most (the one handed out and three ahead) and two runs
// of images per worker, however large the blocks. Workers take the runs in the
// records' order, a block's after the blocks' before it, and image a run
// before they read a block.
//
// A failed block, or the end, is handed out when its turn comes and again on
// every later call; nothing after it is read. The destructor stops the
// workers: each finishes at most the block or run it holds.
//
// Workers touch only the device, their blocks and their images; the device, at
// firstBlockAt, must not be used by anyone else while the source lives.
class E2BlockReadAhead : public E2BlockSource
{
public:
    E2BlockReadAhead(QIODevice* device, qint64 firstBlockAt, qint64 end, int workers,
                     const E2Description* description = nullptr, const ImagePlan* plan = nullptr);
    ~E2BlockReadAhead() override;

    const E2Block* nextBlock() override;
    const E2BlockImages* imagesFrom(qint64 index) override;

    // The records of a run, and its bytes at most (its last record may pass them).
    static constexpr qint64 runRecords = 4096;
    static constexpr qint64 runBytes = 256 << 10;
    // The blocks held with a plan: a third ahead keeps a worker expanding one
    // while the others image the two before it.
    static constexpr int imagingBlocks = 4;

private:
    struct BlockSlot
    {
        E2Block block;
        qint64 sequence = -1; // the block held, -1 for none
        bool ready = false;
        std::vector<E2RecordRun> runs;
        size_t runsTaken = 0;
        size_t wanted = 0; // the runs before it the caller has passed by
        int imagingNow = 0; // runs of it being imaged: its bytes are read until they end
    };
    struct RunSlot
    {
        E2BlockImages images;
        qint64 block = -1; // the block sequence of the run held, -1 for none
        size_t run = 0;
        bool ready = false;
    };

    void work();
    BlockSlot& slotOf(qint64 sequence) { return *ring[size_t(sequence % qint64(ring.size()))]; }
    // The block whose next run a worker images, -1 for none; a free run slot, null for none.
    qint64 blockToImage();
    RunSlot* freeRun();
    // The lowest block whose runs are still wanted.
    qint64 liveBlock() const { return handing ? nextToHand - 1 : nextToHand; }
    void releaseRunsBefore(qint64 block, size_t run);

    QIODevice* device;
    const qint64 end;
    const E2Description* description;
    const ImagePlan* plan; // null: the workers only expand
    qint64 at;                           // the next block's offset
    std::vector<std::unique_ptr<BlockSlot>> ring;
    std::vector<std::unique_ptr<RunSlot>> runs;
    std::mutex mutex;
    std::condition_variable blockReady;  // the run thread waits for its block
    std::condition_variable runReady;    // ... or its run
    std::condition_variable canWork;     // workers wait for a run to image, or a free block slot and the device
    qint64 nextToRead = 0;
    qint64 nextToHand = 0;
    bool handing = false;                // the caller holds block nextToHand - 1
    bool deviceBusy = false;
    bool streamEnded = false;            // the end or a failure was read: nothing after it
    qint64 lastSequence = -1;            // ... its block, handed out again and again
    bool stopping = false;
    std::vector<std::thread> workers;
};
