// vostrel: a headless host for the plug-in. It loads the plug-in as the host
// does and drives its actions through the same contract.
#include "commands.h"
#include "runnercontext.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>

int main(int argc, char** argv)
{
    CLI::App app{"vostrel: run the Vostrel plug-in's actions from the command line"};
    app.require_subcommand(1);
    RunnerContext context;
    app.add_option("--plugin", context.pluginPath, "the plug-in library to load (default: beside this program)");

    CommandList commands;
    addActionsCommand(app, commands);
    addSettingsCommand(app, commands);
    addReadCommands(app, commands);
    addCertsCommand(app, commands);
    addEditCommand(app, commands);

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& error)
    {
        // --help is answered with 0; every usage error is 2, whatever CLI11 numbers it.
        return app.exit(error) == 0 ? 0 : 2;
    }

    const Command* chosen = nullptr;
    for (const Command& command : commands)
        if (command.parser->parsed())
            chosen = &command;
    if (!chosen)
        return 2;

    std::unique_ptr<QCoreApplication> qtApp;
    if (chosen->needsWindow)
    {
        qtApp = std::make_unique<QApplication>(argc, argv);
    }
    else
    {
        // Icons and cells need no screen: never ask for one on a headless machine.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qtApp = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (!context.loadPlugin())
        return 3;
    return chosen->run(context);
}
