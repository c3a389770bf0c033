#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What the command adds around an action's own messages about an input file:
// the file, the column a line and column refer to, the system's reason and
// hints. The action's text itself is never changed.
namespace FailureReport
{
// "vostrel: MESSAGE" when the message names actionPath (the path the action
// was given), else "vostrel: SHOWN: MESSAGE"; a message that names a line and a
// 0-based column also gets " (column 'NAME')".
QString inContext(const QString& message, const QString& shown, const QString& actionPath,
                  const QVector<QString>& columns);

// Why the file cannot be read, in the system's words ("No such file or
// directory", "Is a directory", "Permission denied"), from its status
// without opening it; empty when it can.
QString unreadableReason(const QString& path);

// For a file that failed at its opening: a hint when its first bytes are not
// those of a .yxdb file of either layout; empty otherwise, and for a pipe or a
// device, which is not opened again.
QString yxdbSignatureHint(const QString& path, const QString& shown);
} // namespace FailureReport
