/*
 * Releases a run's buffers, file, row and decoders in one call, under a lock, and returns false in
 * every case.
 */
#include "actionalteryxread.h"
#include "shapecolumns.h"

#include <QMutexLocker>
#include <cstdlib>

QMutex ActionAlteryxRead::runMemoryMutex;

bool ActionAlteryxRead::freeRunMemory()
{
    QMutexLocker lock(&runMemoryMutex);
    // The null tests and resets make a repeated or concurrent call release nothing twice.
    if (valueSlots)
    {
        // The two offset arrays share this allocation, so they are reset without a free of their
        // own.
        std::free(valueSlots);
        valueSlots = nullptr;
        nullFlagOffsets = nullptr;
        fieldOffsets = nullptr;
    }
    if (blockBuffer)
    {
        std::free(blockBuffer);
        blockBuffer = nullptr;
    }
    if (recordBuffer)
    {
        std::free(recordBuffer);
        recordBuffer = nullptr;
        recordStart = recordEnd = dataEnd = nullptr;
    }
    // From here on the steps run on every call, whether or not a buffer was left to free.
    file.close();
    rowBuffer.deepReset(0);
    decoders = QVector<FieldDecoder>();
    shapeColumns.reset();
    return false;
}
