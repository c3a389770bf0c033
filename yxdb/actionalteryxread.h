#pragma once

#include "actionitem.h"
#include "rowbuffer.h"

#include <QFile>
#include <QMutex>
#include <QString>
#include <QVector>
#include <memory>

class ActionAlteryxRead;
struct ShapeColumns;

// Turns one field of the current record into the cell of its column.
// True: the value cannot be delivered (the reason is logged).
typedef bool (*FieldDecoder)(ActionAlteryxRead* action, const char** cells, const char* field, int column);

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
    // Opens the file and sets up columns, layout, decoders and stream buffers. True: failed.
    bool openRecordFile();
    // Frames, decodes and hands on the next record (false), or ends the run (true).
    bool deliverRecord();
    // Sets recordStart and recordEnd around the next record. True: failed.
    bool frameRecord();
    // Makes count bytes from recordStart valid in recordBuffer. True: failed.
    bool ensureRecordBytes(int count);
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
    bool spatialAsGeoJSON; // SpatialObj columns as GeoJSON text, whatever doBlob says

    // Run state.
    QFile file;
    bool hasVarPart = false;
    bool compressed = false;
    qint32 columnCount = 0;
    qint32 fixedSize = 0;
    char* recordStart = nullptr;
    char* recordEnd = nullptr;
    char* dataEnd = nullptr;
    qint64 recordCount = 0;
    qint32 blockCapacity = 0;
    char* blockBuffer = nullptr;
    qint32 recordCapacity = 0;
    char* recordBuffer = nullptr;
    QVector<FieldDecoder> decoders;
    qint64 recordsRead = 0;
    char* valueSlots = nullptr;
    RowBuffer rowBuffer;
    qint32* nullFlagOffsets = nullptr;
    qint32* fieldOffsets = nullptr;
    // The GeoJSON columns' converter and unreadable values; null without such columns.
    std::unique_ptr<ShapeColumns> shapeColumns;
};
