/*
 * Drives a run one row per call through rowStep: the first step opens the file, delivers the first
 * row and swaps in the plain step for later ones. A step returns true to end the run, after the
 * last record as well as after a failure, and false when a row is ready. recordsRead decides the
 * end, the progress and the line named in a message.
 */
#include "actionalteryxread.h"
#include "decoders.h"

bool ActionAlteryxRead::checkBeforeRun()
{
    return false;
}

void ActionAlteryxRead::startRun()
{
    rowStep = &ActionAlteryxRead::firstRowStep;
}

float ActionAlteryxRead::computeCompletion() const
{
    // Before a header has been read, or for a file without records, nothing is done yet.
    if (recordCount <= 0)
        return 0.0f;
    return float(double(recordsRead) / double(recordCount));
}

bool ActionAlteryxRead::firstRowStep(ActionItem* action)
{
    auto* self = static_cast<ActionAlteryxRead*>(action);
    if (self->openRecordFile())
        return true;
    self->rowStep = &ActionAlteryxRead::recordStep;
    return self->deliverRecord();
}

bool ActionAlteryxRead::recordStep(ActionItem* action)
{
    return static_cast<ActionAlteryxRead*>(action)->deliverRecord();
}

bool ActionAlteryxRead::failFraming(RecordFramer::Frame frame)
{
    switch (frame)
    {
    case RecordFramer::Frame::InvalidLength:
        return failRun(QStringLiteral("Error: invalid variable part length (%1) at line %2 of file '%3'")
                           .arg(QString::number(framer.invalidLength()), QString::number(recordsRead), expandedFileName()));
    case RecordFramer::Frame::NoMemory:
        return failRun(QStringLiteral("Not enough memory for a record of %1 bytes of file '%2'")
                           .arg(QString::number(framer.neededBytes()), expandedFileName()));
    case RecordFramer::Frame::BlockFailed:
    case RecordFramer::Frame::Record:
        break;
    }
    return failRun(blockFailureMessage(*framer.failedBlock(), expandedFileName(), framer.gatheredBytes()));
}

bool ActionAlteryxRead::deliverRecord()
{
    // The header's count ends the run, not the end of the data; a count of 0 ends it on the first
    // call.
    if (recordsRead == recordCount)
    {
        reportUnreadableShapes();
        freeRunMemory();
        return true;
    }
    const RecordFramer::Frame frame = framer.next(&recordStart, &recordEnd);
    if (frame != RecordFramer::Frame::Record)
        return failFraming(frame);
    rowBuffer.reset();
    const char** cells = getOutputRowForOutputPin(0)->getAllColForWrite();
    const char* record = recordStart;
    for (const DecodeStep& step : qAsConst(decodeSteps))
    {
        // A step without a decoder stands for a run of plain numbers: column is then an index into
        // fixedFields and count the run's length.
        const bool refused = step.decoder ? step.decoder(this, cells, record + step.offset, step.column)
                                          : decodeFixedNumbers(this, cells, record, fixedFields.constData() + step.column, step.count);
        if (refused)
        {
            stopRun();
            return true;
        }
    }
    ++recordsRead;
    setRowReadyForOutput(0);
    return false;
}
