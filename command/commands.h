#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

class RunnerContext;

// One subcommand of the vostrel program: its parser and what it does.
struct Command
{
    CLI::App* parser;
    std::function<int(RunnerContext&)> run;
    bool needsWindow = false; // shows widgets: needs a GUI platform
    bool needsPlugin = true;  // loaded before run() is called
    bool needsApplication = true; // a QCoreApplication: what reads files alone does without one
};

typedef std::vector<Command> CommandList;

void addActionsCommand(CLI::App& app, CommandList& commands);
void addSettingsCommand(CLI::App& app, CommandList& commands);
void addReadCommands(CLI::App& app, CommandList& commands);
void addCertsCommand(CLI::App& app, CommandList& commands);
void addEditCommand(CLI::App& app, CommandList& commands);
void addWriteCommand(CLI::App& app, CommandList& commands);
void addHeadCommand(CLI::App& app, CommandList& commands);
void addInfoCommand(CLI::App& app, CommandList& commands);
