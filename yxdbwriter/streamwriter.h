#pragma once

#include "yxdb/metadatawriting.h"
#include "yxdb/yxdbfilelayout.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class QIODevice;

// Writes a classic .yxdb file as records come: header, metadata, the record
// stream cut into LZF blocks (stored where compression does not shrink one),
// then the block index, and last the header with the record count. Memory stays
// the same whatever the number of records: a few blocks are in flight at most.
// With more than one thread, blocks are compressed on workers that touch only
// their own bytes, and written in order on the caller's thread.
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
    // bytes go and how many fit before the block ends; recordWritten(size)
    // takes the size bytes written there (at most the room) as that record.
    // A record that does not fit goes through addRecord() instead, which
    // spreads it over blocks.
    char* recordSpace(int* room)
    {
        startRecord();
        *room = YxdbFileLayout::blockStreamBytes - block->used;
        return block->stream.data() + block->used;
    }
    bool recordWritten(int size)
    {
        ++recordCount;
        recordStarted = false;
        block->used += size;
        if (block->used == YxdbFileLayout::blockStreamBytes)
            cutBlock();
        return failure.isEmpty();
    }

    qint64 records() const { return recordCount; }
    QString errorString() const { return failure; }

    struct Block
    {
        std::vector<char> stream;  // record stream bytes, blockStreamBytes of room
        int used = 0;
        std::vector<char> encoded; // as the file holds it
        int encodedSize = 0;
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
    void cutBlock();
    bool writeBytes(const char* data, qint64 size);
    bool writeEncoded(const Block& block);
    bool writeDone(bool wait);

    QIODevice* out;
    Block* block = nullptr; // the one being filled
    std::unique_ptr<Block> single; // without workers
    qint32 metadataUnits = 0;
    qint64 recordCount = 0;
    qint64 blocksCut = 0;
    qint64 blocksWritten = 0;
    bool recordStarted = false; // the next record's index entry is taken care of
    QVector<qint64> indexedBlocks; // block numbers whose first record starts an index entry
    QVector<qint64> indexOffsets;  // their file offsets, as they are written
    std::unique_ptr<Workers> workers;
    QString failure;
};

// The bytes of one block as a file holds them, into out (room for size + 4
// bytes): the length word, then the LZF payload, or the bytes as they are with
// the stored flag when LZF does not shrink them. Returns the bytes written.
int encodeBlock(const char* data, int size, char* out);
} // namespace YxdbWriter
