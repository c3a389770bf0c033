/*
 * Makes actions from the plug-in for the commands and prints their errors. makeAction loads the
 * plug-in on first use, creates an action of the named type as a factory, writes type and settings
 * into one XML element and lets the factory build the action from it. Problems that loadPlugin and
 * makeAction find are printed on the spot and returned as false or null, while settingsProblem
 * needs no plug-in and returns its text for the caller to show.
 */
#include "runnercontext.h"

#include "host/actionitem.h"
#include "settingtable.h"
#include "host/xmlnode.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <cstdio>

#ifndef VOSTREL_PLUGIN_BUILD_DIR
#define VOSTREL_PLUGIN_BUILD_DIR ""
#endif

namespace
{
const char pluginFileName[] = "libQuillmerPluginVostrel.so";

// A name an XML attribute can have, in the ASCII letters settings use.
bool isAttributeName(const QString& name)
{
    for (int i = 0; i < name.size(); ++i)
    {
        const ushort c = name.at(i).unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // Taken only after the first character: "x2" is a name, "2x" is not.
        const bool later = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!letter && (i == 0 || !later))
            return false;
    }
    return !name.isEmpty();
}

// A given path is the only candidate, so a wrong one is reported rather than replaced by a plug-in
// found elsewhere.
QStringList pluginCandidates(const std::string& given)
{
    if (!given.empty())
        return {QString::fromStdString(given)};
    // Without a QCoreApplication (read and check do not make one), the program's own path.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // In order of preference: beside the program, in the lib folder next to the program's own,
    // then in the build's folder.
    return {appDir + QLatin1Char('/') + QLatin1String(pluginFileName),
            appDir + QLatin1String("/../lib/vostrel/") + QLatin1String(pluginFileName),
            QStringLiteral(VOSTREL_PLUGIN_BUILD_DIR "/") + QLatin1String(pluginFileName)};
}
} // namespace

void printError(const QString& message)
{
    // The newline is added only when missing, so a message that brings its own is not followed by
    // an empty line.
    QByteArray text = message.toUtf8();
    if (!text.endsWith('\n'))
        text += '\n';
    // One write: a message from another thread does not land inside it.
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

bool RunnerContext::loadPlugin()
{
    if (loaded)
        return true;
    const QStringList candidates = pluginCandidates(pluginPath);
    for (const QString& candidate : candidates)
    {
        if (!QFileInfo::exists(candidate))
            continue;
        // The first candidate that exists decides: if it does not load, the later ones are not
        // tried. loaded stays false then, so the next call starts over.
        if (!plugins.load(candidate))
        {
            printError(QStringLiteral("vostrel: cannot load the plug-in: %1").arg(plugins.error()));
            return false;
        }
        loaded = true;
        return true;
    }
    printError(QStringLiteral("vostrel: no plug-in found; looked for:\n  %1\n(give one with --plugin PATH)")
                   .arg(candidates.join(QLatin1String("\n  "))));
    return false;
}

std::unique_ptr<ActionItem> RunnerContext::makeAction(const QString& type, const QStringList& settings,
                                                      GlobalParameters* parameters)
{
    if (!loadPlugin())
        return nullptr;
    // Needed just for createFromXML, and freed on return; the caller owns the action built from
    // it.
    std::unique_ptr<ActionItem> factoryAction(plugins.createAction(type));
    if (!factoryAction)
    {
        printError(QStringLiteral("vostrel: the plug-in has no action '%1'; it has: %2")
                       .arg(type, plugins.actionTypeNames().join(QLatin1String(", "))));
        return nullptr;
    }
    const ToXMLStringTool tool;
    // An attribute may appear once in an element: the last value given counts.
    QStringList names;
    QHash<QString, QString> values;
    for (const QString& setting : settings)
    {
        // Only the first '=' divides, so "a=b=c" sets a to "b=c". Without one, equals is -1, and
        // with an empty name it is 0; both are refused. The name's characters are checked too
        // because it goes into the element as it is.
        const int equals = setting.indexOf(QLatin1Char('='));
        const QString name = setting.left(equals);
        if (equals <= 0 || !isAttributeName(name))
        {
            printError(QStringLiteral("vostrel: a setting is NAME=VALUE, not '%1'").arg(setting));
            return nullptr;
        }
        // names keeps the order of first appearance and values the last value: a=1, b=2, a=3 gives
        // a='3' b='2'.
        if (!values.contains(name))
            names << name;
        values.insert(name, setting.mid(equals + 1));
    }
    // The type and the values pass through toXML, as they may hold characters that have a meaning
    // in XML.
    QString element = QStringLiteral("<Action type='%1'").arg(tool.toXML(type));
    for (const QString& name : names)
        element += QStringLiteral(" %1='%2'").arg(name, tool.toXML(values.value(name)));
    element += QStringLiteral("/>");
    const XMLNode node = XMLNode::parseString(element);
    return std::unique_ptr<ActionItem>(factoryAction->createFromXML(node, parameters));
}

// Stops at the first setting with a problem and adds the type's listing when the table refused it;
// an empty result means that none was found.
QString RunnerContext::settingsProblem(const QString& type, const QStringList& settings)
{
    for (const QString& setting : settings)
    {
        const int equals = setting.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return QStringLiteral("a setting is NAME=VALUE, not '%1'").arg(setting);
        const QString problem = SettingTable::problem(type, setting.left(equals), setting.mid(equals + 1));
        if (!problem.isEmpty())
            return QStringLiteral("%1\n%2 settings (name, type, default):\n%3")
                .arg(problem, type, SettingTable::listing(type).trimmed().prepend(QLatin1String("  ")));
    }
    return QString();
}
