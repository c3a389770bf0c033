#include "blockreadahead.h"

#include "streamedcopy.h"
#include "yxdbformat.h"

#include <algorithm>
#include <cstdlib>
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
// Blocks in flight at least: some milliseconds of the run thread's work.
const int minimumRing = 9;
const int maxWorkers = 63;
} // namespace

int BlockReadAhead::workersFor(int threads)
{
    if (threads <= 0)
        return std::min(usableCores() - 1, maxAutomaticWorkers);
    return std::min(threads - 1, maxWorkers);
}

BlockReadAhead::BlockReadAhead(QIODevice* device, bool compressed, int workerCount, ImagePlan imagePlan,
                               qint64 firstBlockAt)
    : device(device), compressed(compressed), next(firstBlockPlace(*device, firstBlockAt)), plan(std::move(imagePlan)),
      imaging((!plan.fields.empty() || !plan.texts.empty()) && (plan.recordSize > 0 || plan.variable) &&
              plan.imageSize > 0),
      copiesAroundImages(imaging && !plan.variable && plan.wholeRecords),
      starts(plan.recordSize)
{
    workerCount = std::max(1, workerCount);
    // Enough for every worker to hold a block while the run thread reads one and
    // one more waits, ready; and, with few workers, blocks enough ahead that the
    // run thread rides over a worker that lost its core for a while instead of
    // sleeping: once woken it too waits for a core, where every one is busy.
    const int ringSize = std::max(2 * workerCount + 1, minimumRing);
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

const BlockImages& BlockReadAhead::imagesOfLastBlock() const
{
    // Only the run thread asks, between its calls of nextBlock: the slot it holds
    // is its own (past a failed block it holds none).
    if (!handing)
        return noImages;
    return ring[size_t((nextToHand - 1) % qint64(ring.size()))]->images;
}

const StreamBlock* BlockReadAhead::nextBlock()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (handing)
    {
        // The block handed out last is done with: its slot may be read into again.
        Slot& done = *ring[size_t((nextToHand - 1) % qint64(ring.size()))];
        done.ready = false;
        done.expanded = false;
        done.first = -1;
        done.sequence = -1;
        done.claimed = false;
        handing = false;
        // Workers that are ahead are woken once there is a slot free for each,
        // not at every block: a wake is a system call on the run thread, which
        // the host's own work waits on. A worker woken while the device is busy
        // waits again and is woken when the device comes free.
        if (qint64(ring.size()) - (nextToRead - nextToHand) >= qint64(workers.size()))
            canRead.notify_all();
    }
    if (streamEnded && nextToHand > endSequence)
        return &ending;
    Slot& slot = *ring[size_t(nextToHand % qint64(ring.size()))];
    if (!slot.ready || slot.sequence != nextToHand)
    {
        // Whatever slots are free are used before the run thread waits.
        canRead.notify_all();
        blockReady.wait(lock, [&] { return slot.ready && slot.sequence == nextToHand; });
    }
    ++nextToHand;
    handing = true;
    return &slot.block;
}

