#pragma once

#include <QString>
#include <thread>

// Drops, on a thread of its own, the cached pages of the file a run is about to
// replace. Replacing a file frees its pages in the call that replaces it, at
// the very end of the run and in series with it; the file's bytes are on the
// disk and stay as they were, so they are let go while the run goes on instead.
// A path that is not a regular file, or cannot be opened, is left alone.
class TargetCacheRelease
{
public:
    TargetCacheRelease() = default;
    explicit TargetCacheRelease(const QString& path);
    ~TargetCacheRelease() { wait(); }
    TargetCacheRelease(const TargetCacheRelease&) = delete;
    TargetCacheRelease& operator=(const TargetCacheRelease&) = delete;

    // Until the pages are let go (at once when there is nothing to do).
    void wait();

private:
    std::thread thread;
};
