#pragma once

#include "yxdb/metadatawriting.h"
#include "yxdb/yxdbfilelayout.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <atomic>
#include <memory>
#include <vector>

class QFileDevice;
class QIODevice;

// Writes a classic .yxdb file as records come: header, metadata, the record
// stream cut into LZF blocks (stored where compression does not shrink one),
// then the block index, and last the header with the record count. Memory stays
// the same whatever the number of records: a few blocks are in flight at most.
// With more than one thread, blocks are compressed on workers that touch only
// their own bytes and the output: the worker that finds the oldest block
// compressed writes the run of compressed blocks from it, in order, one worker
// at a time; the caller's thread writes the output only before and after them.
namespace YxdbWriter
{
class StreamWriter
{
public:
    // out must be open for writing and seekable, at its start.
    StreamWriter(QIODevice* out, const QVector<YxdbFieldDeclaration>& fields, int threads = 1);
    ~StreamWriter(); // ends the workers; what was not finished is left as it is
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // Each returns false after a write error (errorString() says it).
    bool addRecord(const char* data, int size);
    bool finish();

    // A record written in place: recordSpace() gives where the next record's
    // bytes go and how many fit; recordWritten(size) takes the size bytes
    // written there (at most the room) as that record. A record that does not
    // fit goes through addRecord() instead.
    //
    // With workers the place is a buffer of the caller's thread that goes into
    // the blocks in large copies: stores of a few bytes into a block that a
    // worker's core held last would each wait for its cache line. Without, it
    // is the block itself.
    char* recordSpace(int* room)
    {
        startRecord();
        if (!workers)
        {
            *room = YxdbFileLayout::blockStreamBytes - block->used;
            return block->stream.data() + block->used;
        }
        if (staged > stagingFlushAt)
            flushStaged();
        *room = stagingBytes - staged;
        return staging.data() + staged;
    }
    bool recordWritten(int size)
    {
        ++recordCount;
        recordStarted = false;
        if (workers)
            staged += size;
        else if ((block->used += size) == YxdbFileLayout::blockStreamBytes)
            cutBlock();
        return !failed.load(std::memory_order_acquire);
    }

    qint64 records() const { return recordCount; }
    // After a call returned false.
    QString errorString() const { return failure; }

    struct Block
    {
        std::vector<char> stream;  // record stream bytes, blockStreamBytes of room
        int used = 0;
        std::vector<char> encoded; // as the file holds it
        int encodedSize = 0;
        int indexEntries = 0; // the index entries whose first record starts in this block
        bool done = false;
    };

private:
    class Workers;
    void startRecord()
    {
        // Every recordsPerIndexEntry records start a block, and an index entry.
        if (!recordStarted && recordCount % YxdbFileLayout::recordsPerIndexEntry == 0)
            indexRecord();
        recordStarted = true;
    }
    void indexRecord();
    void flushStaged();
    void appendBytes(const char* data, int size);
    void cutBlock();
    bool writeBytes(const char* data, qint64 size);
    bool writeEncoded(const Block& block);
    bool startWriteBack();
    bool writeFailed(); // takes out's error as the failure; returns false

    QIODevice* out;
    QFileDevice* fileOut = nullptr; // out, when it is a file whose writing to the disk can be started early
    qint64 writtenBack = 0;         // the bytes of out whose writing to the disk was started
    static constexpr qint64 writeBackBytes = 8 << 20;
    Block* block = nullptr; // the one being filled
    std::unique_ptr<Block> single; // without workers
    qint32 metadataUnits = 0;
    qint64 recordCount = 0;
    bool recordStarted = false; // the next record's index entry is taken care of
    static constexpr int stagingBytes = 0x10000;
    static constexpr int stagingFlushAt = stagingBytes - 0x2000; // a record that fits the rest goes in place
    std::vector<char> staging = std::vector<char>(stagingBytes);
    int staged = 0; // bytes of records in staging, not yet in the block
    qint64 indexEntries = 0;
    // The writing side: with workers, the worker that writes, else the caller.
    QVector<qint64> indexOffsets; // the entries' file offsets, as their blocks are written
    QString failure;
    std::atomic<bool> failed{false}; // set once failure is
    std::unique_ptr<Workers> workers;
};

// The bytes of one block as a file holds them, into out (room for size + 4
// bytes): the length word, then the LZF payload, or the bytes as they are with
// the stored flag when LZF does not shrink them. Returns the bytes written.
int encodeBlock(const char* data, int size, char* out);
} // namespace YxdbWriter
