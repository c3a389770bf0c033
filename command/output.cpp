#include "output.h"

#include "interruption.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Output::Output(const QString& path) : path(path), standardOutput(path.isEmpty() || path == QLatin1String("-")) {}

Output::~Output()
{
    if (!committed)
        discard();
}

QString Output::name() const
{
    return standardOutput ? QStringLiteral("standard output") : path;
}

bool Output::open()
{
    if (standardOutput)
        return true;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status;
    if (::stat(encoded.constData(), &status) == 0)
    {
        if (S_ISDIR(status.st_mode))
        {
            failure = systemReason(EISDIR);
            return false;
        }
        // Replacing a file the user may not write would be a way around its protection.
        if (::access(encoded.constData(), W_OK) != 0)
        {
            failure = systemReason(errno);
            return false;
        }
        if (!S_ISREG(status.st_mode))
        {
            // A device or a pipe cannot be replaced by a renamed file.
            auto direct = std::make_unique<QFile>(path);
            if (!direct->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            {
                failure = direct->errorString();
                return false;
            }
            file = std::move(direct);
            Interruption::setOutput(this);
            return true;
        }
    }
    // Not forced to end between making the temporary file and telling of it.
    const Interruption::Settling settling;
    auto save = std::make_unique<QSaveFile>(path);
    if (!save->open(QIODevice::WriteOnly))
    {
        failure = save->errorString();
        return false;
    }
    file = std::move(save);
    Interruption::setOutput(this);
    return true;
}

bool Output::write(const char* data, size_t size)
{
    if (!failure.isEmpty())
        return false;
    const std::lock_guard<std::mutex> lock(Interruption::writing());
    if (standardOutput)
    {
        size_t done = 0;
        while (done < size)
        {
            const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                failure = systemReason(errno);
                return false;
            }
            done += size_t(n);
        }
        written += qint64(size);
        return true;
    }
    if (!file)
    {
        failure = QStringLiteral("not open");
        return false;
    }
    if (file->write(data, qint64(size)) != qint64(size))
    {
        failure = file->errorString();
        return false;
    }
    written += qint64(size);
    return true;
}

bool Output::commit()
{
    if (committed)
        return failure.isEmpty();
    const Interruption::Settling settling;
    Interruption::forgetOutput(this);
    committed = true;
    if (standardOutput)
        return failure.isEmpty();
    if (!file)
        return false;
    if (!failure.isEmpty())
    {
        discard();
        return false;
    }
    bool ok;
    if (auto* save = qobject_cast<QSaveFile*>(file.get()))
        ok = save->commit();
    else
    {
        ok = file->flush();
        file->close();
    }
    if (!ok)
        failure = file->errorString();
    file.reset();
    return ok;
}

void Output::discard()
{
    const Interruption::Settling settling;
    Interruption::forgetOutput(this);
    committed = true;
    if (!file)
        return;
    if (auto* save = qobject_cast<QSaveFile*>(file.get()))
        save->cancelWriting();
    file.reset();
}

void Output::abandon()
{
    auto* save = qobject_cast<QSaveFile*>(file.get());
    struct stat own;
    if (!save || ::fstat(save->handle(), &own) != 0 || own.st_nlink == 0)
        return;
    // Its name is Qt's to choose: found in the target's folder by its inode.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    DIR* entries = ::opendir(folder.constData());
    if (!entries)
        return;
    const QByteArray target = QFile::encodeName(QFileInfo(path).fileName());
    while (const dirent* entry = ::readdir(entries))
    {
        struct stat status;
        if (target != entry->d_name && ::fstatat(::dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_dev == own.st_dev && status.st_ino == own.st_ino)
        {
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
            break;
        }
    }
    ::closedir(entries);
}
