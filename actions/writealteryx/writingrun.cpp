// The run of WriteAlteryx: the first row fixes the columns and opens the file;
// every row is encoded, written and handed on; the input's end finishes the file.
#include "actionwritealteryx.h"

#include "fieldtable.h"
#include "rowencoder.h"
#include "targetcacherelease.h"
#include "host/cells.h"
#include "host/mainui.h"
#include "yxdb/blockreadahead.h"
#include "yxdb/yxdbformat.h"
#include "yxdbwriter/recordencoder.h"
#include "yxdbwriter/streamwriter.h"

#include <QLocale>
#include <QSaveFile>
#include <cstring>

namespace
{
// By default as many workers as the reader's read-ahead takes: the cores this
// process may use but the run thread's, at most four, which keep up with it.
int compressingThreads(qint32 setting)
{
    if (setting > 0)
        return setting;
    // With a setting of 0 or less the default applies, and one worker is the least.
    return qMax(1, BlockReadAhead::workersFor(0));
}

const char* hostTypeText(MetaTypeColumn type)
{
    switch (type)
    {
    case MetaTypeFloat:
        return "Float";
    case MetaTypeKey:
        return "Key";
    case MetaTypeString:
        break;
    }
    return "String";
}

// The cell as the person sees it, for a message.
QString cellText(MetaTypeColumn type, const char* cell)
{
    switch (type)
    {
    case MetaTypeFloat:
    {
        double value;
        std::memcpy(&value, cell, 8);
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    case MetaTypeKey:
        return QString::number(Cells::keyCellValue(cell));
    case MetaTypeString:
        break;
    }
    QString text = Cells::stringCellText(cell);
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    return text;
}
} // namespace

void ActionWriteAlteryx::startRun()
{
    // Drops what a run that ended early may have left, including a file not yet committed.
    freeRunMemory();
    rowsWritten = 0;
    badValues = 0;
    finished = false;
    // An earlier run leaves rowStepAfterFirst here, which needs the file and the output row that
    // only the first step sets up.
    rowStep = firstRowStep;
}

bool ActionWriteAlteryx::checkBeforeRun()
{
    QVector<YxdbFieldDeclaration> entries;
    QString problem;
    if (fileName.isEmpty())
        return fail(QStringLiteral("No YXDB file to write?"));
    if (!FieldTable::parse(fields, &entries, &problem))
        return fail(QStringLiteral("Field table of WriteAlteryx: %1").arg(problem));
    return false;
}

// Returns true so that callers can end with return fail(...). From a row step, true means that the
// work is over, by failure or by the input's end; false asks for the next row.
bool ActionWriteAlteryx::fail(const QString& message)
{
    MainUI::addLog(LogLevelError, message);
    if (globalParameters)
        globalParameters->runStatus = YxdbFormat::failedRunStatus;
    stopFlag = true;
    return true;
}

bool ActionWriteAlteryx::openFile(const QVector<YxdbFieldDeclaration>& table)
{
    const QString problem = YxdbWriter::RecordEncoder::tableProblem(table);
    // Tested before anything is opened, so a refused table creates no file.
    if (!problem.isEmpty())
        return fail(QStringLiteral("Cannot write file '%1': %2").arg(expandFile(fileName), problem));
    runTable = table;
    const QString path = expandFile(fileName);
    const int compressing = compressingThreads(threads);
    // Only beside workers: on one core it would take the run's own time.
    if (compressing > 1)
        oldTarget = std::make_unique<TargetCacheRelease>(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a run that
    // fails leaves the old file in place.
    file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Could not write file '%1': %2").arg(path, file->errorString()));
    encoder = std::make_unique<YxdbWriter::RecordEncoder>(table);
    // Takes its layout from the encoder made just before. firstRowStep has set lastColumnTypes for
    // this input by now; without a row it holds its earlier content, but then no row is encoded
    // either.
    rowEncoder = std::make_unique<RowEncoder>(*encoder, lastColumnTypes);
    // The writer works on the file through a plain pointer, so it must be gone before the file is.
    writer = std::make_unique<YxdbWriter::StreamWriter>(file.get(), table, compressing);
    return false;
}

bool ActionWriteAlteryx::firstRowStep(ActionItem* item)
{
    ActionWriteAlteryx* action = static_cast<ActionWriteAlteryx*>(item);
    QVector<YxdbFieldDeclaration> entries;
    QString problem;
    if (!FieldTable::parse(action->fields, &entries, &problem))
        return action->fail(QStringLiteral("Field table of WriteAlteryx: %1").arg(problem));
    const OneRow* row = action->getNextRowFromInPin(0);
    QVector<YxdbFieldDeclaration> table;
    if (!row)
    {
        // Without a row the columns are those the table names.
        table = entries;
        if (action->openFile(table))
            return true;
        return action->finishFile();
    }
    // Names and types outlive the run: the panel builds its table from them.
    action->lastColumnNames = row->getColNamesDeep();
    action->inputLayout = row->layoutStamp();
    action->lastColumnTypes.clear();
    for (int i = 0; i < row->numberOfColumns; ++i)
    {
        const MetaTypeColumn type = row->getMetaType(i).type;
        action->lastColumnTypes.append(type);
        // The column's entry in the field table, found by name, or else the default for its host
        // type.
        table.append(FieldTable::fieldOf(entries, action->lastColumnNames.at(i), type));
    }
    if (action->openFile(table))
        return true;
    OneRow* out = action->getOutputRowForOutputPin(0);
    // Only the first row is copied whole, which gives the output row its columns; later rows pass
    // on just their cell addresses.
    out->copyFrom(row);
    // Written before it is handed on, so a row that fails does not go downstream.
    if (action->writeRow(row))
        return true;
    action->rowStep = rowStepAfterFirst;
    action->setRowReadyForOutput(0);
    return false;
}

bool ActionWriteAlteryx::rowStepAfterFirst(ActionItem* item)
{
    ActionWriteAlteryx* action = static_cast<ActionWriteAlteryx*>(item);
    const OneRow* row = action->getNextRowFromInPin(0);
    if (!row)
        return action->finishFile();
    OneRow* out = action->getOutputRowForOutputPin(0);
    // The address copy and the encoder's steps both count on the first row's columns, so a changed
    // input ends the run. The number in the message is the current row, as rowsWritten counts only
    // those before it.
    if (row->numberOfColumns != out->numberOfColumns || row->layoutStamp() != action->inputLayout)
        return action->fail(QStringLiteral("The input's columns changed during the run at row %1").arg(action->rowsWritten + 1));
    // The output row points at the input's own cells; no cell data is copied.
    std::memcpy(out->cellAddresses, row->cellAddresses, sizeof(char*) * size_t(row->numberOfColumns));
    if (action->writeRow(row))
        return true;
    action->setRowReadyForOutput(0);
    return false;
}

// Tries the direct encoding into the writer's space first. If that returns 0, recordWritten is not
// called, so the bytes left there do not count, and the row is built again cell by cell.
bool ActionWriteAlteryx::writeRow(const OneRow* row)
{
    int room;
    char* space = writer->recordSpace(&room);
    if (const int size = rowEncoder->encode(row->cellAddresses, space, room))
    {
        if (!writer->recordWritten(size))
            return fail(QStringLiteral("Could not write file '%1': %2").arg(expandFile(fileName), writer->errorString()));
        ++rowsWritten;
        return false;
    }
    YxdbWriter::RecordEncoder& record = *encoder;
    // putCell skips missing cells, so without this they would keep the previous row's values.
    record.clear();
    const char* const* cells = row->cellAddresses;
    const MetaTypeColumn* hostTypes = lastColumnTypes.constData();
    for (int i = 0; i < row->numberOfColumns; ++i)
    {
        const MetaTypeColumn type = hostTypes[i];
        const char* cell = cells[i];
        const char* refusal = RowEncoder::putCell(record, i, type, cell);
        if (!refusal)
            continue;
        // The direct encoding gives up a row with a refused value, so such values come through
        // here and are counted.
        if (badValuesAsMissing)
        {
            record.setMissing(i);
            ++badValues;
            continue;
        }
        const YxdbFieldDeclaration& field = runTable.at(i);
        return fail(QStringLiteral("Cannot write the %1 value '%2' of row %3 into column '%4' (%5): %6")
                        .arg(QLatin1String(hostTypeText(type)), cellText(type, cell), QString::number(rowsWritten + 1),
                             field.name, field.type, QLatin1String(refusal)));
    }
    if (!writer->addRecord(record.data(), record.size()))
        return fail(QStringLiteral("Could not write file '%1': %2").arg(expandFile(fileName), writer->errorString()));
    ++rowsWritten;
    return false;
}

// Ends the run by committing the file or giving it up, and returns true in both cases. The writer
// finishes first, since the file must be complete before it replaces the target.
bool ActionWriteAlteryx::finishFile()
{
    // An upstream failure ends the input early: the target stays as it was.
    if (stopFlag || (globalParameters && globalParameters->runStatus == YxdbFormat::failedRunStatus))
    {
        freeRunMemory();
        return true;
    }
    const QString path = expandFile(fileName);
    if (!writer->finish())
        return fail(QStringLiteral("Could not write file '%1': %2").arg(path, writer->errorString()));
    writer.reset();
    // Its destructor waits for the thread, so the old file's pages are dealt with before commit
    // replaces that file.
    oldTarget.reset();
    if (!file->commit())
        return fail(QStringLiteral("Could not write file '%1': %2").arg(path, file->errorString()));
    // With the pointer empty, freeRunMemory below has nothing to cancel.
    file.reset();
    finished = true;
    if (badValues > 0)
        MainUI::addLog(LogLevelError, QStringLiteral("%1 values that did not fit their columns were written as missing in '%2'")
                                          .arg(QString::number(badValues), path));
    freeRunMemory();
    return true;
}

bool ActionWriteAlteryx::freeRunMemory()
{
    // The workers end before the file they write is dropped.
    writer.reset();
    oldTarget.reset();
    // Goes before the encoder, which has to outlive it.
    rowEncoder.reset();
    encoder.reset();
    if (file)
    {
        // A file still held here was not committed; cancelling makes QSaveFile discard it and keep
        // the target.
        file->cancelWriting();
        file.reset();
    }
    return false;
}

float ActionWriteAlteryx::computeCompletion() const
{
    // Without the input's count the part written is not known, only the end.
    if (finished)
        return 1.0f;
    if (expectedRecords <= 0)
        return 0.0f;
    // 50 rows of 200 give 0.25; more rows than expected stay at 1.
    return float(qMin(1.0, double(rowsWritten) / double(expectedRecords)));
}
