#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class QIODevice;

// A writer of the e2 layout (yxdb/e2layout.h), for test fixtures and benchmarks:
// the header, the UTF-8 metadata, record blocks of a chosen decoded size, blob and
// spatial blocks where the caller puts them, and the index; every compressed part
// raw Snappy after its codec byte. Values are tagged bytes (E2Values below), so
// that a test can also write ones no reader should accept.
namespace E2Writer
{
struct Column
{
    QString name;
    QString type;   // the metadata's type name, written as given
    int size = -1;  // -1: no size attribute
    int scale = -1; // -1: no scale attribute
};

// The UTF-8 metadata for the columns.
QByteArray metadata(const QVector<Column>& columns);

// One tagged value each.
namespace Values
{
QByteArray text(const QByteArray& utf8); // the short form up to 127 bytes, else the long one
QByteArray longText(const QByteArray& utf8); // the long form whatever the length
QByteArray integer(quint64 value);       // the smallest tag that holds it (zero, 1 byte, 2 or 4 with the top bit clear)
QByteArray integerOfWidth(quint64 value, int width); // 1, 2 or 4 bytes
QByteArray zero();
QByteArray singleFloat(float value);
QByteArray doubleValue(double value);
QByteArray date(qint64 days);                      // since 1899-12-30
QByteArray dateTime(qint64 day, qint64 hundredths); // hundredths of a second since midnight
QByteArray boolean(bool value);
// A FixedDecimal from its text ("-12.50"): the digits without leading zeros,
// scale the digits after the point (the scale byte written as given).
QByteArray decimal(const QByteArray& text, int scale);
QByteArray spatial(const QByteArray& shape);
QByteArray inBlobBlock(quint8 tag, qint64 offset); // 0x11 text, 0x12 blob, 0x13 shape
QByteArray null(quint8 tag);
} // namespace Values

struct Options
{
    qint64 blockSize = 4 << 20; // decoded bytes of a record block before it is cut
    quint8 codec = 0x0A;         // the codec byte of every block
    bool listMissingBlock = false; // the index lists one record block more, past the last
    QByteArray metadata;         // replaces the generated metadata when not empty
};

// Streams a file to out: header and metadata at once, blocks as they fill, the
// index at finish().
class FileWriter
{
public:
    FileWriter(QIODevice* out, const QVector<Column>& columns, const Options& options = Options());

    // A record of its values' bytes; refersToBlob sets its flag (and its block's).
    void addRecord(const QByteArray& values, bool refersToBlob = false);
    // A record of a raw length word and bytes, for broken records.
    void addRawRecord(quint32 lengthWord, const QByteArray& bytes);
    // Writes the pending records as a record block now (nothing when none is pending).
    void cutBlock();
    // A blob block written now, before the pending records' block; returns its offset.
    qint64 addBlobBlock(const QByteArray& bytes);
    // A spatial block (type 3) or the spatial index block (type 4) written now,
    // after the pending records' block.
    qint64 addSpatialBlock(quint8 type, const QByteArray& bytes);
    // Raw bytes in the block stream, after the pending records' block.
    void addRawBytes(const QByteArray& bytes);
    // Writes the pending records and the index. False on a write error.
    bool finish();

    qint64 position() const { return at; }
    qint64 recordsWritten() const { return records; }

private:
    void write(const QByteArray& bytes);

    QIODevice* out;
    Options options;
    qint64 at = 0;
    QByteArray pending;
    qint64 pendingCount = 0;
    bool pendingRefers = false;
    qint64 records = 0;
    qint64 spatialIndexAt = -1;
    QVector<QPair<qint64, qint64>> entries;
    bool failed = false;
};

// A whole file in memory: each record its values, in blocks cut by options.blockSize.
QByteArray fileBytes(const QVector<Column>& columns, const QVector<QByteArray>& records, const Options& options = Options());
// Raw Snappy of bytes.
QByteArray snappy(const QByteArray& bytes);
} // namespace E2Writer
