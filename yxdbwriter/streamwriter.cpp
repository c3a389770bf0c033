#include "streamwriter.h"

#include "yxdb/yxdbfilelayout.h"
#include "yxdb/yxdbformat.h"

#include <QDateTime>
#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>
#include <condition_variable>
#include <cstring>
#ifdef __linux__
#include <fcntl.h>
#endif
#include <deque>
#include <lzf.h>
#include <mutex>
#include <thread>
#include <vector>

namespace YxdbWriter
{
namespace
{
template <typename T> void putLE(char* at, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(at, &value, sizeof value);
}
} // namespace

int encodeBlock(const char* data, int size, char* out)
{
    // Room for one byte less than the input: what does not shrink is stored.
    const unsigned packed =
        size > 1 ? lzf_compress(data, unsigned(size), out + YxdbFormat::lengthWordSize, unsigned(size - 1)) : 0;
    if (packed == 0)
    {
        putLE<quint32>(out, quint32(size) | YxdbFormat::storedFlag);
        std::memcpy(out + YxdbFormat::lengthWordSize, data, size_t(size));
        return YxdbFormat::lengthWordSize + size;
    }
    putLE<quint32>(out, quint32(packed));
    return YxdbFormat::lengthWordSize + int(packed);
}

namespace
{
std::unique_ptr<StreamWriter::Block> newBlock()
{
    auto block = std::make_unique<StreamWriter::Block>();
    block->stream.resize(YxdbFileLayout::blockStreamBytes);
    block->encoded.resize(YxdbFileLayout::blockStreamBytes + YxdbFormat::lengthWordSize);
    return block;
}
} // namespace

// A fixed set of blocks, reused: the caller's thread fills one, workers compress
// those handed in, whichever takes one first, and write them in the order they
// came. Nothing is allocated once the blocks exist.
class StreamWriter::Workers
{
public:
    Workers(int count, StreamWriter* owner) : owner(owner)
    {
        for (int i = 0; i < 2 * count + 1; ++i)
        {
            blocks.push_back(newBlock());
            spare.push_back(blocks.back().get());
        }
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] { work(); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    // A block to fill, once one is free: a bounded number in flight keeps memory flat.
    Block* spareBlock()
    {
        std::unique_lock<std::mutex> lock(mutex);
        freed.wait(lock, [this] { return !spare.empty(); });
        Block* block = spare.back();
        spare.pop_back();
        block->used = 0;
        block->indexEntries = 0;
        block->done = false;
        return block;
    }
    void submit(Block* block)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(block);
            waiting.push_back(block);
        }
        wake.notify_one();
    }
    // Until every block handed in is written.
    void drain()
    {
        std::unique_lock<std::mutex> lock(mutex);
        freed.wait(lock, [this] { return order.empty() && !writing; });
    }

private:
    void work()
    {
        for (;;)
        {
            Block* block;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !waiting.empty(); });
                if (stopping)
                    return;
                block = waiting.front();
                waiting.pop_front();
            }
            // The block is this worker's alone until it is marked done.
            const int size = encodeBlock(block->stream.data(), block->used, block->encoded.data());
            std::unique_lock<std::mutex> lock(mutex);
            block->encodedSize = size;
            block->done = true;
            if (writing)
                continue; // the worker that writes takes this one too, in its turn
            writing = true;
            while (!order.empty() && order.front()->done)
            {
                Block* next = order.front();
                order.pop_front();
                lock.unlock();
                owner->writeEncoded(*next);
                lock.lock();
                spare.push_back(next);
                freed.notify_all();
            }
            writing = false;
            freed.notify_all();
        }
    }

    StreamWriter* owner;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable freed;
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<Block*> spare;
    std::deque<Block*> order;
    std::deque<Block*> waiting;
    std::vector<std::thread> threads;
    bool writing = false; // a worker writes the blocks at the front of order
    bool stopping = false;
};

StreamWriter::StreamWriter(QIODevice* out, const QVector<YxdbFieldDeclaration>& fields, int threads) : out(out)
{
    fileOut = qobject_cast<QFileDevice*>(out);
    if (fileOut && fileOut->handle() < 0)
        fileOut = nullptr;
    QString metadata = yxdbMetadataText(fields);
    metadata.append(QChar(0));
    char header[YxdbFormat::headerSize] = {};
    metadataUnits = qint32(metadata.size());
    putLE<qint32>(header + YxdbFormat::metadataUnitsAt, metadataUnits);
    QByteArray text(2 * metadata.size(), Qt::Uninitialized);
    for (int i = 0; i < metadata.size(); ++i)
        putLE<quint16>(text.data() + 2 * i, metadata.at(i).unicode());
    // The header is written again at the end, with the count and the index.
    if (writeBytes(header, YxdbFormat::headerSize))
        writeBytes(text.constData(), text.size());
    if (threads > 1)
    {
        workers = std::make_unique<Workers>(threads, this);
        block = workers->spareBlock();
    }
    else
    {
        single = newBlock();
        block = single.get();
    }
}

