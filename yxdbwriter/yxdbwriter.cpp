/*
 * Builds .yxdb files from column lists and field values. A Layout turns the columns into offsets
 * and widths, a Record uses them to fill a fixed part and a growing variable part, and a
 * FileWriter joins the records' bytes into one stream that it cuts into blocks without regard to
 * where records end. The header goes out first with a zero record count, so finish() must come
 * last: it writes the pending bytes and seeks back to fill in the count. A write error sets a flag
 * that stops later block writes and shows only in finish()'s result.
 */
#include "yxdbwriter.h"

#include "yxdb/metadatawriting.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <climits>
#include <cstring>
#include <lzf.h>

namespace YxdbWriter
{
namespace
{
// The widths include the null flag, a byte after the value: Int32 is 4 + 1. Bool has none, as a
// third value marks it missing, and a variable type has just its 4-byte entry here.
struct TypeEntry
{
    const char* name;
    int fixedWidth; // 0: from the size
    bool variable;
};

// The writer's own view of the format's type table, by canonical name.
const TypeEntry typeEntries[] = {
    {"Bool", 1, false},     {"Byte", 2, false},     {"Int16", 3, false},       {"Int32", 5, false},
    {"Int64", 9, false},    {"Float", 5, false},    {"Double", 9, false},      {"FixedDecimal", 0, false},
    {"String", 0, false},   {"WString", 0, false},  {"Date", 11, false},       {"Time", 9, false},
    {"DateTime", 20, false}, {"V_String", 4, true}, {"V_WString", 4, true},    {"Blob", 4, true},
    {"SpatialObj", 4, true},
};

const TypeEntry* findType(const QString& name)
{
    for (const TypeEntry& entry : typeEntries)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

void putLE(QByteArray& bytes, int at, const void* value, int size)
{
    std::memcpy(bytes.data() + at, value, size_t(size));
}
} // namespace

QByteArray le32(quint32 value)
{
    // Swapped in place, so that the value's bytes in memory are little-endian on any host; the
    // returned array holds its own copy of them.
    value = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&value), 4);
}

QByteArray le64(quint64 value)
{
    value = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&value), 8);
}

Layout::Layout(const QVector<Column>& columns) : cols(columns)
{
    for (const Column& column : columns)
    {
        const TypeEntry* type = findType(column.type);
        qint64 width = 0;
        if (type)
        {
            const QString kind = QLatin1String(type->name);
            // A column without a size (-1) counts as 0, which leaves a text field only its null
            // flag. In 64 bits the doubling below cannot overflow; a WString of 12 takes 2 * 12 +
            // 1 = 25 bytes.
            const qint64 size = qMax(column.size, 0);
            width = type->fixedWidth ? type->fixedWidth : kind == QLatin1String("WString") ? 2 * size + 1 : size + 1;
            variable = variable || type->variable;
            kinds.append(kind);
        }
        else
            kinds.append(QString());
        // Layouts too wide for records are only ever written as metadata.
        offsets.append(int(qMin<qint64>(fixed, INT_MAX)));
        widths.append(int(qMin<qint64>(width, INT_MAX)));
        // Int32, Bool, Byte give offsets 0, 5, 6 and a total of 8. The cap keeps the sum within
        // what fixedSize() can return as an int.
        fixed = qMin<qint64>(fixed + width, INT_MAX);
    }
}

Record::Record(const Layout& layout) : layout(&layout), fixedPart(layout.fixedSize(), '\0')
{
    // Zero bytes alone would read as present values, such as false or 0, so each field needs its
    // own missing mark.
    for (int i = 0; i < layout.columns().size(); ++i)
        setMissing(i);
}

Record& Record::setMissing(int column)
{
    const QString kind = layout->canonicalType(column);
    const int at = layout->fieldOffset(column);
    const int width = layout->fieldWidth(column);
    // A type the writer does not know has width 0; going on would put the flag in the byte before
    // the field.
    if (width == 0)
        return *this;
    std::memset(fixedPart.data() + at, 0, size_t(width));
    if (kind == QLatin1String("Bool"))
        fixedPart[at] = char(2);
    else if (layout->hasVariablePart() && width == 4 &&
             (kind.startsWith(QLatin1String("V_")) || kind == QLatin1String("Blob") || kind == QLatin1String("SpatialObj")))
        putLE(fixedPart, at, le32(1).constData(), 4);
    else
        fixedPart[at + width - 1] = char(1);
    return *this;
}

// Stores the low width - 1 bytes of the value and leaves the null flag 0: -12 in an Int16 becomes
// F4 FF 00. Higher bytes are dropped without notice. The column must be an integer one, since
// le64() gives only 8 bytes to copy from.
Record& Record::setInteger(int column, qint64 value)
{
    const int at = layout->fieldOffset(column);
    const int width = layout->fieldWidth(column);
    std::memset(fixedPart.data() + at, 0, size_t(width));
    const QByteArray bytes = le64(quint64(value));
    putLE(fixedPart, at, bytes.constData(), width - 1);
    return *this;
}

