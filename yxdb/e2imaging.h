#pragma once

#include "blocksource.h"
#include "e2blocks.h"
#include "e2classicform.h"
#include "e2values.h"
#include "recordimages.h"

#include <vector>

struct E2Description;

// The images of a run of an e2 record block's records, made by a read-ahead
// worker: the run's records from its first (the first-th of the block) in the
// classic form (the records of a classic block, one after another), `records`
// of them, and the images of the classic records (recordimages.h) from the
// first on, images.imageCount of them. The run thread copies the images and
// reads the classic records of the columns the plan leaves to the decoders; a
// record without an image is read through the block's own bytes. A worker's
// runs of a plan that leaves no column to the decoders (whole records, or a
// variable part) hold the room of the classic records only, unwritten: the
// run thread reads nothing of them. The buffers are reused from run to run.
struct E2BlockImages
{
    qint64 first = 0;
    StreamBlock classic;
    qint64 records = 0;
    BlockImages images;
    qint64 imagedEnd = 0; // the block offset after the last imaged record
};

// A run of a record block's records: the offset of its first record's length
// word in the block, that record's place among the block's, and its records.
struct E2RecordRun
{
    qint64 offset = 0;
    qint64 first = 0;
    qint64 count = 0;
};

// Cuts an expanded record block's records into runs of at most about maxRecords
// records or maxBytes bytes, each record's length checked against the block, up
// to the first whose length runs past it; none for a block whose records refer
// to blob blocks, which the workers do not hold.
void cutE2RecordRuns(const E2Block& block, qint64 maxRecords, qint64 maxBytes, std::vector<E2RecordRun>* runs);

// One thread's maker of E2BlockImages for one plan. A worker's streams each
// run into the run's buffers, which the run thread read last; the run thread's
// own (streamed false) leaves them in its cache.
class E2BlockImager
{
public:
    E2BlockImager(const E2Description& description, const ImagePlan& plan, bool streamed = true);
    ~E2BlockImager();
    E2BlockImager(const E2BlockImager&) = delete;
    E2BlockImager& operator=(const E2BlockImager&) = delete;

    // Images a run of an expanded record block's records, stopping before the
    // first that the run thread's reading would refuse or that holds a value no
    // classic field holds.
    void image(const E2Block& block, const E2RecordRun& run, E2BlockImages* out);

private:
    bool reserve(qint64 bytes);
    bool append(const char* bytes, qint64 size);

    const E2Description& description;
    const bool streamed;
    // The worker's own copy: the plan lies beside what the run thread writes for every record.
    const ImagePlan plan;
    const bool recordsRead; // the run thread reads the classic records of a run
    bool usable = false;
    E2ClassicForm form;
    std::vector<E2Value> values;
    std::vector<char> decimalText;
    const std::vector<E2HeldBlob> noBlobs;
    char* staging = nullptr;
    // The classic records are written and imaged here, in this worker's cache,
    // and then streamed into the run's buffer, which the run thread read last.
    StreamBlock local;
    std::vector<qint64> ends; // each record's end in the block
};

// The blocks of a DirectE2BlockSource, with the records of each record block
// imaged on the calling thread a run of a few hundred at a time, as it asks
// for them (imagesFrom), so that they are read back from the first-level cache.
class DirectE2ImagingSource : public E2BlockSource
{
public:
    DirectE2ImagingSource(QIODevice* device, qint64 firstBlockAt, qint64 end, const E2Description& description,
                          const ImagePlan& plan);
    const E2Block* nextBlock() override;
    const E2BlockImages* imagesFrom(qint64 index) override;

    static constexpr qint64 runRecords = 256;

private:
    DirectE2BlockSource blocks;
    E2BlockImager imager;
    const E2Block* block = nullptr;
    std::vector<E2RecordRun> runs;
    size_t imaged = 0; // the run images holds, runs.size() for none
    E2BlockImages images;
};
