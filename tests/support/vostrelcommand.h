#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The vostrel program run as a user runs it, its output and messages collected.
struct CommandRun
{
    int exitCode = -1; // -1 when it did not end normally
    QByteArray output;
    QString errors;
};

CommandRun runVostrel(const QStringList& arguments);
