#pragma once

#include "host/actionitem.h"
#include "yxdb/recordframer.h"
#include "yxdb/recordimages.h"
#include "recordlayout.h"
#include "host/rowbuffer.h"

#include <QFile>
#include <QMutex>
#include <QString>
#include <QVector>
#include <memory>

class BlockSource;
class ActionAlteryxRead;
struct ShapeColumns;

// A fixed numeric field that the record loop decodes in a run with its neighbours.
struct FixedField
{
    FixedNumber kind;
    qint32 offset;
    qint32 column;
    char* slot; // the column's value slot
};

// One step of a record's decoding, in calling order (last column first): a
// decoder call for one column, or, without a decoder, a run of fixed fields.
struct DecodeStep
{
    FieldDecoder decoder;
    qint32 offset;
    qint32 column; // for a run: its first entry in fixedFields
    qint32 count;  // for a run: its number of fields
};

// Reads a .yxdb file and delivers its records as the rows of output pin 0.
class ActionAlteryxRead : public ActionItem
{
public:
    ActionAlteryxRead(XMLNode node, GlobalParameters* parameters);
    ~ActionAlteryxRead() override;

    const char* getTypeName() override;
    UpdateClassWidget* createPropertiesWidget(QWidget* parent) override;
    QPixmap* getIcon(double size) override;
    QString getDescription() override;
    void showHelp() override;
    QStringList getFileTypes() const override;
    QStringList getCategories() override;
    QStringList getKeywords() override;
    void saveSettings(SettingsStream& stream, QString text) override;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;

    // Run operations.
    bool checkBeforeRun() override;
    bool freeRunMemory() override;
    void startRun() override;
    float computeCompletion() const override;

    static bool firstRowStep(ActionItem* action);
    static bool recordStep(ActionItem* action);
    // recordStep for a layout of fixed numbers only, imaged by workers: a copy per record.
    static bool imagedRecordStep(ActionItem* action);
    // Opens the file and sets up columns, layout, decoders and the block stream. True: failed.
    bool openRecordFile();
    // The output row's columns (without names) and the value slots from the
    // layout's first count columns. True: no memory.
    bool setUpColumns(const RecordLayout& layout, int count);
    // The decode steps of a record: one per column, or one per run of fixed numbers.
    void planDecoding(const RecordLayout& layout);
    // The block source (read-ahead workers by the threads setting) and the framer. True: no memory.
    bool startBlockStream();
    // Frames, decodes and hands on the next record (false), or ends the run (true).
    bool deliverRecord();
    // Hands on the next of the records whose fixed numbers a worker imaged.
    bool deliverImagedRecord();
    // ... with a variable part, whose every column a worker imaged.
    bool deliverImagedVariableRecord();
    // Imaged slots hold the Bool columns' Keys: their cells point there until a
    // record is decoded again.
    void putBoolCellsOnSlots(const char** cells);
    // Images the next run of whole records of the current block into runImages;
    // returns their count (0: the next record takes the decoders).
    qint64 imageNextRun();
    // Stops the run for a record that could not be framed; returns true.
    bool failFraming(RecordFramer::Frame frame);
    // Logs the message and stops the run with status 5; returns true.
    bool failRun(const QString& message);
    // Stops the run with status 5 after a decoder has logged why.
    void stopRun();
    // Logs the GeoJSON columns' unreadable values, once per run.
    void reportUnreadableShapes();
    // The file name as messages show it.
    QString expandedFileName() const;

    // Guards freeRunMemory, which the reader's own step and the host can both reach.
    static QMutex runMemoryMutex;

    // Settings.
    QString fileName;
    bool int16ToKey;
    bool int32ToKey;
    bool int64ToKey;
    bool doBlob;
    qint32 encoding;
    // Each 8-bit value as UTF-8 when it is UTF-8, else as Windows-1252; encoding is then not used.
    bool detectEncoding;
    qint32 threads = 0; // 0: automatic; 1: everything on the run thread; N: N - 1 workers
    bool spatialAsGeoJSON; // SpatialObj columns as GeoJSON text, whatever doBlob says

    // Run state.
    QFile file;
    bool hasVarPart = false;
    bool compressed = false;
    qint32 columnCount = 0;
    qint32 fixedSize = 0;
    const char* recordStart = nullptr;
    const char* recordEnd = nullptr;
    qint64 recordCount = 0;
    std::unique_ptr<BlockSource> blocks;
    RecordFramer framer;
    QVector<FieldDecoder> decoders;
    QVector<DecodeStep> decodeSteps;
    QVector<FixedField> fixedFields;
    // Records imaged by the read-ahead workers (recordimages.h): their slots are
    // copied, the other columns decoded as usual; with a variable part, every
    // column is imaged, the text cells taken where the workers made them.
    ImagePlan imagePlan;
    qint32 imageFrom = 0;           // where in valueSlots the images go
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
    qint64 recordsRead = 0;
    char* valueSlots = nullptr;
    RowBuffer rowBuffer;
    qint32* nullFlagOffsets = nullptr;
    qint32* fieldOffsets = nullptr;
    // The GeoJSON columns' converter and unreadable values; null without such columns.
    std::unique_ptr<ShapeColumns> shapeColumns;
};