StreamWriter::~StreamWriter()
{
    // The workers write through the members: they end first.
    workers.reset();
}

bool StreamWriter::writeBytes(const char* data, qint64 size)
{
    if (!failure.isEmpty())
        return false;
    if (out->write(data, size) != size)
        return writeFailed();
    return true;
}

bool StreamWriter::writeFailed()
{
    failure = out->errorString();
    if (failure.isEmpty())
        failure = QStringLiteral("write error");
    failed.store(true, std::memory_order_release);
    return false;
}

bool StreamWriter::writeEncoded(const Block& written)
{
    for (int i = 0; i < written.indexEntries; ++i)
        indexOffsets.append(out->pos());
    return writeBytes(written.encoded.data(), written.encodedSize) && startWriteBack();
}

// The file's flush to the disk at its replace would otherwise write it all
// then, serially: the bytes written so far start towards the disk every few
// megabytes instead, while the blocks after them are made. An error here is
// left to that flush, which reports it.
bool StreamWriter::startWriteBack()
{
#ifdef __linux__
    if (!fileOut)
        return true;
    const qint64 end = out->pos();
    if (end - writtenBack < writeBackBytes)
        return true;
    if (!fileOut->flush())
        return writeFailed();
    if (::sync_file_range(fileOut->handle(), writtenBack, end - writtenBack, SYNC_FILE_RANGE_WRITE) != 0)
        fileOut = nullptr;
    writtenBack = end;
#endif
    return true;
}

void StreamWriter::cutBlock()
{
    if (block->used == 0)
        return;
    if (!workers)
    {
        block->encodedSize = encodeBlock(block->stream.data(), block->used, block->encoded.data());
        writeEncoded(*block);
        block->used = 0;
        block->indexEntries = 0;
        return;
    }
    workers->submit(block);
    block = workers->spareBlock();
}

void StreamWriter::indexRecord()
{
    flushStaged();
    cutBlock();
    ++indexEntries;
    ++block->indexEntries;
}

void StreamWriter::flushStaged()
{
    const int size = staged;
    staged = 0;
    appendBytes(staging.data(), size);
}

void StreamWriter::appendBytes(const char* data, int size)
{
    while (size > 0 && !failed.load(std::memory_order_acquire))
    {
        const int part = qMin(YxdbFileLayout::blockStreamBytes - block->used, size);
        std::memcpy(block->stream.data() + block->used, data, size_t(part));
        block->used += part;
        data += part;
        size -= part;
        if (block->used == YxdbFileLayout::blockStreamBytes)
            cutBlock();
    }
}

bool StreamWriter::addRecord(const char* data, int size)
{
    startRecord();
    flushStaged();
    ++recordCount;
    recordStarted = false;
    appendBytes(data, size);
    return !failed.load(std::memory_order_acquire);
}

bool StreamWriter::finish()
{
    flushStaged();
    cutBlock();
    if (workers)
        workers->drain();
    if (!failure.isEmpty())
        return false;
    // An entry whose records all ended in the block before it points where the
    // next block would have begun: the index itself.
    const qint64 indexAt = out->pos();
    while (indexOffsets.size() < indexEntries)
        indexOffsets.append(indexAt);
    QByteArray index(YxdbFileLayout::indexCountSize + YxdbFileLayout::indexEntrySize * indexOffsets.size(), '\0');
    putLE<qint32>(index.data(), qint32(indexOffsets.size()));
    for (int i = 0; i < indexOffsets.size(); ++i)
        putLE<qint64>(index.data() + YxdbFileLayout::indexCountSize + YxdbFileLayout::indexEntrySize * i,
                      indexOffsets.at(i));
    if (!writeBytes(index.constData(), index.size()))
        return false;

    char header[YxdbFormat::headerSize] = {};
    std::memcpy(header + YxdbFileLayout::descriptionAt, YxdbFileLayout::description,
                sizeof YxdbFileLayout::description - 1);
    putLE<quint32>(header + YxdbFileLayout::fileIdAt, YxdbFileLayout::classicFileId);
    putLE<quint32>(header + YxdbFileLayout::creationTimeAt, quint32(QDateTime::currentSecsSinceEpoch()));
    const qint64 end = out->pos();
    putLE<qint32>(header + YxdbFormat::metadataUnitsAt, metadataUnits);
    putLE<qint64>(header + YxdbFileLayout::blockIndexAt, indexAt);
    putLE<qint64>(header + YxdbFormat::recordCountAt, recordCount);
    putLE<quint32>(header + YxdbFormat::compressionAt, YxdbFileLayout::compressionVersion);
    if (!out->seek(0) || !writeBytes(header, YxdbFormat::headerSize) || !out->seek(end))
    {
        if (failure.isEmpty())
            failure = QStringLiteral("cannot seek in the output");
        return false;
    }
    return true;
}
} // namespace YxdbWriter
