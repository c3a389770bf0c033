#pragma once

#include "tests/support/testhost.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

// What the tests of the writer share: a table written by the WriteAlteryx
// action through the host, and a file read back by the real ReadAlteryx.
struct WriteOutcome
{
    RunResult result;
    CollectedTable passed; // the rows the writer handed on
};

// Writes rows of text columns (a null QString is a missing cell) to path.
WriteOutcome writeTable(const QString& path, const QVector<QString>& names, const QVector<QVector<QString>>& rows,
                        const QMap<QString, QString>& settings = {});

// Every row of the file as ReadAlteryx delivers it, blobs as text.
RunOutcome readBack(const QString& path);

QByteArray fileBytesOf(const QString& path);

// The file's blocks as the header and the block stream place them.
struct BlockWalk
{
    qint32 metadataUnits = 0;
    qint64 recordCount = 0;
    qint64 indexAt = 0;
    QVector<qint64> blockOffsets;
    QVector<int> streamBytes; // what each block expands to
    QVector<bool> stored;
    QVector<qint64> index;    // the block index's entries
    qint64 indexEnd = 0;      // where the index ends
    QString problem;          // empty when the walk found every part in place
};
BlockWalk walkBlocks(const QByteArray& file);
