#include "streamwriter.h"

#include "yxdb/yxdbfilelayout.h"
#include "yxdb/yxdbformat.h"

#include <QDateTime>
#include <QIODevice>
#include <QtEndian>
#include <condition_variable>
#include <cstring>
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
// those handed in, whichever takes one first, and the caller takes them out in
// the order they came. Nothing is allocated once the blocks exist.
class StreamWriter::Workers
{
public:
    explicit Workers(int count)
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

    // A block to fill; null when every block is in flight.
    Block* spareBlock()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (spare.empty())
            return nullptr;
        Block* block = spare.back();
        spare.pop_back();
        block->used = 0;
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
    // The oldest block once compressed; null when none is in flight, or
    // (without wait) when the oldest is not done yet.
    Block* oldest(bool wait)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (order.empty() || (!wait && !order.front()->done))
            return nullptr;
        done.wait(lock, [this] { return order.front()->done; });
        Block* block = order.front();
        order.pop_front();
        return block;
    }
    void giveBack(Block* block)
    {
        std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(block);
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
            {
                std::lock_guard<std::mutex> lock(mutex);
                block->encodedSize = size;
                block->done = true;
            }
            done.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<Block*> spare;
    std::deque<Block*> order;
    std::deque<Block*> waiting;
    std::vector<std::thread> threads;
    bool stopping = false;
};

StreamWriter::StreamWriter(QIODevice* out, const QVector<YxdbFieldDeclaration>& fields, int threads) : out(out)
{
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
        workers = std::make_unique<Workers>(threads);
        block = workers->spareBlock();
    }
    else
    {
        single = newBlock();
        block = single.get();
    }
}

StreamWriter::~StreamWriter() = default;

bool StreamWriter::writeBytes(const char* data, qint64 size)
{
    if (!failure.isEmpty())
        return false;
    if (out->write(data, size) != size)
    {
        failure = out->errorString();
        if (failure.isEmpty())
            failure = QStringLiteral("write error");
        return false;
    }
    return true;
}

bool StreamWriter::writeEncoded(const Block& written)
{
    if (indexOffsets.size() < indexedBlocks.size() && indexedBlocks.at(indexOffsets.size()) == blocksWritten)
        indexOffsets.append(out->pos());
    ++blocksWritten;
    return writeBytes(written.encoded.data(), written.encodedSize);
}

bool StreamWriter::writeDone(bool wait)
{
    while (workers)
    {
        Block* written = workers->oldest(wait);
        if (!written)
            break;
        const bool ok = writeEncoded(*written);
        workers->giveBack(written);
        if (!ok)
            return false;
    }
    return failure.isEmpty();
}

void StreamWriter::cutBlock()
{
    if (block->used == 0)
        return;
    ++blocksCut;
    if (!workers)
    {
        block->encodedSize = encodeBlock(block->stream.data(), block->used, block->encoded.data());
        writeEncoded(*block);
        block->used = 0;
        return;
    }
    workers->submit(block);
    writeDone(false);
    // A bounded number of blocks in flight keeps memory flat.
    while (!(block = workers->spareBlock()))
        writeDone(true);
}

void StreamWriter::indexRecord()
{
    cutBlock();
    indexedBlocks.append(blocksCut);
}

bool StreamWriter::addRecord(const char* data, int size)
{
    startRecord();
    ++recordCount;
    recordStarted = false;
    while (size > 0 && failure.isEmpty())
    {
        const int part = qMin(YxdbFileLayout::blockStreamBytes - block->used, size);
        std::memcpy(block->stream.data() + block->used, data, size_t(part));
        block->used += part;
        data += part;
        size -= part;
        if (block->used == YxdbFileLayout::blockStreamBytes)
            cutBlock();
    }
    return failure.isEmpty();
}

bool StreamWriter::finish()
{
    cutBlock();
    writeDone(true);
    if (!failure.isEmpty())
        return false;
    // An entry whose records all ended in the block before it points where the
    // next block would have begun: the index itself.
    const qint64 indexAt = out->pos();
    while (indexOffsets.size() < indexedBlocks.size())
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
