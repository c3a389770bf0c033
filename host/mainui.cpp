/*
 * Holds the state that actions and the host program share: a log, its listener, a window and a
 * column chooser. The host installs the last three through the setters. Messages stay in the log
 * until takeLog empties it, whether or not a listener hears them.
 */
#include "mainui.h"

#include <QMutex>
#include <QMutexLocker>

namespace
{
struct UiState
{
    QMutex mutex;
    QStringList log;
    std::function<void(int, const QString&)> listener;
    QWidget* window = nullptr;
    MainUI::ColumnChooser chooser;
};

UiState& state()
{
    static UiState s;
    return s;
}
} // namespace

void MainUI::addLog(LogLevel level, const QString& message)
{
    UiState& s = state();
    QMutexLocker lock(&s.mutex);
    s.log.append(message);
    // The listener runs on the logging thread with the mutex held, so it must not call addLog,
    // takeLog or setLogListener: QMutex is not recursive and would deadlock.
    if (s.listener)
        s.listener(int(level), message);
}

QStringList MainUI::takeLog()
{
    UiState& s = state();
    QMutexLocker lock(&s.mutex);
    QStringList taken;
    taken.swap(s.log);
    return taken;
}

void MainUI::setLogListener(std::function<void(int, const QString&)> listener)
{
    UiState& s = state();
    QMutexLocker lock(&s.mutex);
    s.listener = std::move(listener);
}

QWidget* MainUI::window()
{
    return state().window;
}

QuillmerGraph* MainUI::editedGraph()
{
    // The stand-in edits no graph of its own; the chooser works from the action.
    return nullptr;
}

QString MainUI::selectColumn(QWidget* parent, QuillmerGraph*, QString currentColumn, int, ActionItem* action,
                             bool* ok, PinOutMetaData*)
{
    if (ok)
        *ok = false;
    const ColumnChooser& chooser = state().chooser;
    if (!chooser)
        return currentColumn;
    // A local flag gives the chooser a valid pointer even when ok is null.
    bool chosen = false;
    const QString column = chooser(parent, currentColumn, action, &chosen);
    if (ok)
        *ok = chosen;
    return chosen ? column : currentColumn;
}

void MainUI::setWindow(QWidget* window)
{
    state().window = window;
}

void MainUI::setColumnChooser(ColumnChooser chooser)
{
    state().chooser = std::move(chooser);
}