Record& Record::setBoolByte(int column, quint8 raw)
{
    fixedPart[layout->fieldOffset(column)] = char(raw);
    return *this;
}

Record& Record::setFloat(int column, float value)
{
    const int at = layout->fieldOffset(column);
    putLE(fixedPart, at, &value, 4);
    // Clears the flag set when the record was made; otherwise the value would still count as
    // missing.
    fixedPart[at + 4] = 0;
    return *this;
}

Record& Record::setDouble(int column, double value)
{
    const int at = layout->fieldOffset(column);
    putLE(fixedPart, at, &value, 8);
    fixedPart[at + 8] = 0;
    return *this;
}

Record& Record::setBytes(int column, const QByteArray& bytes, VarForm form)
{
    const QString kind = layout->canonicalType(column);
    const int at = layout->fieldOffset(column);
    const int width = layout->fieldWidth(column);
    if (kind.startsWith(QLatin1String("V_")) || kind == QLatin1String("Blob") || kind == QLatin1String("SpatialObj"))
    {
        placeVariable(column, bytes, form, false);
        return *this;
    }
    // Fixed 8-bit text: as many bytes as fit before the null flag, zero-filled.
    std::memset(fixedPart.data() + at, 0, size_t(width));
    std::memcpy(fixedPart.data() + at, bytes.constData(), size_t(qMin(bytes.size(), width - 1)));
    return *this;
}

Record& Record::setWide(int column, const QString& text, VarForm form)
{
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), 2 * text.size());
    if (layout->canonicalType(column) == QLatin1String("V_WString"))
    {
        placeVariable(column, bytes, form, true);
        return *this;
    }
    const int at = layout->fieldOffset(column);
    const int width = layout->fieldWidth(column);
    std::memset(fixedPart.data() + at, 0, size_t(width));
    // For a WString width - 1 is even, so text that is too long is never cut inside a unit.
    std::memcpy(fixedPart.data() + at, bytes.constData(), size_t(qMin(bytes.size(), width - 1)));
    return *this;
}

Record& Record::setRawField(int column, const QByteArray& bytes)
{
    // Not limited to the field's width: longer bytes run on into the next fields, and they must
    // end within the fixed part.
    std::memcpy(fixedPart.data() + layout->fieldOffset(column), bytes.constData(), size_t(bytes.size()));
    return *this;
}

Record& Record::setEntry(int column, quint32 entry)
{
    putLE(fixedPart, layout->fieldOffset(column), le32(entry).constData(), 4);
    return *this;
}

Record& Record::appendVariableBytes(const QByteArray& bytes)
{
    variablePart.append(bytes);
    return *this;
}

Record& Record::setVariableLength(qint32 length)
{
    // A flag of its own, because any length, 0 and negative ones too, can be the override.
    lengthOverridden = true;
    lengthOverride = length;
    return *this;
}

// Writes a variable value either into its 4-byte entry or behind the fixed part, with the entry
// pointing there. Setting a column again appends anew: the earlier bytes stay in the variable part
// and still count in its length.
void Record::placeVariable(int column, const QByteArray& value, VarForm form, bool wide)
{
    const int at = layout->fieldOffset(column);
    // Only Auto turns an empty value into entry 0; with ShortLength or LongLength it gets a length
    // and no bytes.
    if (value.isEmpty() && form == VarForm::Auto)
    {
        setEntry(column, 0);
        return;
    }
    if (form == VarForm::Auto)
    {
        if (wide ? value.size() == 2 : value.size() <= 3)
            form = VarForm::Tiny;
        else
            form = value.size() <= 127 ? VarForm::ShortLength : VarForm::LongLength;
    }
    if (form == VarForm::Tiny)
    {
        QByteArray entry = value.left(3);
        entry.resize(4);
        // resize() leaves the bytes it adds undefined, so the unused ones are cleared here.
        for (int i = value.size(); i < 3; ++i)
            entry[i] = 0;
        // The last byte holds the length in its bits 4 to 6: "AB" gives 41 42 00 20.
        entry[3] = char((qMin(value.size(), 3) << 4) & 0x70);
        putLE(fixedPart, at, entry.constData(), 4);
        return;
    }
    // Counted from the entry itself, past the 4-byte length word that bytes() puts between the
    // parts. With an Int32 before a single V_String, the first value is at 9 + 4 + 0 - 5 = 8. It
    // must be taken before the append below moves the end.
    const quint32 distance = quint32(layout->fixedSize() + 4 + variablePart.size() - at);
    setEntry(column, distance);
    // The low bit tells the two lengths apart: 14 bytes give the single byte 29, 300 bytes the
    // word 600. One byte has room for lengths up to 127.
    if (form == VarForm::ShortLength)
        variablePart.append(char((value.size() << 1) | 1));
    else
        variablePart.append(le32(quint32(value.size()) << 1));
    variablePart.append(value);
}

QByteArray Record::bytes() const
{
    // Without variable columns a record has no length word, and bytes or a length set for that
    // part are left out.
    if (!layout->hasVariablePart())
        return fixedPart;
    QByteArray out = fixedPart;
    out.append(le32(quint32(lengthOverridden ? lengthOverride : qint32(variablePart.size()))));
    out.append(variablePart);
    return out;
}

