#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <limits>

class QIODevice;

// A small writer of .yxdb files, for test fixtures, samples and benchmarks: every
// field type, stored, compressed and uncompressed blocks of chosen sizes, records
// across block boundaries, and the raw pieces that broken files are made of.
namespace YxdbWriter
{
struct Column
{
    QString name;
    QString type;  // the metadata's type name, written as given
    int size = -1; // -1: no size attribute
};

// Where each field of a layout sits, by the format's type table.
class Layout
{
public:
    explicit Layout(const QVector<Column>& columns);

    const QVector<Column>& columns() const { return cols; }
    int fieldOffset(int column) const { return offsets.at(column); }
    int fieldWidth(int column) const { return widths.at(column); }
    int fixedSize() const { return int(fixed); }
    bool hasVariablePart() const { return variable; }
    // The type name's canonical form ("V_String", ...); empty if unknown to the writer.
    QString canonicalType(int column) const { return kinds.at(column); }

private:
    QVector<Column> cols;
    QVector<int> offsets;
    QVector<int> widths;
    QVector<QString> kinds;
    qint64 fixed = 0;
    bool variable = false;
};

// How a variable value is written.
enum class VarForm
{
    Auto,       // tiny up to 3 bytes (one unit for V_WString), else short or long length
    Tiny,       // inside the entry
    ShortLength, // one length byte (up to 127 bytes)
    LongLength, // four length bytes
};

// The bytes of one record. Columns start missing.
class Record
{
public:
    explicit Record(const Layout& layout);

    Record& setMissing(int column);
    Record& setInteger(int column, qint64 value); // Byte, Int16, Int32, Int64
    Record& setBoolByte(int column, quint8 raw);  // Bool: 0, 1, or anything else (missing)
    Record& setFloat(int column, float value);
    Record& setDouble(int column, double value);
    // 8-bit text (String, Date, Time, DateTime, FixedDecimal, V_String) or bytes (Blob, SpatialObj).
    Record& setBytes(int column, const QByteArray& bytes, VarForm form = VarForm::Auto);
    // UTF-16 text (WString, V_WString).
    Record& setWide(int column, const QString& text, VarForm form = VarForm::Auto);
    // Raw field bytes at the field's offset (as many as given), for broken records.
    Record& setRawField(int column, const QByteArray& bytes);
    // A raw entry of a variable field, and raw bytes appended to the variable part.
    Record& setEntry(int column, quint32 entry);
    Record& appendVariableBytes(const QByteArray& bytes);
    // Overrides the variable part's length word (otherwise its true length).
    Record& setVariableLength(qint32 length);

    QByteArray bytes() const;

private:
    void placeVariable(int column, const QByteArray& value, VarForm form, bool wide);

    const Layout* layout;
    QByteArray fixedPart;
    QByteArray variablePart;
    bool lengthOverridden = false;
    qint32 lengthOverride = 0;
};

enum class BlockKind
{
    Compressed,
    Stored,
};

struct Options
{
    bool compressed = true;         // header's compression field; false: 32-bit raw blocks
    QVector<int> blockSizes{0x40000}; // bytes of record stream per block, last one repeating
    QVector<BlockKind> blockKinds{BlockKind::Compressed}; // cycled; ignored when !compressed
    bool metadataZeroUnit = true;   // metadata text ends with a zero unit of its own
    QString metadata;               // replaces the generated metadata text when not empty
    static constexpr qint64 recordsWritten = std::numeric_limits<qint64>::min();
    qint64 recordCount = recordsWritten; // header's count (any value, negative too)
};

// Streams a file: header, metadata, then blocks cut from the record stream.
class FileWriter
{
public:
    FileWriter(QIODevice* out, const Layout& layout, const Options& options = Options());

    void addRecord(const QByteArray& record);
    void addRecord(const Record& record) { addRecord(record.bytes()); }
    // Raw bytes of the record stream (not counted as a record).
    void addStreamBytes(const QByteArray& bytes);
    // Ends the current block now, whatever its size.
    void cutBlock();
    // Flushes pending bytes and writes a block exactly as given.
    void addRawBlock(quint32 lengthWord, const QByteArray& payload);
    // Writes what is pending and the header's record count. False on a write error.
    bool finish();

    qint64 recordsWritten() const { return records; }

private:
    void writeBlock(const QByteArray& payload);
    int currentBlockSize() const;

    QIODevice* out;
    Options options;
    QByteArray pending;
    qint64 records = 0;
    int blockIndex = 0;
    bool failed = false;
};

// The generated metadata text for the columns.
QString metadataText(const QVector<Column>& columns);

// A whole file in memory.
QByteArray fileBytes(const Layout& layout, const QVector<Record>& records, const Options& options = Options());
// A block as FileWriter writes it (length word + payload).
QByteArray compressedBlock(const QByteArray& payload);
bool writeFile(const QString& path, const QByteArray& bytes);
// Little-endian helpers for hand-made bytes.
QByteArray le32(quint32 value);
QByteArray le64(quint64 value);

// A small file with one column of every type and a few records: the sample the
// vostrel command writes and the tests read back. Returns the number of records.
int writeSample(QIODevice* out);
QVector<Column> sampleColumns();
} // namespace YxdbWriter
