#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

// The block stream of a .yxdb file: after the metadata, blocks of a 32-bit length
// word and a payload, each the next bytes of the record stream, stored as they are
// or LZF-compressed, every one expanded on its own. A block source hands them
// out in file order; the record framer cuts records from them.

// How reading or expanding a block ended.
enum class BlockStatus
{
    Ok,
    TruncatedLength,     // the file ends inside a length word
    TruncatedStored,     // ... inside a stored block
    TruncatedCompressed, // ... inside a compressed block
    TruncatedPlain,      // ... inside a block of an uncompressed file
    Corrupt,             // lzfDecompress found the compressed data corrupt
    BlockTooLarge,       // a payload of 2 GiB or more (size: the length)
    StoredTooLarge,      // stored bytes that no 32-bit buffer can hold (size: the bytes)
    ExpansionTooLarge,   // no room could be obtained for the expansion
    NoMemory,            // the payload's buffer could not be allocated (size: the bytes)
};

// One block's buffers, reused from block to block; each grows in steps and is
// released by the destructor. bytes[0, length) are the block's record-stream bytes.
struct StreamBlock
{
    StreamBlock() = default;
    StreamBlock(const StreamBlock&) = delete;
    StreamBlock& operator=(const StreamBlock&) = delete;
    ~StreamBlock();

    char* bytes = nullptr;
    qint64 capacity = 0;
    qint64 length = 0;
    char* payload = nullptr; // compressed bytes as read
    qint64 payloadCapacity = 0;
    quint32 payloadLength = 0;
    bool expand = false;     // payload still to be expanded into bytes
    BlockStatus status = BlockStatus::Ok;
    qint64 size = 0;         // the size a failure is about
    qint64 number = 0;       // the block's place in the file, the first being 1
    qint64 offset = 0;       // the file offset of its length word
};

// Where the next block of a file lies: its number and its length word's offset.
struct BlockPlace
{
    qint64 number = 1;
    qint64 offset = 0;
};

// The place of the first block: at offset at, or where the device stands when
// at is -1 (a sequential device stands at 0).
BlockPlace firstBlockPlace(const QIODevice& device, qint64 at);

// Makes a block buffer (one of StreamBlock's, with its capacity) hold at least
// needed bytes: a smaller one is replaced, its old contents dropped, by one of
// allocated bytes (at least needed), zeroed when asked. False when that fails,
// the buffer then gone.
bool replaceBlockBuffer(char** buffer, qint64* capacity, qint64 needed, qint64 allocated, bool zeroed = false);

// Reads the next block's length word and payload from device (sequential reads
// only), the block at next, which then moves past it. A stored or plain payload is read straight into block->bytes; a compressed
// one into block->payload with block->expand set, for expandBlock. A payload longer
// than what remains of a sized device is reported truncated before any memory is
// sought. Returns block->status.
BlockStatus readBlock(QIODevice& device, bool compressed, StreamBlock* block, BlockPlace* next);

// Expands a compressed payload that readBlock left, growing block->bytes until the
// expansion fits. Touches nothing but the block and the scratch. Returns block->status.
// With scratch (scratchSize bytes of the calling thread's own), for a block whose
// bytes another core reads: an expansion that fits is made there, where its
// stores and back references stay in this core's cache, and streamed into the
// block (streamedcopy.h), so that scratch then holds the block's bytes too: after an
// expansion that succeeds in at most scratchSize bytes. One that does not fit is
// made as without scratch. With leftInScratch, an expansion that fits in scratch
// is not streamed: block->bytes only has room for it (block->length bytes), and
// *leftInScratch tells the caller to copy the bytes the block's reader needs
// (false otherwise).
BlockStatus expandBlock(StreamBlock* block, char* scratch = nullptr, qint64 scratchSize = 0,
                        bool* leftInScratch = nullptr);

// The message of a failed block, as the run reports it; path is the file name
// shown, kept the bytes of the current record before the block.
QString blockFailureMessage(const StreamBlock& block, const QString& path, qint64 kept);

// Hands out the blocks of one file in order.
class BlockSource
{
public:
    virtual ~BlockSource();
    // The next block, read and expanded, or failed (status not Ok). The block
    // stays valid until the next call; after a failure no further block is read.
    virtual const StreamBlock* nextBlock() = 0;
};

// Reads and expands every block on the calling thread.
class DirectBlockSource : public BlockSource
{
public:
    // firstBlockAt: the first block's file offset (-1: where device stands).
    DirectBlockSource(QIODevice* device, bool compressed, qint64 firstBlockAt = -1);
    const StreamBlock* nextBlock() override;

protected:
    QIODevice* device;
    bool compressed;
    StreamBlock block;
    BlockPlace next;
};
