#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class QIODevice;

// What a .yxdb file of either layout tells of itself without a record being
// decoded: its header, its metadata and the framing of its blocks (lengths read,
// payloads passed by; a classic LZF block's expanded size counted from its
// control bytes, an e2 block's from its own fields).

struct YxdbColumnFacts
{
    QString name;
    QString type;
    QString size;  // as the metadata gives them; empty when absent
    QString scale;
    QString source;
    QString description;
};

// An element of the metadata beside "RecordInfo": its name, its attributes
// ("name=value", in their order) and its text.
struct YxdbMetadataElement
{
    QString name;
    QStringList attributes;
    QString text;
};

struct YxdbBlockFacts
{
    qint64 count = 0;
    qint64 compressedBytes = 0; // the payloads as stored, framing aside
    qint64 expandedBytes = 0;   // the record stream (classic), the blocks' decoded bytes (e2)
    qint64 stored = 0;          // blocks stored uncompressed
};

enum class SpatialIndex
{
    Absent,
    Present,
    NotRead, // a classic file's header fields beyond the three the reader takes are not read
};

struct YxdbFacts
{
    bool e2 = false;
    qint64 recordCount = 0;
    QVector<YxdbColumnFacts> columns;
    YxdbBlockFacts blocks;
    SpatialIndex spatialIndex = SpatialIndex::NotRead;
    QVector<YxdbMetadataElement> otherElements;
};

// Reads the facts of the file open in device (random access, at its start);
// path is the name messages show. False on success; true with *message set for
// a damaged header, metadata or block framing (the reader's own messages), or a
// corrupt LZF block.
bool readYxdbFacts(QIODevice& device, const QString& path, YxdbFacts* facts, QString* message);

// The bytes an LZF block of length bytes expands to, from its control bytes
// alone; -1 when the block is corrupt.
qint64 lzfExpandedLength(const char* bytes, qint64 length);
