#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The vostrel program run as a user runs it, and what it left.
struct VostrelRun
{
    int exitCode = -1; // -1 when it crashed or did not end in time
    QByteArray output;
    QString errors;
};

VostrelRun runVostrel(const QStringList& arguments, int timeoutMs = 120000);
