#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;
struct E2BlockImages;

// The blocks of an e2 file (e2layout.h), between the metadata and the index:
// framed one by one in file order, every length checked against the bytes left
// before the index before anything is read, record and blob blocks expanded
// through libsnappy with the decoded length checked before a buffer is taken,
// spatial blocks (types 3 and 4) framed and passed by.
//
// The shape is the classic block source's (blocksource.h): readE2Block touches
// only the device and the block, expandE2Block only the block, so read-ahead
// workers can read one block at a time and expand several side by side.

enum class E2BlockStatus
{
    Ok,
    End,            // the index is reached: no more blocks
    UnknownType,    // found: the type byte
    UnknownCodec,   // found: the codec byte
    PastIndex,      // the block's framing runs past the index (size: its end)
    Unreadable,     // the device gave fewer bytes than are there
    TooLarge,       // a decoded length beyond what the block can make (size: that length)
    NoMemory,       // no buffer could be taken (size: its bytes)
    Corrupt,        // libsnappy refused the stream
    LengthMismatch, // the decoded length differs from the block's own fields (size: the decoded length)
};

// One block, its buffers reused from block to block and released by the destructor.
struct E2Block
{
    E2Block() = default;
    E2Block(const E2Block&) = delete;
    E2Block& operator=(const E2Block&) = delete;
    ~E2Block();

    quint8 type = 0;
    qint64 offset = 0;       // of the type byte
    quint32 storedLength = 0; // L: the codec byte and the Snappy stream
    quint32 decodedLength = 0; // the blob and spatial blocks' own field
    char* payload = nullptr;  // the Snappy stream as read (L - 1 bytes)
    qint64 payloadCapacity = 0;
    qint64 payloadLength = 0; // the stream's bytes read
    qint64 streamLength = 0;  // ... of its L - 1
    bool expand = false;      // payload still to be expanded into bytes
    // A record block expanded in part: bytes holds the first length of its
    // decoded bytes, and expand stays set for expandE2Block to expand it whole.
    bool partial = false;
    // Of a partial block: where its first passRecords records end, and whether
    // any of them is marked as referring to a blob block (0: none counted).
    qint64 passRecords = 0;
    qint64 passEnd = 0;
    bool passRefers = false;
    char* bytes = nullptr;    // the decoded bytes [0, length)
    qint64 capacity = 0;
    qint64 length = 0;
    E2BlockStatus status = E2BlockStatus::Ok;
    quint8 found = 0;         // the byte a failure is about
    qint64 foundAt = 0;       // ... its file offset
    qint64 size = 0;          // the size a failure is about
};

// Reads the block at the device's position, which is offset, from the type byte
// up to the next block (sequential reads; end is the index's offset). A record or
// blob block's Snappy stream goes into block->payload with block->expand set; a
// spatial block is passed by. Returns block->status, End at the index. With
// most, a record block's stream is read only up to most bytes, the device left
// after them for expandE2RecordsPrefix.
E2BlockStatus readE2Block(QIODevice& device, qint64 offset, qint64 end, E2Block* block, qint64 most = -1);

// The offset of the block after block (read Ok).
qint64 nextE2BlockAt(const E2Block& block);

// Expands what readE2Block left, checking the stream's decoded length against the
// block (at most 32 times its stored bytes, a blob block's own length, a record
// block's prefix and length word) before and after. Returns block->status.
E2BlockStatus expandE2Block(E2Block* block);

// Expands, of a record block that readE2Block left, a prefix that holds at least
// its first records records whole: a part of its Snappy stream, grown until they
// are, the block then partial. More of the stream than was read is read from
// device, where readE2Block left it. With the checks of expandE2Block; one whose
// part reaches the stream's end, and any other block, is expanded whole. Of a
// partial block, the first passed records (at most records) are counted as
// passRecords. Returns block->status.
E2BlockStatus expandE2RecordsPrefix(E2Block* block, qint64 records, QIODevice& device, qint64 passed = 0);

// The message of a failed block; path is the file name shown, record the number
// of the record that would come next.
QString e2BlockFailureMessage(const E2Block& block, const QString& path, qint64 record);

// Hands out the blocks of one file in order.
class E2BlockSource
{
public:
    virtual ~E2BlockSource();
    // The next block, read and expanded, failed or End. It stays valid until the
    // next call; after a failure or End no further block is read.
    virtual const E2Block* nextBlock() = 0;
    // The block nextBlock() handed out last, expanded whole where it was
    // expanded in part (E2Block::partial); valid as it was.
    virtual const E2Block* wholeBlock(const E2Block* block);
    // The images of the records of the block handed out last (a record block)
    // whose run holds its index-th record (0 the first), made ahead where the
    // source images (e2imaging.h); valid until the next call of either. Null
    // where it has none: by default.
    virtual const E2BlockImages* imagesFrom(qint64 index);
};

// Reads and expands every block on the calling thread, from firstBlockAt (the
// device there) up to the index at end. With firstRecords, of the first record
// block only a prefix that holds its first firstRecords records is expanded
// (expandE2RecordsPrefix), until wholeBlock asks for the rest: for a reader
// that takes no record past them, and passes its first firstPassed ones by.
class DirectE2BlockSource : public E2BlockSource
{
public:
    DirectE2BlockSource(QIODevice* device, qint64 firstBlockAt, qint64 end, qint64 firstRecords = -1, qint64 firstPassed = 0);
    const E2Block* nextBlock() override;
    const E2Block* wholeBlock(const E2Block* block) override;

private:
    QIODevice* device;
    qint64 at;
    const qint64 end;
    qint64 firstRecords;
    const qint64 firstPassed;
    E2Block block;
};
