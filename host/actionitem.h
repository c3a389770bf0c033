#pragma once

#include "globalparameters.h"
#include "onerow.h"
#include "quillmercore_global.h"
#include "settingsstream.h"
#include "xmlnode.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

class ActionItem;
class QPixmap;
class QWidget;
class UpdateClassWidget;
class InputPin;

// A row step: false when one row was handed on, true when there is no further row.
typedef bool (*RowStep)(ActionItem* action);

// Base of every action (graph node). The virtual operations keep this order:
// the host calls them through the table.
class QUILLMERCORE_EXPORT ActionItem
{
public:
    virtual const char* getTypeName();
    virtual UpdateClassWidget* createPropertiesWidget(QWidget* parent);
    virtual QPixmap* getIcon(double size);
    virtual bool addPinIn();
    virtual bool addPinOut();
    virtual bool removePinIn();
    virtual bool removePinOut();
    virtual QString getDescription();
    virtual void showHelp();
    virtual QStringList getFileTypes() const;
    virtual QStringList getCategories();
    virtual QStringList getKeywords();
    virtual QStringList getAlternativeNames();
    virtual ActionItem* clone();
    virtual void saveSettings(SettingsStream& stream, QString text);
    // True: the action cannot run (it has logged why).
    virtual bool checkBeforeRun();
    virtual bool freeRunMemory();
    virtual void startRun();
    virtual void wakeAll();
    virtual float computeCompletion() const;
    virtual bool completionIn2Pass();
    virtual bool canRunInParallel();
    virtual bool fullTableRequiredToComputeMetas();
    virtual QString getHDFile();
    virtual qint64 getHDTime();
    virtual void clearHDFile();
    virtual ~ActionItem();
    virtual ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters);

    // A path as stored in the settings, made usable (relative to the graph's folder).
    QString expandFile(const QString& path) const;
    // Starts the action's element: "<Action type='T' version='V'" followed by text,
    // which the host passes (further attributes of its own, or nothing).
    void saveAI(SettingsStream& stream, const QString& text, double version);

    // Inline for the pins that exist: actions call these for every row.
    OneRow* getOutputRowForOutputPin(int pin)
    {
        if (pin >= 0 && size_t(pin) < outputRows.size() && outputRows[size_t(pin)])
            return outputRows[size_t(pin)];
        return createOutputRow(pin);
    }
    // The next row of an input pin, null at its end.
    const OneRow* getNextRowFromInPin(int pin);
    void setRowReadyForOutput(int pin)
    {
        if (pin >= 0 && size_t(pin) < rowsReady.size())
            rowsReady[size_t(pin)] = true;
        else if (createOutputRow(pin))
            rowsReady[size_t(pin)] = true;
    }

    GlobalParameters* globalParameters;
    bool stopFlag = false;
    RowStep rowStep = nullptr;
    int inputPinCount = 1;
    int outputPinCount = 1;
    int viewMode = 0;

    // Host side of the pins, used by the run driver.
    void connectInputPin(int pin, InputPin* source);
    bool takeRowReady(int pin)
    {
        if (pin < 0 || size_t(pin) >= rowsReady.size() || !rowsReady[size_t(pin)])
            return false;
        rowsReady[size_t(pin)] = false;
        return true;
    }

protected:
    ActionItem(XMLNode node, GlobalParameters* parameters);

    XMLNode settingsNode;

private:
    OneRow* createOutputRow(int pin);

    std::vector<OneRow*> outputRows;
    std::vector<char> rowsReady;
    std::vector<InputPin*> inputPins;
};

// Where an input pin takes its rows from: an upstream action or a row source.
class QUILLMERCORE_EXPORT InputPin
{
public:
    virtual ~InputPin();
    virtual const OneRow* nextRow() = 0;
};
