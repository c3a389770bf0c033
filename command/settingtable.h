#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The settings that each of the plug-in's actions stores as attributes, with
// their types and defaults, so that the command can check NAME=VALUE before an
// action reads it (an action reads a wrong value as its default, silently).
namespace SettingTable
{
struct Setting
{
    const char* name;
    const char* type; // "text", "boolean" or "integer"
    const char* defaultValue;
    const char* meaning;
};

// The settings of an action type; empty for a type the table does not know.
QVector<Setting> settingsOf(const QString& actionType);

// What is wrong with NAME=VALUE for that action type; empty when nothing is.
QString problem(const QString& actionType, const QString& name, const QString& value);

// One line per setting: name, type, default, meaning.
QString listing(const QString& actionType);
// Every known action type's listing, for --help.
QString allListings();
} // namespace SettingTable
