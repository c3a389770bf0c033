/*
 * Finds an input's column names by its suffix, compared in lower case. A .csv file is opened only
 * for its header, while a .yxdb file goes through a ReadAlteryx action that is checked, started
 * and stepped once. Any other suffix is an error.
 */
#include "inputcolumns.h"

#include "host/actionitem.h"
#include "csvinput.h"
#include "host/globalparameters.h"
#include "host/mainui.h"
#include "runnercontext.h"

#include <QFileInfo>
#include <memory>

namespace
{
// The reader's first step declares the output columns; no record needs to be read beyond it.
QStringList yxdbColumns(RunnerContext& context, const QString& path, QString* error)
{
    // Declared before the reader, so that it is destroyed after the action that was given its
    // address.
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> reader =
        context.makeAction(QStringLiteral("ReadAlteryx"), {QStringLiteral("fileName=") + path}, &parameters);
    if (!reader)
    {
        *error = QStringLiteral("cannot make a ReadAlteryx action to read %1").arg(path);
        return {};
    }
    // This result is dropped: only what the second call returns, after the run, goes into the
    // error text.
    MainUI::takeLog();
    QStringList columns;
    // A true result means that the check failed: the run is skipped and columns stays empty.
    if (!reader->checkBeforeRun())
    {
        reader->startRun();
        if (reader->rowStep)
            reader->rowStep(reader.get());
        if (parameters.runStatus != 5 && !reader->stopFlag)
        {
            const QVector<QString> names = reader->getOutputRowForOutputPin(0)->getColNamesDeep();
            columns = QStringList(names.begin(), names.end());
        }
    }
    reader->freeRunMemory();
    const QStringList log = MainUI::takeLog();
    // A stopped run reports its log, or a general message when the log is empty. A run that was
    // not stopped but gave no columns still sets *error, so an empty list comes with a reason.
    if (parameters.runStatus == 5 || reader->stopFlag)
        *error = log.isEmpty() ? QStringLiteral("cannot read the columns of %1").arg(path) : log.join('\n');
    else if (columns.isEmpty())
        *error = QStringLiteral("ReadAlteryx delivers no column for %1").arg(path);
    return columns;
}
} // namespace

QStringList inputColumns(RunnerContext& context, const QString& path, QString* error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
    {
        CsvInput csv;
        if (!csv.open(path))
        {
            *error = csv.error();
            return {};
        }
        const QVector<QString> names = csv.columnNames();
        return QStringList(names.begin(), names.end());
    }
    if (suffix == QLatin1String("yxdb"))
        return yxdbColumns(context, path, error);
    *error = QStringLiteral("%1: an input is a .csv or a .yxdb file").arg(path);
    return {};
}
