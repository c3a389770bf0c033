#pragma once

#include "host/actionitem.h"
#include "readersettings.h"
#include "recordreader.h"

#include <QString>

// Reads a .yxdb file and delivers its records as the rows of output pin 0. Its
// settings are the table's (readersettings.h); its run is its reader's.
class ActionAlteryxRead : public ActionItem, public ReadAlteryxSettings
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

private:
    // The run: the file, its decoding and its block stream.
    RecordReader reader;
    // Stops the run with status 5 after the reader has logged why; returns true.
    bool stopRun();
};
