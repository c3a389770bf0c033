/*
 * Asks the system, from a separate thread, to drop a file's cached pages; without
 * POSIX_FADV_DONTNEED no thread starts.
 */
#include "targetcacherelease.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TargetCacheRelease::TargetCacheRelease(const QString& path)
{
#ifdef POSIX_FADV_DONTNEED
    thread = std::thread([name = QFile::encodeName(path)] {
        // Without waiting for a writer, should the path be a pipe.
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    });
#else
    Q_UNUSED(path);
#endif
}

void TargetCacheRelease::wait()
{
    // A default object, or a second call, has nothing to join.
    if (thread.joinable())
        thread.join();
}
