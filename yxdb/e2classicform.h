#pragma once

#include "e2values.h"
#include "yxdbheader.h"

#include <QString>
#include <QVector>
#include <vector>

struct E2Column;

// e2 records in the classic layout's record form: each record's values written
// as the record a classic file of the same values holds, so that the classic
// field decoders make the same cells of both layouts.
//
// The form's columns (e2ClassicColumns) differ from the metadata's where the
// e2 layout stores more than the classic field holds: every text type is
// V_String (UTF-8, of any length), and a FixedDecimal is wide enough for any
// decimal text of the layout. Their names, order and host types are the
// metadata's.
QVector<YxdbColumnDescription> e2ClassicColumns(const QVector<E2Column>& columns);

class E2ClassicForm
{
public:
    // Lays out the form of columns; path is the file name messages show.
    // False on success; true with *message set when the layout is refused.
    bool start(const QVector<E2Column>& columns, const QString& path, QString* message);

    // Writes the record numbered record (from 1) of values, one per column. False on
    // success; true with *message set (the file, the record, the column and the
    // value) for a value no classic field holds: a date past 9999-12-31, a time of
    // day with hundredths of a second, a record beyond the form's sizes.
    bool write(const E2Value* values, qint64 record, QString* message);

    // The record written last, valid until the next write.
    const char* recordStart() const { return bytes.data(); }
    const char* recordEnd() const { return bytes.data() + length; }
    qint32 fixedSize() const { return fixed; }

private:
    struct Field
    {
        YxdbFieldType type;
        qint32 offset;
        qint32 nullFlag; // from the field's first byte; -1 for a variable field or Bool
        bool variable;
    };

    bool refuse(QString* message, qint64 record, int column, const QString& what) const;

    QVector<Field> fields;
    QVector<int> variableFields;
    QVector<QString> names;
    // Dates repeat in most files: the days spelled last, by the day's low bits,
    // keep the calendar's arithmetic off most values.
    struct DayText
    {
        qint64 day = -1;
        char text[10];
    };
    bool putDay(char* at, qint64 day);

    std::vector<DayText> days;
    QString path;
    qint32 fixed = 0;
    std::vector<char> bytes;
    qint64 length = 0;
};
