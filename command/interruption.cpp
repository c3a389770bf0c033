#include "interruption.h"

#include "output.h"
#include "runnercontext.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

std::atomic<int> Interruption::Detail::caught{0};

namespace
{
using Interruption::Detail::caught;

// SIGINT and SIGTERM are blocked in every thread and taken by the watch
// thread, synchronously: a handler may run on whichever thread the signal
// lands on, and under a sanitizer only once that thread calls into it again,
// which a thread waiting for ever never does. The watch then wakes the main
// thread, whose blocked call (a read of input, the opening of a FIFO) returns.
int wakeSignal()
{
    return SIGRTMIN;
}
// Ends the watch, sent to it alone.
int quitSignal()
{
    return SIGRTMIN + 1;
}
// Whether the signal came ignored from the program that started this one (a
// shell's background job ignores SIGINT): it stays ignored.
bool inheritedIgnored(int number)
{
    struct sigaction current = {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The signals that end a run, as they were found when the watch began.
const bool& intIgnored()
{
    static const bool ignored = inheritedIgnored(SIGINT);
    return ignored;
}
const bool& termIgnored()
{
    static const bool ignored = inheritedIgnored(SIGTERM);
    return ignored;
}

// What the watch takes: the signals that end a run, and its quit.
sigset_t takenSignals()
{
    sigset_t taken;
    sigemptyset(&taken);
    if (!intIgnored())
        sigaddset(&taken, SIGINT);
    if (!termIgnored())
        sigaddset(&taken, SIGTERM);
    sigaddset(&taken, quitSignal());
    return taken;
}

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
    pthread_t mainThread;
    std::thread thread;
};

// Never destroyed: a signal may still come while the program's statics go.
Watch& watch()
{
    static Watch* const instance = new Watch;
    return *instance;
}

// Only so that a blocked call returns with EINTR (no SA_RESTART).
void onWake(int)
{
}

// The watch's thread, while it takes the signals.
std::atomic<bool> watching{false};
pthread_t watchThread;

// A thread that does not block the signals (none is started so) hands them to the watch.
void onSignal(int number)
{
    if (watching.load())
    {
        const int saved = errno;
        ::pthread_kill(watchThread, number);
        errno = saved;
        return;
    }
    int none = 0;
    caught.compare_exchange_strong(none, number);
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
    const sigset_t awaited = takenSignals();
    int number;
    do
        number = ::sigwaitinfo(&awaited, nullptr);
    while (number < 0);
    if (number == quitSignal())
        return;
    int none = 0;
    caught.compare_exchange_strong(none, number);
    ::pthread_kill(w.mainThread, wakeSignal());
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
    w.mainThread = ::pthread_self();
    intIgnored();
    termIgnored();
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read blocked on a terminal or a pipe returns, and the run ends.
    action.sa_handler = onWake;
    sigaction(wakeSignal(), &action, nullptr);
    // Blocked here, before any other thread starts: every thread inherits it.
    const sigset_t taken = takenSignals();
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    // The watch takes no signal but those it waits for.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    w.thread = std::thread(watchForStalls);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    watchThread = w.thread.native_handle();
    watching.store(true);
    action.sa_handler = onSignal;
    if (!intIgnored())
        sigaction(SIGINT, &action, nullptr);
    if (!termIgnored())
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
    watching.store(false);
    // Waiting for a signal, or for the end of a grace, which ended ends.
    ::pthread_kill(w.thread.native_handle(), quitSignal());
    w.thread.join();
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
