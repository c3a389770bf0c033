#pragma once

#include "blocksource.h"
#include "recordimages.h"
#include "recordstarts.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads and expands blocks ahead of the record loop on worker threads, and hands
// them out in file order. One worker at a time reads the device; expansions run
// side by side. At most a fixed number of blocks are in flight, so memory stays
// the same however long the file. A failed block is handed out like any other
// when its turn comes, and nothing after it is read (asked again, the source
// repeats the failure); blocks read ahead past the
// last one needed are simply dropped. The destructor stops the workers: each
// finishes at most the block it holds, and none is left running.
//
// Given a plan with fields, workers also image the whole records of each block
// once the blocks before it are expanded, which tells where its first record
// starts (recordimages.h): a worker the block it expanded, from its own copy,
// when it has one. A block after a failed one is not imaged.
//
// Workers touch only the device and their blocks; the device must not be used by
// anyone else while the source lives.
class BlockReadAhead : public ImagedBlockSource
{
public:
    // firstBlockAt: the first block's file offset (-1: where device stands).
    BlockReadAhead(QIODevice* device, bool compressed, int workers, ImagePlan plan = ImagePlan(), qint64 firstBlockAt = -1);
    ~BlockReadAhead() override;

    const StreamBlock* nextBlock() override;
    const BlockImages& imagesOfLastBlock() const override;

    // Worker threads to run beside the run thread for a thread count: 0 means
    // automatic (one fewer than the cores this process may use, at most 4, none
    // on one core), 1 everything on the run thread, N means N - 1 workers.
    static int workersFor(int threads);

private:
    struct Slot
    {
        StreamBlock block;
        BlockImages images;    // of the block, when imaging
        qint64 sequence = -1; // the block held, -1 for none
        bool expanded = false; // its length is known (or it failed)
        qint64 first = -1;     // the offset in it of the first record that starts there, -1 unknown
        bool claimed = false;  // imaged by the worker that expanded it, from its own copy
        bool ready = false;
    };

    void work();
    Slot& slotOf(qint64 sequence) { return *ring[size_t(sequence % qint64(ring.size()))]; }
    // Finds the first records of the expanded blocks that follow the placed
    // ones; returns how many became ready to image.
    qint64 place();
    // Whether a placed block waits for any worker to image it (past those that
    // their own workers image).
    bool imagingWaits();
    // Images a placed block outside the lock, from bytes (null: the block's own),
    // and marks it ready for the run thread. With bytesLeftThere, the block's
    // bytes were expanded there alone: those the run thread may read are copied.
    void image(Slot& slot, char* staging, const char* bytes, std::unique_lock<std::mutex>& lock,
               bool bytesLeftThere = false);
    // The bytes of a block expanded in bytes alone that the run thread may read:
    // all but its imaged records (all of them when none is imaged).
    void copyAroundImages(StreamBlock& block, const BlockImages& images, const char* bytes) const;

    QIODevice* device;
    const bool compressed;
    std::vector<std::unique_ptr<Slot>> ring;
    std::mutex mutex;
    std::condition_variable blockReady; // the run thread waits for its block
    std::condition_variable canRead;    // workers wait for a free slot and the device
    qint64 nextToRead = 0;              // sequence of the next block to read
    qint64 nextToHand = 0;              // sequence of the next block to hand out
    bool handing = false;               // the run thread holds block nextToHand - 1
    bool deviceBusy = false;
    BlockPlace next; // of the next block read, by the worker that holds the device
    bool streamEnded = false;           // a read failed: nothing after it is read
    qint64 endSequence = -1;            // the failed block's sequence
    StreamBlock ending;                 // what is handed out again past the failed block
    BlockImages noImages;               // ... and its images
    bool stopping = false;
    const ImagePlan plan;
    const bool imaging;
    // The run thread reads no imaged record's bytes (ImagePlan::wholeRecords),
    // so a worker that images the block it expanded copies only the others.
    const bool copiesAroundImages;
    qint64 placed = 0;                  // blocks [0, placed) have their first records
    qint64 placedEnd = 0;               // the stream offset after them, -1 after a failed block
    RecordStarts starts;                // ... or, with a variable part, where records start
    qint64 nextToImage = 0;             // blocks [nextToImage, placed) wait for a worker
    std::vector<std::thread> workers;
};
