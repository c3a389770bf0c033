#pragma once

#include "quillmercore_global.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class ActionItem;
class QuillmerGraph;
class PinOutMetaData;

enum LogLevel
{
    LogLevelError = 1,
};

// The host's user interface as actions and panels reach it. A host program
// answers the window and the column chooser; the log is collected here.
class QUILLMERCORE_EXPORT MainUI
{
public:
    static void addLog(LogLevel level, const QString& message);

    static QWidget* window();
    static QuillmerGraph* editedGraph();
    static QString selectColumn(QWidget* parent, QuillmerGraph* graph, QString currentColumn, int pinMode,
                                ActionItem* action, bool* ok, PinOutMetaData* metaData);

    // Host-program side.
    typedef std::function<QString(QWidget* parent, const QString& currentColumn, ActionItem* action, bool* ok)>
        ColumnChooser;
    static void setWindow(QWidget* window);
    static void setColumnChooser(ColumnChooser chooser);
    static void setLogListener(std::function<void(int level, const QString& message)> listener);
    // Messages logged since the last take, oldest first (thread-safe).
    static QStringList takeLog();
};
