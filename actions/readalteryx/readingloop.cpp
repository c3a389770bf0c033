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
    self->rowStep = self->imaging && self->otherSteps.isEmpty() && !self->imagePlan.variable
                        ? &ActionAlteryxRead::imagedRecordStep
                        : &ActionAlteryxRead::recordStep;
    return self->deliverRecord();
}

bool ActionAlteryxRead::recordStep(ActionItem* action)
{
    return static_cast<ActionAlteryxRead*>(action)->deliverRecord();
}

bool ActionAlteryxRead::imagedRecordStep(ActionItem* action)
{
    auto* self = static_cast<ActionAlteryxRead*>(action);
    // No decoder runs and nothing is allocated: the slots are the whole record.
    if (self->imagedLeft > 0 && self->cellsOnImages && self->recordsRead != self->recordCount)
    {
        --self->imagedLeft;
        self->imagedRecord += self->fixedSize;
        std::memcpy(self->valueSlots + self->imageFrom, self->imagedValues, size_t(self->imagePlan.imageSize));
        self->imagedValues += self->imagePlan.imageSize;
        ++self->recordsRead;
        self->setRowReadyForOutput(0);
        return false;
    }
    return self->deliverRecord();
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
    if (recordsRead == recordCount)
    {
        reportUnreadableShapes();
        freeRunMemory();
        return true;
    }
    if (imaging)
    {
        if (imagedLeft == 0)
        {
            imagedLeft = runImages ? imageNextRun() : framer.takeImagedRecords(imagePlan, &imagedRecord, &imagedValues);
            imagedFirst = imagedRecord;
        }
        if (imagedLeft > 0)
            return imagePlan.variable ? deliverImagedVariableRecord() : deliverImagedRecord();
        // The decoders set the Bool cells again.
        cellsOnImages = false;
    }
    const RecordFramer::Frame frame = framer.next(&recordStart, &recordEnd);
    if (frame != RecordFramer::Frame::Record)
        return failFraming(frame);
    rowBuffer.reset();
    const char** cells = getOutputRowForOutputPin(0)->getAllColForWrite();
    const char* record = recordStart;
    for (const DecodeStep& step : qAsConst(decodeSteps))
    {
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

qint64 ActionAlteryxRead::imageNextRun()
{
    const char* records = nullptr;
    const qint64 whole = framer.wholeRecords(recordsPerImagedRun, &records);
    // A refused value stops the run before its record, which the decoders then refuse.
    const qint64 imaged = whole > 0 ? imageRecords(imagePlan, records, whole, runImages) : 0;
    framer.skipRecords(imaged);
    imagedRecord = records;
    imagedValues = runImages;
    return imaged;
}

void ActionAlteryxRead::putBoolCellsOnSlots(const char** cells)
{
    if (cellsOnImages)
        return;
    for (const qint32 column : qAsConst(boolColumns))
        cells[column] = valueSlots + 8 * column;
    cellsOnImages = true;
}

bool ActionAlteryxRead::deliverImagedVariableRecord()
{
    --imagedLeft;
    const char* image = imagedValues;
    imagedValues += imagePlan.imageSize;
    recordStart = imagedRecord;
    recordEnd = imagedRecord = imagedFirst + imageEnd(imagePlan, image);
    const char** cells = getOutputRowForOutputPin(0)->getAllColForWrite();
    putBoolCellsOnSlots(cells);
    std::memcpy(valueSlots + imageFrom, image, size_t(imagePlan.slotsSize));
    const char* const* texts = imagedCells(imagePlan, image);
    const qint32* columns = textColumns.constData();
    for (qint32 i = 0, n = textColumns.size(); i < n; ++i)
        cells[columns[i]] = texts[i];
    ++recordsRead;
    setRowReadyForOutput(0);
    return false;
}

bool ActionAlteryxRead::deliverImagedRecord()
{
    --imagedLeft;
    recordStart = imagedRecord;
    imagedRecord += fixedSize;
    recordEnd = imagedRecord;
    rowBuffer.reset();
    const char** cells = getOutputRowForOutputPin(0)->getAllColForWrite();
    putBoolCellsOnSlots(cells);
    const char* image = imagedValues;
    imagedValues += imagePlan.imageSize;
    if (otherSteps.isEmpty())
        std::memcpy(valueSlots + imageFrom, image, size_t(imagePlan.imageSize));
    else
    {
        // In the steps' order, so that a refused value leaves the slots as decoding would.
        for (const DecodeStep& step : qAsConst(decodeSteps))
        {
            if (!step.decoder)
            {
                for (const FixedField *f = fixedFields.constData() + step.column, *end = f + step.count; f != end; ++f)
                    std::memcpy(f->slot, image + (8 * f->column - imageFrom), 8);
            }
            else if (step.decoder(this, cells, recordStart + step.offset, step.column))
            {
                stopRun();
                return true;
            }
        }
    }
    ++recordsRead;
    setRowReadyForOutput(0);
    return false;
}