QString metadataText(const QVector<Column>& columns)
{
    QVector<YxdbFieldDeclaration> fields;
    for (const Column& column : columns)
        fields.append({column.name, column.type, column.size, -1});
    return yxdbMetadataText(fields);
}

FileWriter::FileWriter(QIODevice* out, const Layout& layout, const Options& options) : out(out), options(options)
{
    QString text = options.metadata.isEmpty() ? metadataText(layout.columns()) : options.metadata;
    if (options.metadataZeroUnit)
        text.append(QChar(0));
    QByteArray header(512, '\0');
    // Each replace() puts in as many bytes as it takes out; otherwise the fields after it would
    // move and the header would not stay 512 bytes.
    header.replace(0, 19, "Vostrel test writer");
    // Counted in UTF-16 units, with the added zero unit; the metadata takes twice as many bytes.
    header.replace(80, 4, le32(quint32(text.size())));
    header.replace(112, 4, le32(options.compressed ? 1 : 0));
    failed = out->write(header) != header.size();
    QByteArray metadata(reinterpret_cast<const char*>(text.utf16()), 2 * text.size());
    failed = failed || out->write(metadata) != metadata.size();
}

int FileWriter::currentBlockSize() const
{
    const QVector<int>& sizes = options.blockSizes;
    // At least 1, since a size of 0 would keep the loop in addStreamBytes() from ever ending.
    return qMax(1, sizes.isEmpty() ? 0x40000 : sizes.at(qMin(blockIndex, sizes.size() - 1)));
}

void FileWriter::addStreamBytes(const QByteArray& bytes)
{
    pending.append(bytes);
    int size = currentBlockSize();
    while (pending.size() >= size)
    {
        writeBlock(pending.left(size));
        pending.remove(0, size);
        // Read again because writeBlock() moved on to the next block: with sizes 10 and 4, 20
        // bytes make blocks of 10, 4 and 4, and 2 bytes stay pending.
        size = currentBlockSize();
    }
}

void FileWriter::addRecord(const QByteArray& record)
{
    ++records;
    addStreamBytes(record);
}

void FileWriter::cutBlock()
{
    if (!pending.isEmpty())
        writeBlock(pending);
    pending.clear();
}

void FileWriter::addRawBlock(quint32 lengthWord, const QByteArray& payload)
{
    // Pending bytes go first to keep the stream in order. The raw block does not advance
    // blockIndex, so the chosen sizes and kinds go on as if it were not there.
    cutBlock();
    failed = failed || out->write(le32(lengthWord)) != 4;
    failed = failed || out->write(payload) != payload.size();
}

QByteArray compressedBlock(const QByteArray& payload)
{
    // The room exceeds the payload, so a block that LZF makes slightly larger still comes back
    // compressed. Only a 0 from lzf_compress() gives the empty array that makes writeBlock() store
    // the payload instead.
    QByteArray packed(payload.size() + payload.size() / 16 + 64, '\0');
    const unsigned int n = lzf_compress(payload.constData(), unsigned(payload.size()), packed.data(), unsigned(packed.size()));
    if (n == 0)
        return QByteArray();
    packed.resize(int(n));
    return le32(n) + packed;
}

void FileWriter::writeBlock(const QByteArray& payload)
{
    QByteArray block;
    if (!options.compressed)
        block = le32(quint32(payload.size())) + payload;
    else
    {
        const QVector<BlockKind>& kinds = options.blockKinds;
        // With the kinds Compressed and Stored, blocks 0, 2, 4 are compressed and the others
        // stored. A stored block has the top bit set in its length word: 1000 bytes give
        // 0x800003E8.
        const BlockKind kind = kinds.isEmpty() ? BlockKind::Compressed : kinds.at(blockIndex % kinds.size());
        if (kind == BlockKind::Compressed)
            block = compressedBlock(payload);
        // What does not compress is stored.
        if (block.isEmpty())
            block = le32(quint32(payload.size()) | 0x80000000u) + payload;
    }
    ++blockIndex;
    failed = failed || out->write(block) != block.size();
}

bool FileWriter::finish()
{
    cutBlock();
    // recordsWritten is the lowest qint64, which leaves -1 and other negative counts free to be
    // written as given.
    const qint64 count = options.recordCount != Options::recordsWritten ? options.recordCount : records;
    const qint64 end = out->pos();
    // The count's place is at byte 104 of the header. The last seek puts out back at the end of
    // the file.
    if (!out->seek(104) || out->write(le64(quint64(count))) != 8 || !out->seek(end))
        failed = true;
    return !failed;
}

QByteArray fileBytes(const Layout& layout, const QVector<Record>& records, const Options& options)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    FileWriter writer(&buffer, layout, options);
    for (const Record& record : records)
        writer.addRecord(record);
    writer.finish();
    return buffer.data();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // An existing file is emptied as it opens, so a failed write does not keep the old content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace YxdbWriter
