#pragma once

#include "blocksource.h"
#include "fixednumbers.h"

#include <vector>

// Images of records' cells, made ahead by read-ahead workers from a block's
// bytes alone: the fixed numbers of whole records turned into the 8-byte slots
// the run thread copies into the output row, and the string cells of text
// fields (with a variable part, its text fields; without, the texts of numbers),
// whose addresses the run thread puts in the row as they are. Without a
// variable part the run thread may also image a run of records at a time itself.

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

// A text field of a record with a variable part: its kind (the text imager's
// own code), its offset in the record and its null flag's offset from the
// field (-1: none).
struct ImagedText
{
    quint8 kind;
    qint32 offset;
    qint32 nullFlag;
};

// Where a worker's text cells go: room in the block's cells, the record being
// imaged, nothing logged. A refusal only stops the imaging before the record.
struct ImagingPlace
{
    const ImagedText* texts;
    const char* start;
    const char* end;
    qint32 fixed;
    char* cursor;
    char* limit;

    qint32 nullFlag(int text) const { return texts[text].nullFlag; }
    char* alloc(int bytes)
    {
        if (bytes < 0 || bytes > limit - cursor)
            return nullptr;
        char* cell = cursor;
        cursor += bytes;
        return cell;
    }
    const char* recordStart() const { return start; }
    const char* recordEnd() const { return end; }
    qint32 fixedSize() const { return fixed; }
    bool tooLong(qint64, int) { return true; }
    bool noMemory(int) { return true; }
    bool invalidEntry(const char*, int) { return true; }
    // A cell takes less than its room: the next one starts where it ends, so
    // that the cells the run thread reads lie close together.
    void written(char* end) { cursor = end; }
};

struct ImagePlan;
// Makes the cells of every text field of the record at record, cells[i] for
// plan.texts[i], from place's room; true when one of them would be refused.
// The form of a cell belongs to the layer that reads the images, which gives it.
typedef bool (*TextImager)(const ImagePlan& plan, ImagingPlace& place, const char** cells, const char* record);

struct ImagePlan
{
    qint32 recordSize = 0; // records lie this many bytes apart; with a variable part, the fixed part's size
    qint32 imageSize = 0;  // images lie this many bytes apart
    std::vector<ImagedField> fields;
    // With a variable part, an image holds the fields' slots (slotsSize bytes),
    // then the address of each text field's cell, and in its last 8 bytes the
    // record's end as an offset from the block's first imaged record (imageEnd).
    bool variable = false;
    // Without a variable part: every field is imaged, so that the run thread
    // never reads the bytes of an imaged record, only those around them.
    bool wholeRecords = false;
    // Without a variable part and with texts, an image holds the slots
    // (slotsSize bytes), then the address of each text field's cell, made in
    // room of textRoom bytes a record.
    qint32 slotsSize = 0;
    std::vector<ImagedText> texts;
    TextImager imageTexts = nullptr; // with texts: their cells' maker; none, no record is imaged
    qint32 textRoom = 0;
};

// The parts of an image of a plan with a variable part; the first, also of one with texts.
inline const char* const* imagedCells(const ImagePlan& plan, const char* image)
{
    return reinterpret_cast<const char* const*>(image + plan.slotsSize);
}
inline qint64 imageEnd(const ImagePlan& plan, const char* image)
{
    qint64 end;
    std::memcpy(&end, image + plan.imageSize - 8, 8);
    return end;
}
// The image size of a plan with a variable part: whole 16 bytes, for streaming.
inline qint32 variableImageSize(qint32 slotsSize, size_t texts)
{
    return (slotsSize + 8 * qint32(texts) + 8 + 15) & ~15;
}

// The images of a block's first imageCount whole records, the first at the
// block's bytes + imagesFrom, and with a variable part their string cells.
// The buffers are reused from block to block and released by the destructor.
struct BlockImages
{
    BlockImages() = default;
    BlockImages(const BlockImages&) = delete;
    BlockImages& operator=(const BlockImages&) = delete;
    ~BlockImages();

    char* images = nullptr;
    qint64 imagesCapacity = 0;
    qint64 imagesFrom = 0;
    qint64 imageCount = 0;
    char* cells = nullptr;
    qint64 cellsCapacity = 0;
};

// A block source whose blocks may come with images of their records (BlockReadAhead).
class ImagedBlockSource : public BlockSource
{
public:
    // The images of the block nextBlock() handed out last, valid as long as the
    // block; none (imageCount 0) for a block without.
    virtual const BlockImages& imagesOfLastBlock() const = 0;
};

// Writes the images of up to count records at records into images, stopping
// before the first record holding a value the reader refuses. Bytes of an image
// that no field covers are left as they are; images past the result may be
// written in part. Returns the records imaged.
qint64 imageRecords(const ImagePlan& plan, const char* records, qint64 count, char* images);

// As imageRecords, for a plan without a variable part, and with its texts: their
// cells in cells, room of count * plan.textRoom bytes (none without texts), the
// last ending before *cellsEnd (when given).
qint64 imageFixedRecords(const ImagePlan& plan, const char* records, qint64 count, char* images, char* cells,
                         char** cellsEnd = nullptr);

// The run thread's own room for a run of recordsPerImagedRun images of a plan
// without a variable part, and the room of their cells within it.
size_t imageRunBytes(const ImagePlan& plan);
inline char* imageRunCells(const ImagePlan& plan, char* run)
{
    return run + recordsPerImagedRun * plan.imageSize;
}

// Images the whole records of a block into out, the first of which starts at
// offset first of the block (-1: unknown, no image): sets imagesFrom and
// imageCount, growing out->images (at most twice the block's bytes, four times
// with a variable part) and out->cells as needed (no image when that fails). With a variable
// part, imaging also stops before a record that crosses the block's end or whose
// length the framer refuses, and before one with a cell that would be refused or
// outgrow the cells' room. With staging (imageStagingBytes(plan) bytes, 16-byte
// aligned, zeroed before its first use and used with this plan only), each run
// of records is imaged there, with its cells, and then streamed into the block,
// a whole 16 bytes at a time, up to 15 bytes past the last image: for blocks
// whose images another thread read last, whose cache an ordinary store would
// first take each line back from. With bytes and a plan without a variable
// part, the records are read there: a copy of the block's bytes that the caller
// holds (the block's own when null).
void imageBlock(const ImagePlan& plan, qint64 first, const StreamBlock& block, BlockImages* out,
                char* staging = nullptr, const char* bytes = nullptr);
size_t imageStagingBytes(const ImagePlan& plan);
