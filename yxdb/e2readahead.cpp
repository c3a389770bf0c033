/*
 * Worker threads read, expand and, with a plan, image blocks ahead of one caller, who takes them
 * in file order through nextBlock and imagesFrom. A block's sequence number picks its ring slot;
 * nextToRead counts the blocks workers have begun, nextToHand those handed out. One mutex guards
 * the counters and slot states but is let go during reading, expanding and imaging, when
 * deviceBusy, ready and imagingNow keep others off the data. A block handed out stays in its slot
 * until the following nextBlock call releases it.
 */
#include "e2readahead.h"

#include "e2layout.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Gives a buffer's whole pages back to the kernel, keeping the buffer: the
// next block expanded there writes fresh pages, instead of taking each line
// back from the caches of the cores that imaged the block before.
void forgetPages(char* buffer, qint64 bytes)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so that no page shared with other data is dropped.
    // With pages of 4096, 10000 bytes at address 5000 give up only 8192 to 12288. The dropped
    // contents are lost, so this must come before the buffer is filled.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(buffer) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(buffer) + uintptr_t(bytes)) & ~(page - 1);
    if (buffer && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}
} // namespace

E2BlockReadAhead::E2BlockReadAhead(QIODevice* device, qint64 firstBlockAt, qint64 end, int workerCount,
                                   const E2Description* description, const ImagePlan* plan)
    : device(device), end(end), description(description), plan(description ? plan : nullptr), at(firstBlockAt)
{
    // The parameter plan hides the member, which is null without a description, hence this->plan.
    // Three workers get four block slots either way, and six run slots with a plan. The threads
    // start last, as they use both lists at once.
    const int count = workerCount > 0 ? workerCount : 1;
    for (int i = 0; i < (this->plan ? imagingBlocks : count + 1); ++i)
        ring.push_back(std::make_unique<BlockSlot>());
    for (int i = 0; i < (this->plan ? 2 * count : 0); ++i)
        runs.push_back(std::make_unique<RunSlot>());
    workers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        workers.emplace_back(&E2BlockReadAhead::work, this);
}

E2BlockReadAhead::~E2BlockReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that a worker about to sleep cannot miss the wake-up that
        // follows.
        stopping = true;
    }
    canWork.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

qint64 E2BlockReadAhead::blockToImage()
{
    // In the records' order: a block not yet expanded holds back the runs after it.
    for (qint64 sequence = liveBlock(); sequence < nextToRead; ++sequence)
    {
        const BlockSlot& slot = slotOf(sequence);
        if (slot.sequence != sequence || !slot.ready)
            return -1;
        // Blocks without runs, such as blob blocks, are passed over here. The mutex must be held
        // by the caller, as for freeRun and releaseRunsBefore.
        if (slot.runsTaken < slot.runs.size())
            return sequence;
    }
    return -1;
}

E2BlockReadAhead::RunSlot* E2BlockReadAhead::freeRun()
{
    for (const std::unique_ptr<RunSlot>& run : runs)
        if (run->block < 0)
            return run.get();
    return nullptr;
}

void E2BlockReadAhead::releaseRunsBefore(qint64 block, size_t run)
{
    bool released = false;
    // A run still being imaged keeps its slot; its worker frees it in work() once it finds the run
    // unwanted.
    for (const std::unique_ptr<RunSlot>& slot : runs)
        if (slot->block >= 0 && slot->ready && (slot->block < block || (slot->block == block && slot->run < run)))
        {
            slot->block = -1;
            released = true;
        }
    if (released)
        canWork.notify_all();
}

