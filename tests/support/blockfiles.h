#pragma once

// Files of a record stream in blocks, for the tests of the block and image layers.

#include "yxdb/yxdbformat.h"
#include "yxdb/yxdbheader.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <QtEndian>
#include <cstring>

// The file's bytes on device, positioned at the first block.
inline bool openAtFirstBlock(const QByteArray& file, QBuffer* device)
{
    device->setData(file);
    device->open(QIODevice::ReadOnly);
    YxdbDescription description;
    QString message;
    return !readYxdbDescription(*device, QStringLiteral("f"), &description, &message);
}

// A file of the record stream in blocks of the sizes (the last repeating),
// compressed and stored ones in turn; empty when it cannot be written.
inline QByteArray fileOfStream(const YxdbWriter::Layout& layout, const QByteArray& stream, const QVector<int>& blockSizes)
{
    using namespace YxdbWriter;
    Options options;
    options.blockSizes = blockSizes;
    options.blockKinds = {BlockKind::Compressed, BlockKind::Stored, BlockKind::Compressed};
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    FileWriter writer(&file, layout, options);
    writer.addStreamBytes(stream);
    return writer.finish() ? file.data() : QByteArray();
}

// The file offset of block number (the first being 1), found by stepping over
// the length words from the end of the header's metadata; -1 past the file's end.
inline qint64 blockOffset(const QByteArray& file, int number)
{
    qint32 units;
    std::memcpy(&units, file.constData() + YxdbFormat::metadataUnitsAt, 4);
    qint64 at = YxdbFormat::headerSize + 2 * qint64(qFromLittleEndian(units));
    for (int n = 1; n < number; ++n)
    {
        if (at + 4 > file.size())
            return -1;
        quint32 word;
        std::memcpy(&word, file.constData() + at, 4);
        at += 4 + qint64(qFromLittleEndian(word) & 0x7FFFFFFFu);
    }
    return at <= file.size() ? at : -1;
}
