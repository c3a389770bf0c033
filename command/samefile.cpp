/*
 * Compares device and inode numbers from stat, so that a command can notice that one of its inputs
 * is also its output.
 */
#include "samefile.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool identify(const QString& path, int standardStream, struct stat* status)
{
    // The open descriptor is asked here, so a file redirected to standard input or output is
    // recognised although its path is unknown.
    if (path == QLatin1String("-"))
        return ::fstat(standardStream, status) == 0;
    return ::stat(QFile::encodeName(path).constData(), status) == 0;
}
} // namespace

bool sameFile(const QString& input, const QString& output)
{
    struct stat in, out;
    if (!identify(input, STDIN_FILENO, &in) || !identify(output, STDOUT_FILENO, &out))
        return false;
    // Devices such as /dev/null may be read and written at once.
    if (!S_ISREG(in.st_mode))
        return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

QString inputWrittenAsOutput(const QStringList& inputs, const QString& output)
{
    for (const QString& input : inputs)
        if (sameFile(input, output))
            return input;
    return QString();
}
