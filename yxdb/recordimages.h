#pragma once

#include "blocksource.h"
#include "fixednumbers.h"

#include <vector>

// Images of records' value slots: for a layout without a variable part, the
// fixed numbers of whole records turned into the 8-byte slots the run thread
// copies into the output row, made ahead by read-ahead workers from the block's
// bytes alone, or by the run thread itself a run of records at a time.

// A fixed number of the record: its kind, its field's offset in the record, and
// the offset of its slot in the image.
struct ImagedField
{
    FixedNumber kind;
    qint32 offset;
    qint32 slot;
};

// Records imaged at a time when the run thread images them itself: their
// records and images stay in the first-level cache until the rows are handed on.
constexpr qint64 recordsPerImagedRun = 256;

struct ImagePlan
{
    qint32 recordSize = 0; // records lie this many bytes apart
    qint32 imageSize = 0;  // images lie this many bytes apart
    std::vector<ImagedField> fields;
};

// Writes the images of up to count records at records into images, stopping
// before the first record holding a value the reader refuses. Bytes of an image
// that no field covers are left as they are; images past the result may be
// written in part. Returns the records imaged.
qint64 imageRecords(const ImagePlan& plan, const char* records, qint64 count, char* images);

// Images the whole records of a block whose first byte lies at offset start of
// the record stream (-1: unknown, no image), at most twice the block's bytes:
// sets imagesFrom and imageCount, growing block->images as needed (no image when
// that fails). With staging (imageStagingBytes(plan) bytes, 16-byte aligned,
// zeroed before its first use and used with this plan only), each run of
// records is imaged there and then streamed into the block's images, a whole
// 16 bytes at a time, up to 15 bytes past the last image: for blocks whose
// images another thread read last, whose cache an ordinary store would first
// take each line back from.
void imageBlock(const ImagePlan& plan, qint64 start, StreamBlock* block, char* staging = nullptr);
size_t imageStagingBytes(const ImagePlan& plan);
