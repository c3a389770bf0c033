// vostrel edit TYPE [NAME=VALUE ...]: the action's property panel in a window;
// Save prints the settings element the action then writes.
#include "host/actionitem.h"
#include "columnchooser.h"
#include "commands.h"
#include "editwindow.h"
#include "inputcolumns.h"
#include "host/mainui.h"
#include "output.h"
#include "runnercontext.h"
#include "samefile.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <utility>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Opens one action's property panel in a window and writes the settings element that its Save
// leaves behind. addEditCommand() binds the command line to an EditOptions, and editSettings()
// checks the settings, makes the action, gives the panel its columns and window, runs the dialog
// and passes the result to writeSettings(). MainUI holds the column chooser and the window as
// shared state, set before the dialog runs and cleared after it. With --screenshot, whenExposed()
// waits for the window to appear, then a callback takes the picture and clicks Save itself.
struct EditOptions
{
    std::string type;
    std::vector<std::string> settings;
    std::string input;
    std::string output;
    std::string screenshot;
};

// Calls then() once the shown window is on the screen. Closed before the X
// server has mapped it, the window has Qt set the input focus on a window that
// is not viewable, which the server answers with BadMatch.
class ExposureWatch : public QObject
{
public:
    ExposureWatch(QWidget* window, std::function<void()> then) : QObject(window), window(window), then(std::move(then))
    {
        // Deferred to the event loop, since the watch is made before exec() shows the window. The
        // context object this drops the call if the window, and with it the watch, is gone by
        // then.
        QTimer::singleShot(0, this, [this]() { check(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter sees the event before the window does. The zero timer puts the check after
        // the window has handled it, and returning false lets the event through.
        if (event->type() == QEvent::Expose)
            QTimer::singleShot(0, this, [this]() { check(); });
        return false;
    }

private:
    void check()
    {
        // A window without a native handle at this point gets no filter and no further check. The
        // window must therefore be shown by the time the event loop first turns, as exec() does
        // it.
        QWindow* handle = window->windowHandle();
        if (!handle || !handle->isExposed())
        {
            // The flag keeps the filter from being installed again when a later expose event finds
            // the window still hidden.
            if (handle && !watching)
            {
                handle->installEventFilter(this);
                watching = true;
            }
            return;
        }
        // Several checks may be queued at once; emptying then before the call makes the later ones
        // find nothing to do. The local copy also keeps the callable alive while it runs.
        if (std::function<void()> call = std::exchange(then, nullptr))
            call();
    }

    QWidget* window;
    std::function<void()> then;
    bool watching = false;
};

void whenExposed(QWidget* window, std::function<void()> then)
{
    // Not leaked: the window is the QObject parent and deletes the watch.
    new ExposureWatch(window, std::move(then));
}

bool writeSettings(const QString& settings, const std::string& path)
{
    Output output(QString::fromStdString(path));
    // The steps stop at the first failure, so commit() is reached only after a complete write, and
    // the message below carries the error of the step that failed.
    if (!output.open() || !output.write(settings.toUtf8()) || !output.commit())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2").arg(output.name(), output.errorString()));
        return false;
    }
    return true;
}

// Returns 0 once the settings are written, 1 when something fails or the window is closed without
// saving, and 2 for arguments that cannot be used.
int editSettings(RunnerContext& context, const EditOptions& options)
{
    QStringList settings;
    for (const std::string& setting : options.settings)
        settings.append(QString::fromStdString(setting));
    const QString problem = RunnerContext::settingsProblem(QString::fromStdString(options.type), settings);
    if (!problem.isEmpty())
    {
        printError(QStringLiteral("vostrel: ") + problem);
        return 2;
    }
    // Tested before the window opens, so that nobody fills in a panel whose result would then be
    // refused.
    if (!options.input.empty() && !options.output.empty() &&
        sameFile(QString::fromStdString(options.input), QString::fromStdString(options.output)))
    {
        printError(QStringLiteral("vostrel: %1 is the input itself; nothing written").arg(QString::fromStdString(options.output)));
        return 2;
    }
    // The graph lives where the person works: files chosen below it are stored relative to it.
    GlobalParameters parameters(QDir::currentPath());
    // The action is given a pointer to parameters, which is declared first and so outlives it.
    std::unique_ptr<ActionItem> action =
        context.makeAction(QString::fromStdString(options.type), settings, &parameters);
    if (!action)
        return 1;

    QStringList columns;
    if (!options.input.empty())
    {
        QString error;
        // Failure is told by the error text alone; an empty list without an error goes on to the
        // window.
        columns = inputColumns(context, QString::fromStdString(options.input), &error);
        if (!error.isEmpty())
        {
            printError(QStringLiteral("vostrel: ") + error);
            return 1;
        }
    }

    MainUI::setColumnChooser(listColumnChooser(columns));
    bool pictureFailed = false;
    int result;
    QString saved;
    {
        // The inner block ends the window before the action it was given a pointer to.
        EditWindow window(action.get());
        MainUI::setWindow(&window);
        if (!options.screenshot.empty())
        {
            const QString picture = QString::fromStdString(options.screenshot);
            // The callback holds references to window and pictureFailed. Both are valid because it
            // can run only inside exec() below.
            whenExposed(&window, [&window, picture, &pictureFailed]() {
                if (!window.grab().save(picture))
                {
                    printError(QStringLiteral("vostrel: cannot write %1").arg(picture));
                    pictureFailed = true;
                }
                // Save is clicked even when the picture failed, as the dialog would otherwise stay
                // open in a script. The button is found by its object name, so a rename in the
                // window has to be followed here.
                window.findChild<QPushButton*>(QStringLiteral("pbSave"))->click();
            });
        }
        result = window.exec();
        // Taken out while the window still exists; MainUI then drops its pointer before the window
        // is destroyed.
        saved = window.savedSettings();
        MainUI::setWindow(nullptr);
    }
    MainUI::setColumnChooser(nullptr);

    if (result != QDialog::Accepted)
    {
        printError(QStringLiteral("vostrel: closed without saving"));
        return 1;
    }
    // The settings are written first, so a failed picture costs the exit status but not the
    // settings.
    if (!writeSettings(saved, options.output) || pictureFailed)
        return 1;
    return 0;
}
} // namespace

void addEditCommand(CLI::App& app, CommandList& commands)
{
    // The parser fills these fields after this function has returned; the copy of the pointer in
    // the command's lambda keeps them alive until then.
    auto options = std::make_shared<EditOptions>();
    CLI::App* parser =
        app.add_subcommand("edit", "edit an action's settings in its property panel; Save prints the element it saves");
    parser->add_option("type", options->type, "action type name, e.g. ReadAlteryx")->required();
    parser->add_option("settings", options->settings, "settings to start from, as NAME=VALUE");
    parser->add_option("--input", options->input,
                       "a .csv or .yxdb file whose columns the column chooser offers (the action's input)");
    parser->add_option("-o,--output", options->output, "write the settings element to this file instead");
    // For scripted checks: a picture of the window once it is shown, then Save.
    parser->add_option("--screenshot", options->screenshot, "")->group("");
    commands.push_back(
        Command{parser, [options](RunnerContext& context) { return editSettings(context, *options); }, true});
}
