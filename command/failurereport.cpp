#include "failurereport.h"

#include "output.h"
#include "yxdb/e2file.h"
#include "yxdb/filedescription.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char yxdbSignature[] = "Alteryx Database File";
} // namespace

QString FailureReport::inContext(const QString& message, const QString& shown, const QString& actionPath,
                                 const QVector<QString>& columns)
{
    QString text = message;
    if (actionPath.isEmpty() || !message.contains(actionPath))
        text = shown + QStringLiteral(": ") + text;
    static const QRegularExpression lineAndColumn(QStringLiteral("at line \\d+, column (\\d+)"));
    const QRegularExpressionMatch match = lineAndColumn.match(message);
    if (match.hasMatch())
    {
        bool ok = false;
        const int column = match.captured(1).toInt(&ok);
        if (ok && column >= 0 && column < columns.size())
            text += QStringLiteral(" (column '%1')").arg(columns.at(column));
    }
    return QStringLiteral("vostrel: ") + text;
}

QString FailureReport::unreadableReason(const QString& path)
{
    // Never opened again: a FIFO's opening waits for a writer that may never come.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status;
    if (::stat(encoded.constData(), &status) != 0 || ::access(encoded.constData(), R_OK) != 0)
        return systemReason(errno);
    return S_ISDIR(status.st_mode) ? systemReason(EISDIR) : QString();
}

QString FailureReport::yxdbSignatureHint(const QString& path, const QString& shown)
{
    // A pipe's or a device's bytes were the reader's; a regular file's are there to read again.
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray start = file.read(64);
    if (start.startsWith(yxdbSignature) || hasE2Signature(start.constData(), start.size()))
        return QString();
    // Writers may put their own text where the signature stands; a file whose
    // header and metadata read is a .yxdb file, whatever else failed.
    if (!describeYxdbFile(path).columns.isEmpty())
        return QString();
    return QStringLiteral("vostrel: %1 does not look like a .yxdb file (it does not begin with '%2')")
        .arg(shown, QLatin1String(yxdbSignature));
}
