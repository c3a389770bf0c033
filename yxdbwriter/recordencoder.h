#pragma once

#include "yxdb/fieldtypes.h"
#include "yxdb/metadatawriting.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtEndian>
#include <cstring>
#include <vector>

// Encodes one record at a time for a table of fields: every type of the format,
// each value checked against its field. A value that does not fit is refused
// with the reason, never stored altered.
namespace YxdbWriter
{
class RecordEncoder
{
public:
    // fields must have passed tableProblem().
    explicit RecordEncoder(const QVector<YxdbFieldDeclaration>& fields);

    // What makes the table unwritable (an unknown type, a size a sized type
    // lacks, a record too wide); empty when it is fine.
    static QString tableProblem(const QVector<YxdbFieldDeclaration>& fields);
    // The type's name as the format spells it ("V_String"); empty if unknown.
    static QString canonicalTypeName(const QString& name);

    // YYYY-MM-DD of a day that exists; hh:mm:ss of a time of day.
    static bool isDateText(const QString& text);
    static bool isTimeText(const QString& text);

    // The same for 8-bit text of size bytes.
    static bool isDateBytes(const char* text, int size);
    static bool isTimeBytes(const char* text, int size);

    // A variable field's value of size bytes: whether the entry itself holds it
    // (one unit of wide text, up to 3 bytes else), and that entry.
    static bool inEntry(int size, bool wide) { return size > 0 && (wide ? size == 2 : size <= 3); }
    static quint32 entryHolding(const char* bytes, int size);
    // The length before a value of size bytes in the variable part, at out;
    // returns the bytes it takes (1 up to 127, else 4).
    static int writeLength(char* out, int size);

    int columnCount() const { return int(types.size()); }
    YxdbFieldType type(int column) const { return types[size_t(column)]; }
    // Where a field starts in the record, and the size its declaration gives.
    int fieldOffset(int column) const { return offsets[size_t(column)]; }
    int fieldSize(int column) const { return sizes[size_t(column)]; }
    int fieldWidth(int column) const { return widths[size_t(column)]; }
    int fixedPartSize() const { return fixedSize; }
    bool hasVariablePart() const { return variable; }
    // The record whose every field is missing: the fixed part, then the empty
    // variable part's length word when the layout has one.
    const std::vector<char>& missingRecord() const { return allMissing; }

    // Starts a record whose every field is missing.
    void clear();
    void setMissing(int column);
    // Each returns null when the value is stored, else the reason it is refused.
    const char* setInteger(int column, qint64 value);
    const char* setNumber(int column, double value);
    // As setNumber and setInteger, the common fixed numbers inline: the row
    // loop calls these once a cell.
    const char* putNumber(int column, double value)
    {
        char* at = field(column);
        switch (types[size_t(column)])
        {
        case YxdbFieldType::Double:
            store(at, value, 8);
            return nullptr;
        case YxdbFieldType::Int32:
            if (value >= -2147483648.0 && value <= 2147483647.0 && double(qint32(value)) == value)
                return store(at, qint32(value), 4), nullptr;
            break;
        case YxdbFieldType::Int64:
            if (value >= -9223372036854775808.0 && value < 9223372036854775808.0 && double(qint64(value)) == value)
                return store(at, qint64(value), 8), nullptr;
            break;
        case YxdbFieldType::Int16:
            if (value >= -32768.0 && value <= 32767.0 && double(qint16(value)) == value)
                return store(at, qint16(value), 2), nullptr;
            break;
        default:
            break;
        }
        return setNumber(column, value);
    }
    const char* putInteger(int column, qint64 value)
    {
        char* at = field(column);
        const YxdbFieldType type = types[size_t(column)];
        if (type == YxdbFieldType::Bool && (value == 0 || value == 1))
            return at[0] = char(value), nullptr;
        if (type == YxdbFieldType::Byte && value >= 0 && value <= 255)
            return store(at, quint8(value), 1), nullptr;
        if (type == YxdbFieldType::Int64)
            return store(at, value, 8), nullptr;
        return setInteger(column, value);
    }

    // The host's text form of the type: decimal numbers, true/false, YYYY-MM-DD,
    // hh:mm:ss, YYYY-MM-DD hh:mm:ss, 0x and two hexadecimal digits a byte (low
    // digit first) for Blob and SpatialObj (the empty text: an empty value),
    // anything for the text types.
    const char* setText(int column, const QString& text);
    // The same for text given as count UTF-16 units, little-endian, at any address.
    const char* putUnits(int column, const char* units, int count);

    // The finished record: the fixed part, then the variable part when the
    // layout has one.
    const char* data() const { return record.data(); }
    int size() const { return int(record.size()); }

private:
    // A number's bytes and, after them, the null flag of a present value.
    template <typename T> static void store(char* at, T value, int size)
    {
        value = qToLittleEndian(value);
        std::memcpy(at, &value, sizeof value);
        at[size] = 0;
    }
    const char* setFixedText(int column, const QByteArray& bytes, int limit);
    const char* setFixedText(int column, const char* bytes, int size, int limit);
    const char* setVariable(int column, const char* bytes, int size, bool wide);
    const char* setDecimal(int column, const QString& text);
    char* field(int column) { return record.data() + offsets[size_t(column)]; }

    std::vector<YxdbFieldType> types;
    std::vector<int> offsets;
    std::vector<int> widths;
    std::vector<int> sizes;
    std::vector<int> scales;
    int fixedSize = 0;
    bool variable = false;
    std::vector<char> record;
    std::vector<char> allMissing;
    std::vector<char> scratch;
};
} // namespace YxdbWriter
