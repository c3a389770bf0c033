#pragma once

#include "actionitem.h"
#include "quillmercore_global.h"

#include <QStringList>
#include <QVector>

// Receives the rows of the last action of a chain, one at a time. A row's
// cells are valid only during consume(): the next step may reuse them.
class QUILLMERCORE_EXPORT RowSink
{
public:
    virtual ~RowSink();
    // Called before the first row, and once at the end if no row came, with
    // the output row as the last action's first step left it.
    virtual void columns(const OneRow& row);
    virtual void consume(const OneRow& row) = 0;
};

struct QUILLMERCORE_EXPORT RunResult
{
    bool failed = false;   // an action stopped the run (runStatus 5 or stopFlag)
    qint64 rows = 0;       // rows handed to the sink
    QStringList log;       // messages logged during the run
};

// Runs a chain of actions as the host does: checkBeforeRun, startRun, then the
// last action's row step until it reports the end; an action's input pin 0 is
// fed from the previous action's output pin 0 (or from the source), pulled
// when it asks. freeRunMemory runs for every action after every run.
class QUILLMERCORE_EXPORT RunDriver
{
public:
    explicit RunDriver(GlobalParameters* parameters);

    // Called between row steps, e.g. for a progress display.
    void setProgressListener(std::function<void(const ActionItem& last)> listener, int everyRows);

    RunResult run(const QVector<ActionItem*>& chain, InputPin* source, RowSink* sink);

private:
    GlobalParameters* parameters;
    std::function<void(const ActionItem&)> progress;
    int progressEvery = 0;
};
