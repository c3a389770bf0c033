#include "interruption.h"

#include "output.h"
#include "runnercontext.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

std::atomic<int> Interruption::Detail::caught{0};

namespace
{
using Interruption::Detail::caught;
int wake[2] = {-1, -1};
const char signalByte = 's';
const char quitByte = 'q';

// Long enough for a run that gets its input to reach its next row.
const std::chrono::milliseconds grace(500);

struct Watch
{
    std::mutex writing;
    bool progressDrawn = false; // under writing

    std::mutex mutex; // a forced end holds it until the exit
    std::condition_variable changed;
    int settling = 0;
    bool ended = false; // the program ends, or has reported, on its own
    Output* output = nullptr;
    std::thread thread;
};

// Never destroyed: a signal may still come while the program's statics go.
Watch& watch()
{
    static Watch* const instance = new Watch;
    return *instance;
}

void onSignal(int number)
{
    int none = 0;
    caught.compare_exchange_strong(none, number);
    const int saved = errno;
    if (::write(wake[1], &signalByte, 1) < 0)
    {
        // A full pipe already holds a wake-up.
    }
    errno = saved;
}

[[noreturn]] void forceEnd(Watch& w)
{
    // Kept until the exit: no row or bar is cut, and nothing more goes out.
    w.writing.lock();
    if (w.progressDrawn)
        std::fputs("\r\033[K", stderr);
    if (w.output)
        w.output->abandon();
    printError(Interruption::message(w.output));
    std::fflush(stderr);
    ::_exit(Interruption::exitStatus());
}

void watchForStalls()
{
    Watch& w = watch();
    for (;;)
    {
        char byte;
        const ssize_t n = ::read(wake[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == quitByte)
            return;
        if (byte == signalByte)
            break;
    }
    std::unique_lock<std::mutex> lock(w.mutex);
    // Each time the command stops settling, the run has another grace to end on its own.
    while (w.changed.wait_for(lock, grace, [&] { return w.ended || w.settling > 0; }))
    {
        w.changed.wait(lock, [&] { return w.ended || w.settling == 0; });
        if (w.ended)
            return;
    }
    forceEnd(w);
}
} // namespace

Interruption::Installed::Installed()
{
    Watch& w = watch();
    if (::pipe(wake) != 0)
        wake[0] = wake[1] = -1;
    else
    {
        // The handler never waits.
        ::fcntl(wake[1], F_SETFL, ::fcntl(wake[1], F_GETFL) | O_NONBLOCK);
        ::fcntl(wake[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(wake[1], F_SETFD, FD_CLOEXEC);
        // The watch takes no signal: they interrupt the threads that wait for input.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        w.thread = std::thread(watchForStalls);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read blocked on a terminal or a pipe may return, and the run end.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

Interruption::Installed::~Installed()
{
    Watch& w = watch();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.ended = true;
    }
    w.changed.notify_all();
    if (w.thread.joinable())
    {
        // The watch may be reading the pipe; if it is full, the watch has left it and sees ended.
        while (::write(wake[1], &quitByte, 1) < 0 && errno == EINTR)
        {
        }
        w.thread.join();
    }
}

int Interruption::exitStatus()
{
    const int number = caught.load();
    return 128 + (number ? number : SIGINT);
}

QString Interruption::message(const Output* output)
{
    if (output && !output->isStandardOutput())
        return QStringLiteral("vostrel: interrupted; no output written to %1").arg(output->name());
    return QStringLiteral("vostrel: interrupted");
}

void Interruption::reported()
{
    Watch& w = watch();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.ended = true;
    }
    w.changed.notify_all();
}

std::mutex& Interruption::writing()
{
    return watch().writing;
}

void Interruption::setProgressDrawn(bool drawn)
{
    watch().progressDrawn = drawn;
}

void Interruption::setOutput(Output* output)
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.output = output;
}

void Interruption::forgetOutput(Output* output)
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.output == output)
        w.output = nullptr;
}

Interruption::Settling::Settling()
{
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    ++w.settling;
}

Interruption::Settling::~Settling()
{
    Watch& w = watch();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        --w.settling;
    }
    w.changed.notify_all();
}
