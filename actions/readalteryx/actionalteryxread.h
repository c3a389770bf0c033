#pragma once

#include "host/actionitem.h"
#include "recordreader.h"

#include <QString>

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

    // Opens the file and takes the road its reader chose.
    static bool firstRowStep(ActionItem* action);
    // A record from the reader's source of that road.
    template <RecordReader::Road R> static bool readStep(ActionItem* action);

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

private:
    // The run: the file, its decoding and its block stream.
    RecordReader reader;
    // Stops the run with status 5 after the reader has logged why; returns true.
    bool stopRun();
};
