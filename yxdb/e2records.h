#pragma once

#include "e2blocks.h"
#include "e2file.h"
#include "e2values.h"

#include <QString>
#include <vector>

// The records of an e2 file, one at a time, as neutral values (e2values.h), from
// a block source over the file's blocks. Each record block is checked against its
// index entry as it comes (its offset and record count), each record against its
// block (its length inside the block, its values exactly filling it, its flag of
// blob references), each blob block held only until the record block after it
// is done, and the end of the blocks against the index (every entry met, the
// spatial index where the index names it). A failure ends the records there,
// after every record before it, with a message naming the file, the record, the
// column and the byte found.
//
// The action's use, in place of the classic record loop's framer and decoders:
//
//     E2Description description;                       // readE2Description
//     DirectE2BlockSource blocks(&file, description.firstBlockAt, description.indexAt);
//     E2RecordReader records(description, path, &blocks);
//     while (const E2Value* values = records.next())
//         ... one cell per column from values[i], by description.columns[i]'s type ...
//     if (records.failed()) ... records.message() ...
// Where the records from one of them on are read: the index entry of the record
// block that holds it, the records of the blocks before that one, and the first
// block to read (after the record block before it: the blob blocks its records
// refer to come first).
struct E2Start
{
    int entry = 0;
    qint64 recordsBefore = 0;
    qint64 blockAt = 0;
};

// The start of the records from record (0-based, below the file's count) on,
// found by the index: of the blocks before it only the head of the record block
// just before its block is read; path is the file name messages show. False on
// success; true with *message set when that head is unreadable or not a record
// block's.
bool findE2Start(QIODevice& device, const QString& path, const E2Description& description, qint64 record, E2Start* start,
                 QString* message);

class E2RecordReader
{
public:
    // Records from start on (the device at start.blockAt); by default from the first.
    E2RecordReader(const E2Description& description, const QString& path, E2BlockSource* blocks,
                   const E2Start& start = E2Start());

    // The next record's values, one per column, valid until the next call; null
    // at the end of the records or after a failure.
    const E2Value* next();
    // Passes by up to count records, framed by their length words, their values
    // not read; returns how many, fewer at the end of the records or after a
    // failure. The blocks are checked as next() checks them.
    qint64 skip(qint64 count);
    // Passes by up to most records from the next one on, those that come with
    // images from the block source (E2BlockSource::imagesFrom), as skip() does;
    // returns how many, 0 when the next record has none (or at the end of the
    // records, or after a failure: next() tells which). *images holds theirs,
    // valid until the next call, the first at place *from of its run.
    qint64 passImaged(qint64 most, const E2BlockImages** images, qint64* from);
    bool failed() const { return !error.isEmpty(); }
    const QString& message() const { return error; }
    // Records handed out so far.
    qint64 recordsRead() const { return records; }

private:
    struct Held
    {
        qint64 offset;
        std::vector<char> bytes;
    };

    bool nextRecordBlock();
    bool finishRecordBlock();
    // The record at at lies in the block's bytes, a block expanded in part then
    // expanded whole where it does not; false on a failure.
    bool holdRecordAt();
    bool fail(const QString& message);
    QString blockPlace() const;

    const E2Description& description;
    const QString path;
    E2BlockSource* blocks;
    const E2Block* block = nullptr; // the record block being read
    qint64 at = 0;                  // the next record's prefix in it
    qint64 left = 0;                // its records not yet read
    qint64 blockRecords = 0;        // ... all its records
    bool blockRefers = false;       // its flag of blob references
    bool anyRefers = false;         // ... what its records' flags give
    int entry = 0;                  // the index entry of the next record block
    bool spatialIndexSeen = false;
    bool ended = false;
    qint64 records = 0;
    std::vector<Held> held;
    std::vector<E2HeldBlob> blobs;
    std::vector<char> decimalText;
    std::vector<E2Value> values;
    QString error;
};
