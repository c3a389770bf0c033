#pragma once

#include "pluginregistry.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

class ActionItem;
class GlobalParameters;

// What every command of the vostrel program shares: the loaded plug-in.
class RunnerContext
{
public:
    std::string pluginPath; // --plugin; empty: look beside the program, then in the build tree

    // Loads the plug-in once; on failure prints why to standard error.
    bool loadPlugin();
    PluginRegistry& registry() { return plugins; }

    // The action of that type with the settings NAME=VALUE, made as the host makes
    // it: the factory's action builds it from an XML element with those attributes.
    // Null (with a message on standard error) for an unknown type or a bad setting.
    std::unique_ptr<ActionItem> makeAction(const QString& type, const QStringList& settings,
                                           GlobalParameters* parameters);

private:
    PluginRegistry plugins;
    bool loaded = false;
};

// Standard error output of a QString, as UTF-8 with a final newline.
void printError(const QString& message);
