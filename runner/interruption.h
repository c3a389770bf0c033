#pragma once

#include "rundriver.h"

// SIGINT and SIGTERM, caught so that a run stops at the next row and its
// output is settled (a temporary file removed, standard output ending with a
// whole row) before the program ends with 128 + the signal's number.
namespace Interruption
{
void install();
bool requested();
// 130 after SIGINT, 143 after SIGTERM.
int exitStatus();
} // namespace Interruption

// Passes rows on to another sink and, once an interruption is requested, sets
// the last action's stopFlag: the host's way to stop a run after that row.
class StoppingSink : public RowSink
{
public:
    StoppingSink(RowSink* next, ActionItem* last) : next(next), last(last) {}
    void columns(const OneRow& row) override;
    void consume(const OneRow& row) override;

private:
    RowSink* next;
    ActionItem* last;
};
