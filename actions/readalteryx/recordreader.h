#pragma once

#include "recordcursor.h"
#include "columndecoding.h"
#include "recordwindow.h"
#include "yxdb/recordframer.h"
#include "yxdb/recordimages.h"

#include <QFile>
#include <QMutex>
#include <QString>
#include <QVector>
#include <memory>

class BlockSource;
class OneRow;
struct E2Description;
struct E2Source;
struct E2Start;
struct ShapeColumns;

// One step of a record's decoding, in calling order (last column first): a
// decoder call for one column, or, without a decoder, a run of fixed fields.
struct DecodeStep
{
    FieldDecoder decoder;
    qint32 offset;
    qint32 column; // for a run: its first entry in fixedFields
    qint32 count;  // for a run: its number of fields
};

// One run of a .yxdb file into one output row. It owns the run: the file, the
// record layout and the plan of its decoding, the block stream (read-ahead
// workers by the threads setting) and the framer, the row's value slots and
// cell arena. open() declares the row's columns and starts the stream; each
// deliver() then puts the next record's cells into the row, through one loop
// over a record source: records decoded on the run thread, or records whose
// cells the workers or the run thread imaged ahead, which fall back to decoding
// any record without an image, or an e2 file's records (told by its signature),
// written in the classic record form and decoded alike, or imaged alike by the
// workers, so that both layouts give the same cells under the same settings. road() tells which source a run
// takes.
//
// Between rows a caller may read completion() and call close(); nothing else.
// Every failure (no file, a damaged header or block, a refused value, no memory)
// is logged with its message once, on the run thread, and reported as
// Step::Failed; the run then holds its buffers until close() or the next open().
// The reader touches the row and the log on the calling thread only; its workers
// touch the file and their blocks alone.
class RecordReader
{
public:
    enum class Step
    {
        Row,    // the row holds the next record
        End,    // every record was handed on; the run's memory is released
        Failed, // the reason is logged
    };
    // The record sources: where the next record's cells come from.
    enum class Road
    {
        Decoded,        // every field by its decoder
        Imaged,         // fixed numbers copied from images, the other fields decoded
        ImagedWhole,    // every field copied from images
        ImagedVariable, // with a variable part: slots and text cells made by the workers
        E2,             // an e2 file's records, in the classic form, by the decoders
    };

    RecordReader();
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Opens path (the name messages show) for a run into row by the settings
    // (the file's name aside): reads its header and metadata, declares the
    // columns (after a failing column, those before it; the chosen ones, in
    // their order), starts the block stream and passes by the records before the
    // window. A run left by an earlier one is closed first. False on success;
    // true when it failed (logged).
    bool open(const QString& path, const ReadAlteryxSettings& settings, OneRow* row);
    Road road() const { return currentRoad; }
    // The next record into the row, by the source of the road given.
    template <Road R> Step deliver();
    // The share of the records handed on; 0 before a header is read.
    float completion() const;
    // Ends the run: stops the workers, closes the file and releases the buffers.
    // Safe to repeat and to call from another thread than the run's.
    void close();

private:
    struct Sources;

    bool fail(const QString& message);
    Step failed();
    Step ended();
    bool openE2(const QString& path, const ReadAlteryxSettings& settings);
    // Where the read-ahead workers of an e2 file stop: no block past the window's is expanded.
    qint64 e2BlocksEnd(const E2Description& description, const E2Start& start) const;
    // Declares the row's columns of the described columns by the settings.
    bool declareColumns(const QVector<YxdbColumnDescription>& columns, const ReadAlteryxSettings& settings,
                        const QString& path, DecodingLayout* layout);
    bool setUpColumns(const DecodingLayout& layout, int count);
    void planDecoding(const DecodingLayout& layout);
    bool startBlockStream();
    // Passes by the records before the window. True when the run failed (logged).
    bool skipRecords();
    Step failFraming(RecordFramer::Frame frame);
    // Logs the GeoJSON columns' unreadable values, once per run.
    void reportUnreadableShapes();

    // close() may come from the host while the run thread ends the run.
    static QMutex closeMutex;

    RecordCursor cursor;
    OneRow* row = nullptr;
    QFile file;
    int threads = 0;
    bool hasVarPart = false;
    bool compressed = false;
    qint64 firstBlockAt = -1; // the file offset of the first block, which a pipe does not tell
    qint32 columnCount = 0;
    qint64 recordCount = 0;
    RecordWindow window; // the records delivered
    Road currentRoad = Road::Decoded;
    std::unique_ptr<BlockSource> blocks;
    RecordFramer framer;
    QVector<FieldDecoder> decoders;
    QVector<DecodeStep> decodeSteps;
    QVector<FixedField> fixedFields;
    // Records imaged ahead (recordimages.h): their slots are copied, the other
    // columns decoded as usual; with a variable part, every column is imaged,
    // the text cells taken where the workers made them.
    ImagePlan imagePlan;
    qint32 imageFrom = 0;           // where in the value slots the images go
    bool imaging = false;
    QVector<qint32> boolColumns;    // cells on their slots while images are copied
    QVector<DecodeStep> otherSteps; // every decode step but the runs of fixed numbers
    QVector<qint32> textColumns;    // the column of each of the plan's text fields
    bool cellsOnImages = false;
    // Without workers that image, the run thread images runs of records itself, into these.
    char* runImages = nullptr;
    qint64 imagedLeft = 0;
    const char* imagedRecord = nullptr;
    const char* imagedValues = nullptr;
    const char* imagedFirst = nullptr; // with a variable part: the first imaged record of the block
    std::unique_ptr<ShapeColumns> shapeColumns;
    std::unique_ptr<E2Source> e2;
};
