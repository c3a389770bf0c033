/*
 * Runs a chain by pulling from its end: the driver steps the last action, and when an action asks
 * input pin 0 for a row, an UpstreamPin steps the action before it, back to the source. The stop
 * flags and run statuses are cleared first; checks, wiring and startRun come before the first
 * step. Failure is read back from those same flags, and a failed check skips the steps but not
 * freeRunMemory.
 */
#include "rundriver.h"

#include "mainui.h"

#include <memory>
#include <vector>

RowSink::~RowSink() = default;

void RowSink::columns(const OneRow&) {}

namespace
{
// An upstream action seen as the input pin of the next one: each pull runs its
// steps until one hands a row on; the row is read only after that step returned.
class UpstreamPin : public InputPin
{
public:
    explicit UpstreamPin(ActionItem* action) : action(action) {}

    const OneRow* nextRow() override
    {
        while (!ended)
        {
            // To its consumer, a stopped action looks like one that ran out of rows; ended then
            // keeps it from being stepped again.
            if (!action->rowStep || action->stopFlag)
            {
                ended = true;
                break;
            }
            const bool end = action->rowStep(action);
            const bool ready = action->takeRowReady(0);
            // A step that reports the end hands on no row, even if it marked one ready.
            if (end)
                ended = true;
            else if (ready)
                return action->getOutputRowForOutputPin(0);
        }
        return nullptr;
    }

private:
    ActionItem* action;
    bool ended = false;
};

bool hasFailed(const ActionItem* action)
{
    return action->stopFlag || (action->globalParameters && action->globalParameters->runStatus == 5);
}
} // namespace

RunDriver::RunDriver(GlobalParameters* parameters) : parameters(parameters) {}

void RunDriver::setProgressListener(std::function<void(const ActionItem&)> listener, int everyRows)
{
    progress = std::move(listener);
    // Zero and negative intervals become 1, a call after each row.
    progressEvery = everyRows > 0 ? everyRows : 1;
}

RunResult RunDriver::run(const QVector<ActionItem*>& chain, InputPin* source, RowSink* sink)
{
    RunResult result;
    if (chain.isEmpty())
        return result;
    MainUI::takeLog();
    if (parameters)
        parameters->runStatus = 0;
    for (ActionItem* action : chain)
    {
        // A flag left from an earlier run would make hasFailed() end this one after its first
        // step.
        action->stopFlag = false;
        if (action->globalParameters)
            action->globalParameters->runStatus = 0;
    }

    bool checked = true;
    for (ActionItem* action : chain)
    {
        if (action->checkBeforeRun())
        {
            checked = false;
            break;
        }
    }

    if (checked)
    {
        // Actions hold plain pointers to these pins, so each is allocated separately: its address
        // stays the same while the vector grows.
        std::vector<std::unique_ptr<UpstreamPin>> pins;
        chain.first()->connectInputPin(0, source);
        for (int i = 1; i < chain.size(); ++i)
        {
            pins.push_back(std::make_unique<UpstreamPin>(chain.at(i - 1)));
            chain.at(i)->connectInputPin(0, pins.back().get());
        }
        // Started from first to last, with every pin connected, so an action that pulls during
        // startRun meets an upstream that has already started.
        for (ActionItem* action : chain)
            action->startRun();

        ActionItem* last = chain.last();
        bool announced = false;
        int sinceProgress = 0;
        while (last->rowStep)
        {
            const bool end = last->rowStep(last);
            const bool ready = last->takeRowReady(0);
            if (end)
                break;
            if (ready)
            {
                const OneRow* row = last->getOutputRowForOutputPin(0);
                if (sink && !announced)
                    sink->columns(*row);
                announced = true;
                if (sink)
                    sink->consume(*row);
                ++result.rows;
                if (progress && ++sinceProgress >= progressEvery)
                {
                    sinceProgress = 0;
                    progress(*last);
                }
            }
            // The whole chain is asked, since an upstream failure reaches the last action only as
            // an end of input.
            bool stopped = false;
            for (const ActionItem* action : chain)
                stopped = stopped || hasFailed(action);
            if (stopped)
                break;
        }

        // Asked again because the loop can also leave on a reported end, before its own check.
        bool failed = parameters && parameters->runStatus == 5;
        for (const ActionItem* action : chain)
            failed = failed || hasFailed(action);
        if (sink && !announced && !failed)
            sink->columns(*last->getOutputRowForOutputPin(0));
        // The pins die with this block, so no action may keep a pointer to one.
        for (ActionItem* action : chain)
            action->connectInputPin(0, nullptr);
    }

    result.failed = parameters && parameters->runStatus == 5;
    for (const ActionItem* action : chain)
        result.failed = result.failed || hasFailed(action);
    for (ActionItem* action : chain)
        action->freeRunMemory();
    if (progress)
        progress(*chain.last());
    // Taken after freeRunMemory, so messages logged during cleanup are included.
    result.log = MainUI::takeLog();
    return result;
}
