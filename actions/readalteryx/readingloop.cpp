/*
 * Runs the read one row at a time through rowStep, a member function pointer that changes once per
 * run. The first call opens the file and picks the readStep made for the reader's road; later
 * calls go straight to it. A step returns false after handing on a row and true when the run is
 * over.
 */
#include "actionalteryxread.h"
#include "recordsources.h"
#include "host/mainui.h"

bool ActionAlteryxRead::checkBeforeRun()
{
    return false;
}

void ActionAlteryxRead::startRun()
{
    // Set again for each run: a readStep left from the last one would deliver without opening the
    // file.
    rowStep = &ActionAlteryxRead::firstRowStep;
}

// For a window of records 100 to 300, 150 records read give 0.25.
float ActionAlteryxRead::computeCompletion() const
{
    return reader.completion();
}

bool ActionAlteryxRead::freeRunMemory()
{
    // Harmless after a run that reached its end, where the reader has already closed itself.
    reader.close();
    return false;
}

bool ActionAlteryxRead::stopRun()
{
    if (globalParameters)
        globalParameters->runStatus = 5;
    stopFlag = true;
    return true;
}

bool ActionAlteryxRead::firstRowStep(ActionItem* action)
{
    auto* self = static_cast<ActionAlteryxRead*>(action);
    if (self->fileName.isEmpty())
    {
        // A failed earlier run may have left its file and buffers behind.
        self->reader.close();
        MainUI::addLog(LogLevelError, QStringLiteral("No YXDB File to read?"));
        return self->stopRun();
    }
    // open() has logged the reason when it returns true.
    if (self->reader.open(self->expandFile(self->fileName), *self, self->getOutputRowForOutputPin(0)))
        return self->stopRun();
    using Road = RecordReader::Road;
    switch (self->reader.road())
    {
    case Road::Decoded:
        self->rowStep = &ActionAlteryxRead::readStep<Road::Decoded>;
        break;
    case Road::Imaged:
        self->rowStep = &ActionAlteryxRead::readStep<Road::Imaged>;
        break;
    case Road::ImagedWhole:
        self->rowStep = &ActionAlteryxRead::readStep<Road::ImagedWhole>;
        break;
    case Road::ImagedVariable:
        self->rowStep = &ActionAlteryxRead::readStep<Road::ImagedVariable>;
        break;
    case Road::E2:
        self->rowStep = &ActionAlteryxRead::readStep<Road::E2>;
        break;
    }
    // This call owes a row too, or the end for an empty window.
    return self->rowStep(action);
}

template <RecordReader::Road R> bool ActionAlteryxRead::readStep(ActionItem* action)
{
    auto* self = static_cast<ActionAlteryxRead*>(action);
    switch (self->reader.deliver<R>())
    {
    case RecordReader::Step::Row:
        self->setRowReadyForOutput(0);
        return false;
    case RecordReader::Step::End:
        return true;
    case RecordReader::Step::Failed:
        break;
    }
    // Returns true as the normal end does; only runStatus and stopFlag tell them apart.
    return self->stopRun();
}
