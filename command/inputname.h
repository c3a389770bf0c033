#pragma once

#include <QFileInfo>
#include <QString>
#include <string>

// One input as the person and the action see it: "-" is standard input, shown as
// such and given to the action as standardInputPath; any other name is made
// absolute, so that the action finds it whatever its own folder.
struct InputName
{
    InputName(const std::string& given, const QString& standardInputPath)
        : shown(given == "-" ? QStringLiteral("standard input") : QString::fromStdString(given)),
          path(given == "-" ? standardInputPath : QFileInfo(QString::fromStdString(given)).absoluteFilePath()),
          standardInput(given == "-")
    {
    }
    QString shown;
    QString path; // what the action is given
    bool standardInput;
};
