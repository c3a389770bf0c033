#pragma once

#include "rundriver.h"

#include <csignal>

// SIGINT and SIGTERM, caught so that a run stops at the next row and its
// output is settled (a temporary file removed, standard output ending with a
// whole row) before the program ends with 128 + the signal's number.
namespace Interruption
{
void install();
// 130 after SIGINT, 143 after SIGTERM.
int exitStatus();

namespace Detail
{
extern volatile std::sig_atomic_t caught; // the signal's number, 0 before any
}

// Inline: a sink asks after every row.
inline bool requested()
{
    return Detail::caught != 0;
}
} // namespace Interruption

// Passes rows on to another sink and, once an interruption is requested, sets
// the last action's stopFlag: the host's way to stop a run after that row.
// Given a final sink type, the call per row is a direct one.
template <typename Next> class StoppingSink : public RowSink
{
public:
    StoppingSink(Next* next, ActionItem* last) : next(next), last(last) {}
    void columns(const OneRow& row) override
    {
        if (next)
            next->columns(row);
    }
    void consume(const OneRow& row) override
    {
        if (next)
            next->consume(row);
        if (Interruption::requested())
            last->stopFlag = true;
    }

private:
    Next* next;
    ActionItem* last;
};
