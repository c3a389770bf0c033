#include "pluginregistry.h"

#include "actionitem.h"
#include "quillmerplugininterface.h"

#include <QLibrary>
#include <QPluginLoader>

#ifndef VOSTREL_BUILD_KEY
#define VOSTREL_BUILD_KEY "unknown"
#endif
#ifndef VOSTREL_DEBUG_FLAG
#define VOSTREL_DEBUG_FLAG "false"
#endif

namespace
{
// The factory is asked index by index; a plug-in has far fewer kinds than this.
constexpr int maximumKinds = 1000;
} // namespace

PluginRegistry::PluginRegistry() = default;

// Defined here, where QPluginLoader is a complete type, because unique_ptr needs that to delete
// it.
PluginRegistry::~PluginRegistry() = default;

QByteArray PluginRegistry::expectedVerificationData()
{
    // The pieces join at compile time, so both macros must expand to string literals.
    return QByteArrayLiteral("pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=" QT_VERSION_STR "\ndebug=" VOSTREL_DEBUG_FLAG
                             "\nbuildkey=" VOSTREL_BUILD_KEY);
}

bool PluginRegistry::load(const QString& path)
{
    interface = nullptr;
    lastError.clear();
    {
        QLibrary library(path);
        if (!library.load())
        {
            lastError = library.errorString();
            return false;
        }
        typedef const char* (*VerificationData)();
        auto verification = reinterpret_cast<VerificationData>(library.resolve("qt_plugin_query_verification_data"));
        if (!verification)
        {
            // The loader finds no symbol without saying so.
            lastError = QStringLiteral("'%1' is not a plug-in of this host: it is not a Qt plug-in "
                                       "(no qt_plugin_query_verification_data)")
                            .arg(path);
            return false;
        }
        const QByteArray text(verification());
        if (text != expectedVerificationData())
        {
            lastError = QStringLiteral("'%1' was built for another Qt build:\n%2").arg(path, QString::fromLatin1(text));
            return false;
        }
    }
    loader = std::make_unique<QPluginLoader>(path);
    QObject* object = loader->instance();
    if (!object)
    {
        lastError = loader->errorString();
        return false;
    }
    interface = qobject_cast<QuillmerPluginInterface*>(object);
    if (!interface)
    {
        lastError = QStringLiteral("'%1' does not offer the interface %2").arg(path, QLatin1String(QuillmerPluginInterface_iid));
        return false;
    }
    return true;
}

QObject* PluginRegistry::instance() const
{
    return loader ? loader->instance() : nullptr;
}

int PluginRegistry::actionKindCount() const
{
    if (!interface)
        return 0;
    int count = 0;
    while (count < maximumKinds)
    {
        // Kinds can only be counted by making one of each: with three kinds, indexes 0 to 2 are
        // made and deleted, and the null for 3 ends the loop.
        ActionItem* action = interface->createActionItem(count, 0);
        if (!action)
            break;
        delete action;
        ++count;
    }
    return count;
}

QStringList PluginRegistry::actionTypeNames() const
{
    QStringList names;
    // Without an interface the count is 0, which keeps the loop from calling through null.
    const int count = actionKindCount();
    for (int i = 0; i < count; ++i)
    {
        ActionItem* action = interface->createActionItem(i, 0);
        names.append(QString::fromLatin1(action->getTypeName()));
        delete action;
    }
    return names;
}

ActionItem* PluginRegistry::createAction(const QString& typeName) const
{
    if (!interface)
        return nullptr;
    for (int i = 0; i < maximumKinds; ++i)
    {
        ActionItem* action = interface->createActionItem(i, 0);
        if (!action)
            return nullptr;
        // The match goes to the caller undeleted; the kinds tried before it are deleted on the
        // way.
        if (QString::fromLatin1(action->getTypeName()) == typeName)
            return action;
        delete action;
    }
    return nullptr;
}
