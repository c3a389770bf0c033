/*
 * Runs the real program as a child process and returns its exit code and output, and adds small
 * helpers for files. A call is built up in layers: environment, folder and output file first, then
 * the command line, which may be wrapped to drop rights and after that to run on a terminal. The
 * two can... functions tell a test beforehand whether such a wrapping will work on this machine.
 */
#include "commandrun.h"

#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

CommandRun runVostrel(const CommandCall& call)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removal comes first, so a name in both lists ends up set.
    for (const QString& name : call.unset)
        environment.remove(name);
    // Splits at the first equals sign only: A=b=c sets A to b=c.
    for (const QString& pair : call.set)
        environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    if (!call.workingDirectory.isEmpty())
        process.setWorkingDirectory(call.workingDirectory);
    if (!call.outputFile.isEmpty())
        process.setStandardOutputFile(call.outputFile, call.appendOutput ? QIODevice::Append : QIODevice::Truncate);
    QString program = QStringLiteral(VOSTREL_VOSTREL_PATH);
    QStringList arguments = call.arguments;
    // Comes before the terminal step, which then wraps the setpriv command as a whole. Without
    // root there are no rights to drop, and the program runs directly.
    if (call.asUnprivileged && geteuid() == 0)
    {
        arguments = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", program} + arguments;
        program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    }
    if (call.onTerminal)
    {
        QStringList quoted;
        // script takes one shell command, so each argument is put in single quotes, and a quote
        // inside closes, escapes and reopens them: it's becomes 'it'\''s'.
        for (const QString& argument : QStringList{program} + arguments)
            quoted << QLatin1Char('\'') + QString(argument).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
        arguments = QStringList{"-qec", quoted.join(QLatin1Char(' ')), "/dev/null"};
        program = QStandardPaths::findExecutable(QStringLiteral("script"));
    }
    process.start(program, arguments);
    process.waitForStarted();
    if (!call.input.isEmpty())
        process.write(call.input);
    // Gives the program the end of its input. Without this, one that reads standard input to the
    // end would wait until the time runs out.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    CommandRun run;
    // After a crash the exit code has no meaning, so -1 stands in for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CommandRun runVostrel(const QStringList& arguments)
{
    CommandCall call;
    call.arguments = arguments;
    return runVostrel(call);
}

bool canRunOnTerminal()
{
    return !QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty();
}

bool canDropRights()
{
    if (geteuid() != 0)
        return true;
    // nobody must also reach the program: a build in a folder only root may
    // enter (mktemp -d makes one) cannot be run without root's rights.
    static const bool runs = [] {
        // Tried once by a real run and kept for the rest of the process.
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            return false;
        CommandCall call;
        call.arguments = QStringList{QStringLiteral("--version")};
        call.asUnprivileged = true;
        return runVostrel(call).exitCode == 0;
    }();
    return runs;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray sampleFile()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    YxdbWriter::writeSample(&buffer);
    return buffer.data();
}
