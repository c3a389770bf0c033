// vostrel: a headless host for the plug-in. It loads the plug-in as the host
// does and drives its actions through the same contract.
#include "commands.h"
#include "interruption.h"
#include "runnercontext.h"
#include "usagehint.h"
#include "windowenvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <csignal>
#include <memory>

#ifndef VOSTREL_VERSION
#define VOSTREL_VERSION "unknown"
#endif

namespace
{
// Qt's xcb platform aborts without a display; say what to do instead.
bool windowPlatformMissing()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && (!platform.isEmpty() || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}
} // namespace

int main(int argc, char** argv)
{
    // Past a file size limit a write fails with its reason, and the target stays as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"vostrel: run the Vostrel plug-in's actions from the command line"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("vostrel " VOSTREL_VERSION " (built with Qt " QT_VERSION_STR ")"));
    app.footer("Exit status: 0 success; 1 a failed run or write; 2 bad usage; 3 no plug-in; 130 or 143 interrupted.");
    RunnerContext context;
    app.add_option("--plugin", context.pluginPath, "the plug-in library to load (default: beside this program)");

    CommandList commands;
    addActionsCommand(app, commands);
    addSettingsCommand(app, commands);
    addReadCommands(app, commands);
    addHeadCommand(app, commands);
    addInfoCommand(app, commands);
    addCertsCommand(app, commands);
    addEditCommand(app, commands);
    addWriteCommand(app, commands);

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& error)
    {
        if (error.get_exit_code() == 0)
            return app.exit(error);
        const std::string hint = unknownWordHint(app, std::vector<std::string>(argv + 1, argv + argc));
        if (!hint.empty())
        {
            printError(QStringLiteral("vostrel: %1\nRun with --help for more information.").arg(QString::fromStdString(hint)));
            return 2;
        }
        // Every usage error is 2, whatever CLI11 numbers it.
        app.exit(error);
        return 2;
    }

    const Command* chosen = nullptr;
    for (const Command& command : commands)
        if (command.parser->parsed())
            chosen = &command;
    if (!chosen)
        return 2;

    // A window keeps Ctrl-C's usual meaning; a run stops at its next row instead.
    std::unique_ptr<Interruption::Installed> interruption;
    if (!chosen->needsWindow)
        interruption = std::make_unique<Interruption::Installed>();
    std::unique_ptr<QCoreApplication> qtApp;
    if (chosen->needsWindow)
    {
        if (windowPlatformMissing())
        {
            printError(QStringLiteral("vostrel: %1 shows a window and needs a display: run it under xvfb-run, "
                                      "or with QT_QPA_PLATFORM=offscreen")
                           .arg(QString::fromStdString(chosen->parser->get_name())));
            return 2;
        }
        prepareWindowEnvironment();
        qtApp = std::make_unique<QApplication>(argc, argv);
    }
    else if (chosen->needsPlugin && chosen->needsApplication)
    {
        // Icons and cells need no screen: never ask for one on a headless machine.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qtApp = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (chosen->needsPlugin && !context.loadPlugin())
        return 3;
    return chosen->run(context);
}
