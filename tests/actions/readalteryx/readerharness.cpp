/*
 * Runs the ReadAlteryx action on fixture files for the tests, in two ways. readYxdbFile runs it to
 * its end through runChain and copies the failure, log and table into a ReadOutcome. SteppedRun
 * keeps the action and advances it one step per call, so a test can stop, rerun or delete it
 * halfway; start must come before the first step. Both set fileName from the path they are given.
 */
#include "readerharness.h"

#include "host/globalparameters.h"
#include "host/mainui.h"

#include <gtest/gtest.h>

FixtureFiles::FixtureFiles()
{
    EXPECT_TRUE(dir.isValid());
}

QString FixtureFiles::write(const QByteArray& bytes, const QString& name)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(YxdbWriter::writeFile(path, bytes)) << path.toStdString();
    return path;
}

QString FixtureFiles::path(const QString& name) const
{
    return dir.filePath(name);
}

ReadOutcome readYxdbFile(const QString& path, Settings settings)
{
    settings.insert(QStringLiteral("fileName"), path);
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = makeAction(QStringLiteral("ReadAlteryx"), settings, &parameters);
    ReadOutcome outcome;
    if (!action)
    {
        // An action that couldn't be made counts as a failed read with an empty log and table.
        outcome.failed = true;
        return outcome;
    }
    RunOutcome run = runChain(&parameters, {action.get()});
    outcome.failed = run.result.failed;
    outcome.runStatus = parameters.runStatus;
    outcome.log = run.result.log;
    outcome.table = run.table;
    return outcome;
}

ReadOutcome readYxdbBytes(const QByteArray& bytes, const Settings& settings)
{
    FixtureFiles files;
    return readYxdbFile(files.write(bytes), settings);
}

QString fileMessage(const char* format, const QString& path)
{
    return QString::fromLatin1(format).arg(path);
}

QString hostHexText(const QByteArray& bytes)
{
    QString out = QStringLiteral("0x");
    const char* digits = "0123456789ABCDEF";
    for (char b : bytes)
    {
        // The low half of each byte comes first, so the byte 0x1F is written as F1. The cast keeps
        // bytes from 0x80 up from giving a negative index.
        out += QLatin1Char(digits[quint8(b) & 15]);
        out += QLatin1Char(digits[quint8(b) >> 4]);
    }
    return out;
}

QVector<YxdbWriter::Column> columnsOf(const QStringList& descriptions)
{
    QVector<YxdbWriter::Column> columns;
    for (const QString& description : descriptions)
    {
        const QStringList parts = description.split(QLatin1Char(':'));
        YxdbWriter::Column column;
        column.name = parts.value(0);
        column.type = parts.value(1);
        // Without a third part the size keeps the column's default, as in "n:Int32".
        if (parts.size() > 2)
            column.size = parts.at(2).toInt();
        columns.append(column);
    }
    return columns;
}

SteppedRun::SteppedRun(const QString& path, Settings settings)
{
    settings.insert(QStringLiteral("fileName"), path);
    item = makeAction(QStringLiteral("ReadAlteryx"), settings, &globals);
    EXPECT_TRUE(item);
    MainUI::takeLog();
}

SteppedRun::~SteppedRun()
{
    if (item)
        item->freeRunMemory();
}

bool SteppedRun::step()
{
    // The end is kept and returned last, because the step may also have made a row ready, which
    // still has to reach the sink.
    const bool end = item->rowStep(item.get());
    if (item->takeRowReady(0))
    {
        const OneRow* row = item->getOutputRowForOutputPin(0);
        // The sink gets the columns once, ahead of its first row.
        if (!collected.columnsSeen)
            sink.columns(*row);
        sink.consume(*row);
    }
    return end;
}

CellValue SteppedRun::outputCell(int column)
{
    return readCell(*item->getOutputRowForOutputPin(0), column);
}
