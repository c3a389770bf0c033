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

QByteArray encodeBlock(const char* data, int size)
{
    QByteArray out(YxdbFormat::lengthWordSize + size, Qt::Uninitialized);
    // Room for one byte less than the input: what does not shrink is stored.
    const unsigned packed =
        size > 1 ? lzf_compress(data, unsigned(size), out.data() + YxdbFormat::lengthWordSize, unsigned(size - 1)) : 0;
    if (packed == 0)
    {
        putLE<quint32>(out.data(), quint32(size) | YxdbFormat::storedFlag);
        std::memcpy(out.data() + YxdbFormat::lengthWordSize, data, size_t(size));
        return out;
    }
    putLE<quint32>(out.data(), quint32(packed));
    out.resize(YxdbFormat::lengthWordSize + int(packed));
    return out;
}

// Blocks in the order they were cut; each compressed by whichever worker takes
// it first. The caller's thread only hands blocks in and takes them out in order.
class StreamWriter::Workers
{
public:
    explicit Workers(int count) : limit(size_t(2 * count))
    {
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

    bool full()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return order.size() >= limit;
    }
    void submit(QByteArray raw)
    {
        auto job = std::make_shared<Job>();
        job->raw = std::move(raw);
        {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(job);
            waiting.push_back(job);
        }
        wake.notify_one();
    }
    // The oldest block once compressed; false when none is in flight, or
    // (without wait) when the oldest is not done yet.
    bool takeOldest(bool wait, QByteArray* encoded)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (order.empty())
            return false;
        if (!wait && !order.front()->done)
            return false;
        done.wait(lock, [this] { return order.front()->done; });
        *encoded = std::move(order.front()->encoded);
        order.pop_front();
        return true;
    }

private:
    struct Job
    {
        QByteArray raw;
        QByteArray encoded;
        bool done = false;
    };
    void work()
    {
        for (;;)
        {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !waiting.empty(); });
                if (stopping)
                    return;
                job = waiting.front();
                waiting.pop_front();
            }
            QByteArray encoded = encodeBlock(job->raw.constData(), job->raw.size());
            {
                std::lock_guard<std::mutex> lock(mutex);
                job->encoded = std::move(encoded);
                job->raw = QByteArray();
                job->done = true;
            }
            done.notify_all();
        }
    }

    const size_t limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<std::shared_ptr<Job>> order;
    std::deque<std::shared_ptr<Job>> waiting;
    std::vector<std::thread> threads;
    bool stopping = false;
};

StreamWriter::StreamWriter(QIODevice* out, const QVector<YxdbFieldDeclaration>& fields, int threads) : out(out)
{
    QString metadata = yxdbMetadataText(fields);
    metadata.append(QChar(0));
    QByteArray header(YxdbFormat::headerSize, '\0');
    metadataUnits = qint32(metadata.size());
    putLE<qint32>(header.data() + YxdbFormat::metadataUnitsAt, metadataUnits);
    QByteArray text(2 * metadata.size(), Qt::Uninitialized);
    for (int i = 0; i < metadata.size(); ++i)
        putLE<quint16>(text.data() + 2 * i, metadata.at(i).unicode());
    // The header is written again at the end, with the count and the index.
    if (writeBytes(header.constData(), header.size()))
        writeBytes(text.constData(), text.size());
    block.reserve(YxdbFileLayout::blockStreamBytes);
    if (threads > 1)
        workers = std::make_unique<Workers>(threads);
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

bool StreamWriter::writeDone(bool wait)
{
    QByteArray encoded;
    while (workers && workers->takeOldest(wait, &encoded))
    {
        if (!indexedBlocks.isEmpty() && indexOffsets.size() < indexedBlocks.size() &&
            indexedBlocks.at(indexOffsets.size()) == blocksWritten)
            indexOffsets.append(out->pos());
        ++blocksWritten;
        if (!writeBytes(encoded.constData(), encoded.size()))
            return false;
    }
    return failure.isEmpty();
}

void StreamWriter::cutBlock()
{
    if (block.isEmpty())
        return;
    ++blocksCut;
    if (!workers)
    {
        if (indexOffsets.size() < indexedBlocks.size() && indexedBlocks.at(indexOffsets.size()) == blocksWritten)
            indexOffsets.append(out->pos());
        ++blocksWritten;
        const QByteArray encoded = encodeBlock(block.constData(), block.size());
        writeBytes(encoded.constData(), encoded.size());
        block.resize(0);
        return;
    }
    // A bounded number of blocks in flight keeps memory flat.
    if (workers->full())
        writeDone(true);
    workers->submit(block);
    block = QByteArray();
    block.reserve(YxdbFileLayout::blockStreamBytes);
    writeDone(false);
}

bool StreamWriter::addRecord(const char* data, int size)
{
    if (recordCount % YxdbFileLayout::recordsPerIndexEntry == 0)
    {
        cutBlock();
        indexedBlocks.append(blocksCut);
    }
    ++recordCount;
    while (size > 0 && failure.isEmpty())
    {
        const int room = YxdbFileLayout::blockStreamBytes - block.size();
        const int part = qMin(room, size);
        block.append(data, part);
        data += part;
        size -= part;
        if (block.size() == YxdbFileLayout::blockStreamBytes)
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
