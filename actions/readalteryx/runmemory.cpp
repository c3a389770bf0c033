#include "actionalteryxread.h"
#include "yxdb/blocksource.h"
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
        std::free(valueSlots);
        valueSlots = nullptr;
        nullFlagOffsets = nullptr;
        fieldOffsets = nullptr;
    }
    // The workers stop before the file they read is closed.
    framer.stop();
    blocks.reset();
    recordStart = recordEnd = nullptr;
    file.close();
    rowBuffer.deepReset(0);
    decoders = QVector<FieldDecoder>();
    decodeSteps = QVector<DecodeStep>();
    fixedFields = QVector<FixedField>();
    imagePlan = ImagePlan();
    otherSteps = QVector<DecodeStep>();
    boolColumns = QVector<qint32>();
    textColumns = QVector<qint32>();
    imaging = false;
    imagedLeft = 0;
    std::free(runImages);
    runImages = nullptr;
    shapeColumns.reset();
    return false;
}
