#pragma once

#include "host/pluginregistry.h"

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
    // A setting given twice counts with its last value. Null (with a message on
    // standard error) for an unknown type or a setting that is not NAME=VALUE.
    std::unique_ptr<ActionItem> makeAction(const QString& type, const QStringList& settings,
                                           GlobalParameters* parameters);

    // What is wrong with the settings for that type (an unknown name, a value not
    // of the setting's type or that XML cannot hold), with the list of the type's
    // settings; empty when they are fine.
    static QString settingsProblem(const QString& type, const QStringList& settings);

private:
    PluginRegistry plugins;
    bool loaded = false;
};

// Standard error output of a QString, as UTF-8 with a final newline.
void printError(const QString& message);
