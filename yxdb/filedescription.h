#pragma once

#include "yxdb/yxdbheader.h"

#include <QString>
#include <QVector>

// What a .yxdb file of either layout says of itself before its records: the
// layout and the columns of its metadata. The one description call of the
// programs that look at a file beside the action's run; it reads a regular file
// (an e2 file's index at its end comes first) and gives no columns for a file it
// cannot read, whose reason the action's run gives.
struct YxdbFileDescription
{
    bool e2 = false;
    QVector<YxdbColumnDescription> columns;
    qint64 recordCount = -1; // -1 when the file cannot be read
};

YxdbFileDescription describeYxdbFile(const QString& path);
