/*
 * Writes a table through the WriteAlteryx action, reads one back through ReadAlteryx, and walks a
 * file's raw bytes without either action. Writing and reading each set up their own parameters, so
 * only the file links them. The walk goes from the header over the blocks to the index and stops
 * at the first part out of place, keeping what it had gathered.
 */
#include "writtenfile.h"

#include "host/globalparameters.h"
#include "host/rowsource.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <lzf.h>

namespace
{
// Copied out with memcpy because a file offset need not be aligned for T; offset + sizeof(T) must
// lie within bytes.
template <typename T> T at(const QByteArray& bytes, qint64 offset)
{
    T v;
    std::memcpy(&v, bytes.constData() + offset, sizeof v);
    return qFromLittleEndian(v);
}
} // namespace

WriteOutcome writeTable(const QString& path, const QVector<QString>& names, const QVector<QVector<QString>>& rows,
                        const QMap<QString, QString>& settings)
{
    GlobalParameters parameters;
    QMap<QString, QString> attributes = settings;
    attributes.insert(QStringLiteral("fileName"), path);
    std::unique_ptr<ActionItem> writer = makeAction(QStringLiteral("WriteAlteryx"), attributes, &parameters);
    RowSource source(names, rows);
    const RunOutcome run = runChain(&parameters, {writer.get()}, &source);
    return {run.result, run.table};
}

RunOutcome readBack(const QString& path)
{
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> reader = makeAction(
        QStringLiteral("ReadAlteryx"), {{QStringLiteral("fileName"), path}, {QStringLiteral("doBlob"), QStringLiteral("1")}},
        &parameters);
    return runChain(&parameters, {reader.get()});
}

BlockWalk walkBlocks(const QByteArray& file)
{
    BlockWalk walk;
    if (file.size() < 512)
        return walk.problem = QStringLiteral("no header"), walk;
    walk.metadataUnits = at<qint32>(file, 80);
    walk.recordCount = at<qint64>(file, 104);
    walk.indexAt = at<qint64>(file, 96);
    // Metadata is counted in two-byte units after the 512-byte header: 100 units put the first
    // block at 712.
    qint64 position = 512 + 2 * qint64(walk.metadataUnits);
    QByteArray expanded(0x80000, '\0');
    while (position < walk.indexAt)
    {
        if (position + 4 > file.size())
            return walk.problem = QStringLiteral("a block runs past the end"), walk;
        // The top bit marks a block stored uncompressed, the rest is its length: 0x80000010 is 16
        // stored bytes.
        const quint32 word = at<quint32>(file, position);
        const qint64 length = word & 0x7FFFFFFF;
        const bool stored = word & 0x80000000u;
        if (position + 4 + length > walk.indexAt)
            return walk.problem = QStringLiteral("a block runs into the index"), walk;
        int bytes = int(length);
        if (!stored)
        {
            bytes = int(lzf_decompress(file.constData() + position + 4, unsigned(length), expanded.data(),
                                       unsigned(expanded.size())));
            if (bytes == 0)
                return walk.problem = QStringLiteral("a block does not expand"), walk;
        }
        walk.blockOffsets << position;
        walk.streamBytes << bytes;
        walk.stored << stored;
        position += 4 + length;
    }
    // No block may cross indexAt, so this differs only when the metadata already ends beyond the
    // index.
    if (position != walk.indexAt)
        return walk.problem = QStringLiteral("the blocks do not end at the index"), walk;
    const qint32 count = at<qint32>(file, walk.indexAt);
    for (qint32 i = 0; i < count && walk.indexAt + 12 + 8 * i <= file.size(); ++i)
        walk.index << at<qint64>(file, walk.indexAt + 4 + 8 * i);
    // Taken from the declared count, even when the file ends before all the entries.
    walk.indexEnd = walk.indexAt + 4 + 8 * qint64(count);
    return walk;
}

QByteArray fileBytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
