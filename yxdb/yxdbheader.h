#pragma once

#include <QString>
#include <QVector>

class QIODevice;

// The part of a .yxdb file before its block stream: the 512-byte header and the
// UTF-16 XML record metadata that describes the columns.

struct YxdbHeader
{
    qint32 metadataUnits = 0; // metadata length in UTF-16 units (may be negative in a broken file)
    qint64 recordCount = 0;
    bool compressed = false;
};

// A column as the metadata describes it: the attributes, absent ones empty.
struct YxdbColumnDescription
{
    QString name;
    QString type;
    QString size;
    QString scale{}; // FixedDecimal: digits after the point
};

struct YxdbDescription
{
    YxdbHeader header;
    QVector<YxdbColumnDescription> columns;
    QString metadataText; // the metadata as stored
};

// How described columns divide by their values, for planning before a run:
// text (String, WString, V_String, V_WString, Date, DateTime, Time), the
// variable among them, binary values (Blob, SpatialObj), and the rest.
struct YxdbColumnMix
{
    int text = 0;
    int variableText = 0;
    int binary = 0;
    int other = 0;
};
YxdbColumnMix columnMix(const QVector<YxdbColumnDescription>& columns);

// The three fields of the header's 512 bytes at bytes.
YxdbHeader parseYxdbHeader(const char* bytes);

// Reads the header and metadata from device, positioned at the file's start;
// path is the file name that messages show. On success returns false with the
// device at the first block. On failure returns true with *message set (nothing
// is logged) and the device wherever the failure left it. Fails for: a short header,
// a negative record count, a negative, too large or short metadata length, no
// memory for the metadata, or metadata without a "RecordInfo" element at the
// document or one level below it.
bool readYxdbDescription(QIODevice& device, const QString& path, YxdbDescription* description, QString* message);
