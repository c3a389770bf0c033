/*
 * Sets the process's runtime folder variable and puts a filter in front of Qt's message handler.
 */
#include "windowenvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QtMessageHandler qtHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    qtHandler(type, context, message);
}
} // namespace

void prepareWindowEnvironment()
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
    {
        const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray::number(::getuid());
        struct stat status;
        // An existing folder is accepted only if it is a real directory, as lstat does not follow
        // links, owned by this user with mode 0700. Otherwise the variable stays unset.
        const bool made = ::mkdir(folder.constData(), 0700) == 0 ||
                          (::lstat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
                           status.st_uid == ::getuid() && (status.st_mode & 0777) == 0700);
        if (made)
            qputenv("XDG_RUNTIME_DIR", folder);
    }
    // Call this once: quietHandler passes messages on to the handler returned here, which must not
    // be itself.
    qtHandler = qInstallMessageHandler(quietHandler);
}