void BlockReadAhead::work()
{
    // Each worker images runs of records in a buffer of its own, zeroed once.
    std::unique_ptr<char, decltype(&std::free)> staging(
        imaging ? static_cast<char*>(std::calloc(imageStagingBytes(plan), 1)) : nullptr, &std::free);
    // Blocks are expanded in a room of the worker's own and streamed to the block
    // (expandBlock), for the run thread; a worker images the records of the block
    // it expanded from that room, while they are still in its cache. Not with a
    // variable part: placing such a block follows its records through the
    // block's own bytes, under the lock, so they are expanded there at once.
    const qint64 scratchSize = compressed && !(imaging && plan.variable) ? YxdbFormat::initialRecordCapacity : 0;
    std::unique_ptr<char, decltype(&std::free)> scratch(
        scratchSize ? static_cast<char*>(std::malloc(size_t(scratchSize))) : nullptr, &std::free);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        // A block's slot is free once the block ring.size() before it was handed back.
        canRead.wait(lock, [&] {
            return stopping || imagingWaits() ||
                   (!streamEnded && !deviceBusy && nextToRead < nextToHand + qint64(ring.size()) - (handing ? 1 : 0));
        });
        if (stopping)
            return;
        if (imagingWaits())
        {
            image(slotOf(nextToImage++), staging.get(), nullptr, lock);
            continue;
        }
        const qint64 sequence = nextToRead++;
        Slot& slot = slotOf(sequence);
        deviceBusy = true;
        lock.unlock();

        slot.images.imageCount = 0;
        const BlockStatus read = readBlock(*device, compressed, &slot.block, &next);

        lock.lock();
        deviceBusy = false;
        if (read != BlockStatus::Ok)
        {
            streamEnded = true;
            endSequence = sequence;
            ending.status = read;
            ending.size = slot.block.size;
            ending.number = slot.block.number;
            ending.offset = slot.block.offset;
        }
        canRead.notify_one();
        bool bytesHere = false;
        bool leftInScratch = false;
        if (read == BlockStatus::Ok && slot.block.expand)
        {
            lock.unlock();
            bytesHere = expandBlock(&slot.block, scratch.get(), scratchSize,
                                    copiesAroundImages ? &leftInScratch : nullptr) == BlockStatus::Ok &&
                        slot.block.length <= scratchSize;
            lock.lock();
        }
        slot.sequence = sequence;
        if (!imaging)
        {
            slot.ready = true;
            blockReady.notify_one();
            continue;
        }
        slot.expanded = true;
        slot.claimed = bytesHere;
        // This worker images the first waiting block, or its own, once placed;
        // others are woken for the rest.
        if (place() > 1)
            canRead.notify_all();
        if (!bytesHere)
            continue;
        // Where the blocks before it are still expanding, the wait is short: they
        // were read first.
        canRead.wait(lock, [&] { return stopping || placed > sequence; });
        if (stopping)
            return;
        image(slot, staging.get(), scratch.get(), lock, leftInScratch);
    }
}

void BlockReadAhead::image(Slot& slot, char* staging, const char* bytes, std::unique_lock<std::mutex>& lock,
                           bool bytesLeftThere)
{
    lock.unlock();
    imageBlock(plan, slot.first, slot.block, &slot.images, staging, bytes);
    if (bytesLeftThere)
        copyAroundImages(slot.block, slot.images, bytes);
    lock.lock();
    slot.ready = true;
    blockReady.notify_one();
}

void BlockReadAhead::copyAroundImages(StreamBlock& block, const BlockImages& images, const char* bytes) const
{
    if (block.status != BlockStatus::Ok)
        return;
    const qint64 length = block.length;
    qint64 headEnd = length, tailFrom = length;
    if (images.imageCount > 0)
    {
        headEnd = images.imagesFrom;
        // From a 16-byte boundary, so that the tail is streamed too.
        tailFrom = (images.imagesFrom + images.imageCount * plan.recordSize) & ~qint64(15);
    }
    streamBytes(block.bytes, bytes, size_t(headEnd));
    if (tailFrom < length)
        streamBytes(block.bytes + tailFrom, bytes + tailFrom, size_t(length - tailFrom));
}

bool BlockReadAhead::imagingWaits()
{
    while (nextToImage < placed && slotOf(nextToImage).claimed)
        ++nextToImage;
    return nextToImage < placed;
}

qint64 BlockReadAhead::place()
{
    const qint64 before = placed;
    for (;;)
    {
        Slot& slot = slotOf(placed);
        if (slot.sequence != placed || !slot.expanded)
            break;
        const bool ok = slot.block.status == BlockStatus::Ok;
        if (plan.variable)
            slot.first = ok ? starts.follow(slot.block.bytes, slot.block.length) : starts.follow(nullptr, -1);
        else
        {
            const qint64 size = plan.recordSize;
            slot.first = placedEnd >= 0 ? (size - placedEnd % size) % size : -1;
            placedEnd = placedEnd >= 0 && ok ? placedEnd + slot.block.length : -1;
        }
        ++placed;
    }
    return placed - before;
}

