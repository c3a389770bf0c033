#pragma once

#include "actionitem.h"
#include "rowbuffer.h"

#include <QString>
#include <QVector>
#include <functional>

// Feeds rows of text into an input pin, as an upstream action would. Every
// column is of String type unless set otherwise; a null QString is a missing cell.
// Float and Key columns take their value from the text (empty or null: missing).
class QUILLMERCORE_EXPORT RowSource : public InputPin
{
public:
    // next() fills one row's values and returns false at the end.
    typedef std::function<bool(QVector<QString>& values)> Producer;

    RowSource(const QVector<QString>& columnNames, Producer next);
    // A fixed table.
    RowSource(const QVector<QString>& columnNames, const QVector<QVector<QString>>& rows);
    ~RowSource() override;

    void setColumnType(int column, MetaTypeColumn type);
    const OneRow* nextRow() override;

private:
    OneRow row;
    RowBuffer buffer{1 << 16};
    Producer producer;
    QVector<QVector<QString>> table;
    QVector<QString> values;
    QVector<quint64> numbers;
    int tableIndex = 0;
};
