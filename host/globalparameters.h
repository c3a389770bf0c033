#pragma once

#include "quillmercore_global.h"

#include <QString>

// What the host knows of the graph that a run belongs to.
class QUILLMERCORE_EXPORT GlobalParameters
{
public:
    explicit GlobalParameters(const QString& graphFolder = QString());

    // 0 while a run is fine; 5 once an action has failed it.
    qint32 runStatus = 0;

    // Paths under the graph's folder become relative to it ("data/x.yxdb"),
    // so that a graph moved with its files keeps working; others stay as given.
    QString contractFile(const QString& path) const;
    // The inverse: a relative path is taken from the graph's folder.
    QString expandFile(const QString& path) const;

    QString graphFolder() const { return folder; }

private:
    QString folder;
};
