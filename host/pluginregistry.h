#pragma once

#include "quillmercore_global.h"

#include <QString>
#include <QStringList>
#include <memory>

class ActionItem;
class QObject;
class QuillmerPluginInterface;
class QPluginLoader;

// Loads a plug-in library as the host does: checks its verification text against
// this build, loads it with Qt's plug-in loader and casts its object to the interface.
class QUILLMERCORE_EXPORT PluginRegistry
{
public:
    PluginRegistry();
    ~PluginRegistry();

    // False on failure, with the reason in error().
    bool load(const QString& path);
    QString error() const { return lastError; }

    QObject* instance() const;
    QuillmerPluginInterface* plugin() const { return interface; }

    // The factory's actions by index, until it gives null; the caller owns them.
    int actionKindCount() const;
    // A new factory-made action of that type name (getTypeName), or null.
    ActionItem* createAction(const QString& typeName) const;
    QStringList actionTypeNames() const;

    // What this build expects of a plug-in's verification text.
    static QByteArray expectedVerificationData();

private:
    std::unique_ptr<QPluginLoader> loader;
    QuillmerPluginInterface* interface = nullptr;
    QString lastError;
};
