#pragma once

#include "yxdb/fieldtypes.h"
#include "yxdb/metadatawriting.h"

#include <QByteArray>
#include <QString>
#include <QVector>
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

    int columnCount() const { return int(types.size()); }
    YxdbFieldType type(int column) const { return types[size_t(column)]; }

    // Starts a record whose every field is missing.
    void clear();
    void setMissing(int column);
    // Each returns null when the value is stored, else the reason it is refused.
    const char* setInteger(int column, qint64 value);
    const char* setNumber(int column, double value);
    // The host's text form of the type: decimal numbers, true/false, YYYY-MM-DD,
    // hh:mm:ss, YYYY-MM-DD hh:mm:ss, 0x and two hexadecimal digits a byte (low
    // digit first) for Blob and SpatialObj (the empty text: an empty value),
    // anything for the text types.
    const char* setText(int column, const QString& text);

    // The finished record: the fixed part, then the variable part when the
    // layout has one.
    const char* data() const { return record.data(); }
    int size() const { return int(record.size()); }

private:
    const char* setFixedText(int column, const QByteArray& bytes, int limit);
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
};
} // namespace YxdbWriter
