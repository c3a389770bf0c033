#include "interruption.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t caught = 0;

void onSignal(int number)
{
    if (!caught)
        caught = number;
}
} // namespace

void Interruption::install()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read blocked on a terminal or a pipe returns, and the run ends.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interruption::requested()
{
    return caught != 0;
}

int Interruption::exitStatus()
{
    return 128 + (caught ? int(caught) : SIGINT);
}

void StoppingSink::columns(const OneRow& row)
{
    if (next)
        next->columns(row);
}

void StoppingSink::consume(const OneRow& row)
{
    if (next)
        next->consume(row);
    if (Interruption::requested())
        last->stopFlag = true;
}
