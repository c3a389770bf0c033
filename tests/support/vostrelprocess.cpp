/*
 * Runs the vostrel program with the given arguments, waits up to timeoutMs milliseconds and
 * returns its exit code and both output streams.
 */
#include "vostrelprocess.h"

#include <QProcess>

VostrelRun runVostrel(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), arguments);
    process.waitForFinished(timeoutMs);
    VostrelRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}
