#include "actionalteryxread.h"

#include <QtEndian>
#include <cstring>

namespace
{
// Records, fixed part and variable length together, must stay addressable with
// 32-bit counts, including the stream's growth step.
const qint64 maxRecordSize = 0x7FFFFFFFLL - 0x40000;
} // namespace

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

bool ActionAlteryxRead::frameRecord()
{
    if (!hasVarPart)
    {
        if (dataEnd - recordStart < fixedSize && ensureRecordBytes(fixedSize))
            return true;
        recordEnd = recordStart + fixedSize;
        return false;
    }
    const qint64 head = qint64(fixedSize) + 4;
    if (dataEnd - recordStart < head && ensureRecordBytes(int(head)))
        return true;
    qint32 variableLength;
    std::memcpy(&variableLength, recordStart + fixedSize, 4);
    variableLength = qFromLittleEndian(variableLength);
    if (variableLength < 0 || head + variableLength > maxRecordSize)
        return failRun(QStringLiteral("Error: invalid variable part length (%1) at line %2 of file '%3'")
                           .arg(QString::number(variableLength), QString::number(recordsRead), expandedFileName()));
    const qint64 total = head + variableLength;
    if (dataEnd - recordStart < total && ensureRecordBytes(int(total)))
        return true;
    recordEnd = recordStart + total;
    return false;
}

bool ActionAlteryxRead::deliverRecord()
{
    if (recordsRead == recordCount)
    {
        reportUnreadableShapes();
        freeRunMemory();
        return true;
    }
    // Most records lie wholly in the buffer: frame those without a call.
    const qint64 valid = dataEnd - recordStart;
    if (!hasVarPart)
    {
        if (valid >= fixedSize)
            recordEnd = recordStart + fixedSize;
        else if (frameRecord())
            return true;
    }
    else
    {
        const qint64 head = qint64(fixedSize) + 4;
        qint32 variableLength = -1;
        if (valid >= head)
        {
            std::memcpy(&variableLength, recordStart + fixedSize, 4);
            variableLength = qFromLittleEndian(variableLength);
        }
        // Anything else, a bad length included, takes the checked way.
        if (variableLength >= 0 && head + variableLength <= valid && head + variableLength <= maxRecordSize)
            recordEnd = recordStart + head + variableLength;
        else if (frameRecord())
            return true;
    }
    rowBuffer.reset();
    const char** cells = getOutputRowForOutputPin(0)->getAllColForWrite();
    const FieldDecoder* decoder = decoders.constData();
    const qint32* offsets = fieldOffsets;
    const char* record = recordStart;
    for (int i = columnCount - 1; i >= 0; --i)
    {
        if (decoder[i](this, cells, record + offsets[i], i))
        {
            stopRun();
            return true;
        }
    }
    ++recordsRead;
    recordStart = recordEnd;
    setRowReadyForOutput(0);
    return false;
}
