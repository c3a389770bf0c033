/*
 * Shortens paths against the graph's folder and lengthens them again; the folder is kept absolute
 * and clean so that a plain prefix comparison works.
 */
#include "globalparameters.h"

#include <QDir>
#include <QFileInfo>

GlobalParameters::GlobalParameters(const QString& graphFolder)
    : folder(graphFolder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(graphFolder).absoluteFilePath()))
{
}

QString GlobalParameters::contractFile(const QString& path) const
{
    if (folder.isEmpty() || path.isEmpty() || QDir::isRelativePath(path))
        return path;
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // The closing slash keeps "/work/g2/a" from matching the folder "/work/g"; a root folder
    // already ends in one.
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (clean.startsWith(base, Qt::CaseSensitive) && clean.size() > base.size())
        return clean.mid(base.size());
    return path;
}

QString GlobalParameters::expandFile(const QString& path) const
{
    if (folder.isEmpty() || path.isEmpty() || !QDir::isRelativePath(path))
        return path;
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}
