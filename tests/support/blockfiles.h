#pragma once

// Files of a record stream in blocks, for the tests of the block and image layers.

#include "yxdb/yxdbheader.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>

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
