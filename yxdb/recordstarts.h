#pragma once

#include <QtGlobal>

// Where records start in the blocks of a layout with a variable part, found
// block by block from the record stream's start, as the record framer would
// frame them, without gathering a record: read-ahead workers image a block's
// records before the run thread reaches it. A length word cut by a block's end
// is pieced together from the blocks on either side.
class RecordStarts
{
public:
    explicit RecordStarts(qint32 fixedSize) : fixedSize(fixedSize) {}

    // Follows the records through the next block of the stream, length bytes at
    // bytes. Returns the offset in the block of the first record that starts in
    // it, -1 when none does or the records were lost: a length the framer
    // refuses, or a block that failed (follow(nullptr, -1)), loses every record
    // after it.
    qint64 follow(const char* bytes, qint64 length);

private:
    const qint32 fixedSize;
    qint64 blockStart = 0; // the stream offset of the next block's first byte
    qint64 next = 0;       // the stream offset of the next record, -1 lost
    unsigned char word[4] = {}; // the bytes of next's length word in blocks already followed
};
