#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// One run of the real vostrel program: its arguments, what it reads on
// standard input, and what it printed and returned.
struct CommandRun
{
    int exitCode = -1; // -1: it did not end normally
    QByteArray output;
    QString errors;
};

struct CommandCall
{
    QStringList arguments;
    QByteArray input;
    QString workingDirectory;
    QString outputFile;                // standard output goes to this file ("/dev/full", ...)
    bool appendOutput = false;         // >> rather than >
    QStringList unset;                 // environment variables removed
    QStringList set;                   // NAME=VALUE added
    bool asUnprivileged = false;       // as nobody when the tests run as root
    bool onTerminal = false;           // standard output a terminal, through script(1); its line ends are \r\n
};

CommandRun runVostrel(const CommandCall& call);
CommandRun runVostrel(const QStringList& arguments);

// Whether onTerminal can be had: script(1) is there.
bool canRunOnTerminal();

// Whether asUnprivileged can take rights away: as root, through setpriv to
// nobody, who can run the program where it was built.
bool canDropRights();

QByteArray fileBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// The sample .yxdb file the program writes.
QByteArray sampleFile();