void E2BlockReadAhead::work()
{
    std::unique_ptr<E2BlockImager> imager;
    if (plan)
        imager = std::make_unique<E2BlockImager>(*description, *plan);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        qint64 imaging = -1;
        RunSlot* run = nullptr;
        // The predicate leaves run and imaging set for the code after the wait, and the mutex
        // stays held in between, so no other worker can take the same run. The ring test counts
        // the block handed out: with four slots, nextToRead 5, nextToHand 2 and handing true, 5 -
        // 2 + 1 = 4 slots are taken and no block is read.
        canWork.wait(lock, [&] {
            if (stopping)
                return true;
            run = freeRun();
            imaging = run ? blockToImage() : -1;
            // A block slot is free when the block it held was handed out and released.
            return imaging >= 0 || (!streamEnded && !deviceBusy &&
                                    nextToRead - nextToHand + (handing ? 1 : 0) < qint64(ring.size()) &&
                                    slotOf(nextToRead).imagingNow == 0);
        });
        if (stopping)
            return;
        if (imaging >= 0)
        {
            BlockSlot& slot = slotOf(imaging);
            run->block = imaging;
            run->run = slot.runsTaken++;
            run->ready = false;
            // Keeps the slot from being read into while this worker uses its bytes without the
            // lock.
            ++slot.imagingNow;
            const E2RecordRun records = slot.runs[run->run];
            lock.unlock();
            imager->image(slot.block, records, &run->images);
            lock.lock();
            --slot.imagingNow;
            run->ready = true;
            // A run the caller has passed by meanwhile is not wanted.
            const bool unwanted = imaging < liveBlock() || run->run < slot.wanted;
            if (unwanted)
                run->block = -1;
            // Other workers wait for a free run or for a block slot no run reads.
            if (unwanted || slot.imagingNow == 0)
                canWork.notify_all();
            runReady.notify_all();
            continue;
        }
        // The sequence is claimed and ready cleared before the lock is let go, so nobody takes the
        // slot's older contents for this block.
        const qint64 sequence = nextToRead++;
        BlockSlot& slot = slotOf(sequence);
        slot.sequence = sequence;
        slot.ready = false;
        slot.runs.clear();
        slot.runsTaken = 0;
        slot.wanted = 0;
        deviceBusy = true;
        const qint64 offset = at;
        lock.unlock();
        if (plan)
            forgetPages(slot.block.bytes, slot.block.capacity);
        const E2BlockStatus read = readE2Block(*device, offset, end, &slot.block);
        lock.lock();
        deviceBusy = false;
        // The next offset is known before this block is expanded, so another worker can read on
        // meanwhile.
        if (read == E2BlockStatus::Ok)
            at = nextE2BlockAt(slot.block);
        else
        {
            streamEnded = true;
            lastSequence = sequence;
        }
        canWork.notify_all();
        if (read == E2BlockStatus::Ok && slot.block.expand)
        {
            lock.unlock();
            const E2BlockStatus expanded = expandE2Block(&slot.block);
            // The runs are written without the lock, as others look at them only once ready is
            // set.
            if (plan && expanded == E2BlockStatus::Ok && slot.block.type == E2Layout::recordBlock)
                cutE2RecordRuns(slot.block, runRecords, runBytes, &slot.runs);
            lock.lock();
            // Nothing after a block that does not expand is handed out.
            if (expanded != E2BlockStatus::Ok && (lastSequence < 0 || sequence < lastSequence))
            {
                // Expansions end in any order, so the last block can only move down: if block 7
                // was read as the end and block 5 then fails to expand, 5 becomes the last and 6
                // is never handed out.
                streamEnded = true;
                lastSequence = sequence;
            }
        }
        slot.ready = true;
        blockReady.notify_all();
        canWork.notify_all();
    }
}

const E2Block* E2BlockReadAhead::nextBlock()
{
    std::unique_lock<std::mutex> lock(mutex);
    // The last block is not released, so it can be returned again without a wait.
    if (handing && lastSequence >= 0 && nextToHand - 1 == lastSequence)
        return &slotOf(lastSequence).block;
    if (handing)
    {
        handing = false;
        // The runs of the block released are no longer wanted.
        releaseRunsBefore(nextToHand, 0);
        canWork.notify_all();
    }
    const qint64 sequence = nextToHand;
    BlockSlot& slot = slotOf(sequence);
    // ready alone could belong to the block this slot held one round of the ring earlier.
    blockReady.wait(lock, [&] { return slot.sequence == sequence && slot.ready; });
    ++nextToHand;
    handing = true;
    return &slot.block;
}

const E2BlockImages* E2BlockReadAhead::imagesFrom(qint64 index)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!handing)
        return nullptr;
    const qint64 sequence = nextToHand - 1;
    BlockSlot& slot = slotOf(sequence);
    size_t wanted = 0;
    while (wanted < slot.runs.size() && slot.runs[wanted].first + slot.runs[wanted].count <= index)
        ++wanted;
    // Done before the wait below: if passed runs filled every run slot, no worker could take the
    // wanted one. Within a block, index must not go back to a run already passed, as it is not
    // imaged again.
    releaseRunsBefore(sequence, wanted);
    if (wanted == slot.runs.size() || slot.runs[wanted].first > index)
        return nullptr;
    // The runs before it, passed by, are not imaged.
    slot.wanted = wanted;
    // Runs no worker has taken yet are jumped over, so the next free worker takes the wanted one.
    if (slot.runsTaken < wanted)
    {
        slot.runsTaken = wanted;
        canWork.notify_all();
    }
    RunSlot* found = nullptr;
    runReady.wait(lock, [&] {
        for (const std::unique_ptr<RunSlot>& run : runs)
            if (run->block == sequence && run->run == wanted && run->ready)
                return (found = run.get()) != nullptr;
        return false;
    });
    return &found->images;
}
