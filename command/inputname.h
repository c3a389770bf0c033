#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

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

// The inputs as the command line names them; false, with nothing else done, when
// standard input ("-") is named more than once: it can be read once.
inline bool namedInputs(const std::vector<std::string>& files, QStringList* inputs)
{
    for (const std::string& file : files)
        *inputs << QString::fromStdString(file);
    return inputs->count(QStringLiteral("-")) <= 1;
}

// Whether -o names a folder for one output per input: it ends in '/' or is one.
inline bool isFolderTarget(const std::string& output)
{
    if (output.empty() || output == "-")
        return false;
    return output.back() == '/' || QFileInfo(QString::fromStdString(output)).isDir();
}
