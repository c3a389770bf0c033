#include "output.h"

#include "gzipstream.h"
#include "interruption.h"
#include "jsonarray.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace
{
// A reader that went away ends the program as it ends cat, whichever thread
// wrote: the writer's workers block every signal, so theirs is unblocked here.
[[noreturn]] void endAsBrokenPipe()
{
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);
}

// Every byte or the system's reason, taken on the thread that met it. A short
// write is followed by another, which gives the reason (a full disk, a file
// size limit).
bool writeAll(int fd, const char* data, size_t size, QString* failure)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                endAsBrokenPipe();
            *failure = systemReason(errno);
            return false;
        }
        done += size_t(n);
    }
    return true;
}
} // namespace

Output::Output(const QString& path) : path(path), standardOutput(path.isEmpty() || path == QLatin1String("-"))
{
    if (!standardOutput && path.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        gzip = std::make_unique<GzipStream>();
}

void Output::writeJsonArray()
{
    array = std::make_unique<JsonArray>();
}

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
    if (!standardOutput && !file)
    {
        failure = QStringLiteral("not open");
        return false;
    }
    const bool ok = array ? array->write(data, size, [this](const char* d, size_t n) { return send(d, n); })
                          : send(data, size);
    if (!ok)
        return false;
    written += qint64(size);
    return true;
}

bool Output::send(const char* data, size_t size)
{
    if (gzip)
    {
        if (gzip->write(data, size, [this](const char* d, size_t n) { return writeAll(file->handle(), d, n, &failure); }))
            return true;
        if (failure.isEmpty())
            failure = QStringLiteral("the compression failed");
        return false;
    }
    // Straight to the descriptor: nothing waits in a buffer whose failure would come too late.
    return writeAll(standardOutput ? STDOUT_FILENO : file->handle(), data, size, &failure);
}

bool Output::finishStreams()
{
    if (!failure.isEmpty())
        return false;
    const std::lock_guard<std::mutex> lock(Interruption::writing());
    if (array && !array->close([this](const char* d, size_t n) { return send(d, n); }))
        return false;
    if (gzip && !gzip->finish([this](const char* d, size_t n) { return writeAll(file->handle(), d, n, &failure); }))
    {
        if (failure.isEmpty())
            failure = QStringLiteral("the compression failed");
        return false;
    }
    array.reset();
    gzip.reset();
    return true;
}

bool Output::commit()
{
    if (committed)
        return failure.isEmpty();
    const Interruption::Settling settling;
    Interruption::forgetOutput(this);
    committed = true;
    if (file || standardOutput)
        finishStreams();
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
    {
        // A file system that takes the bytes at write may still refuse them when
        // they go to its disk: the temporary file replaces the target only after that.
        if (::fdatasync(save->handle()) != 0 && errno != EINVAL)
        {
            failure = systemReason(errno);
            save->cancelWriting();
            file.reset();
            return false;
        }
        ok = save->commit();
    }
    else
    {
        file->close();
        ok = file->error() == QFileDevice::NoError;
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
