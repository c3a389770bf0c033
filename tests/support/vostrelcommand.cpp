/*
 * Runs the vostrel program with the given arguments, waits up to 60 seconds for it and returns its
 * exit code and both output streams.
 */
#include "vostrelcommand.h"

#include <QProcess>

CommandRun runVostrel(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), arguments);
    process.waitForFinished(60000);
    CommandRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}
