#pragma once

#include "host/rundriver.h"

#include <QString>
#include <atomic>
#include <mutex>

class Output;

// SIGINT and SIGTERM, caught so that a run stops at the next row and its
// output is settled (a temporary file removed, standard output ending with a
// whole row) before the program ends with 128 + the signal's number.
//
// A run can only stop at a row it gets to: one waiting for input that never
// comes (a pipe or FIFO whose writer stalls) is ended by a watch thread a
// short while after the signal instead. That forced end writes nothing more,
// removes a named temporary file of the output, clears the progress bar,
// prints "interrupted" and exits at once; unless the command is settling its
// run itself by then.
namespace Interruption
{
// The watch, for the life of the object: it takes the two signals, which the
// thread that makes it blocks, so make it before any other thread starts (they
// inherit the block; so would a program started, and none is). The thread that
// made it is woken from a blocked call by the signal, which then returns EINTR.
class Installed
{
public:
    Installed();
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

namespace Detail
{
extern std::atomic<int> caught; // the signal's number, 0 before any
}

// Inline: a sink asks after every row.
inline bool requested()
{
    return Detail::caught.load(std::memory_order_relaxed) != 0;
}
// 130 after SIGINT, 143 after SIGTERM.
int exitStatus();
// "vostrel: interrupted", and that nothing was written to a file output.
QString message(const Output* output);
// The command has reported the interruption and is ending: no end is forced.
void reported();

// Held while bytes go out (rows, the progress bar): a forced end never cuts them.
std::mutex& writing();
// Under writing(): whether a progress bar stands on standard error.
void setProgressDrawn(bool drawn);

// The file output being written, which a forced end gives up (see
// Output::abandon); forgetOutput when it is settled. Both wait (for ever)
// while a forced end is under way.
void setOutput(Output* output);
void forgetOutput(Output* output);

// While one lives, no end is forced: the command settles its output (makes,
// commits or drops a temporary file) and reports its run itself. It waits (for
// ever) if a forced end is already under way.
class Settling
{
public:
    Settling();
    ~Settling();
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;
};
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
