#include "interruption.h"

namespace
{
void onSignal(int number)
{
    if (!Interruption::Detail::caught)
        Interruption::Detail::caught = number;
}
} // namespace

volatile std::sig_atomic_t Interruption::Detail::caught = 0;

void Interruption::install()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read blocked on a terminal or a pipe returns, and the run ends.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Interruption::exitStatus()
{
    return 128 + (Interruption::Detail::caught ? int(Interruption::Detail::caught) : SIGINT);
}
