/*
 * Turns an e2 file held in memory into JSON that a test can compare. The description is read
 * first, because the block source and the record reader are both built from it. Each record the
 * reader yields then passes value by value through referenceValue, unless conversion is off.
 */
#include "e2read.h"

#include <QBuffer>
#include <QDate>
#include <QJsonValue>

QJsonValue referenceValue(const E2Value& value)
{
    const QByteArray bytes = QByteArray::fromRawData(value.data, int(value.size));
    const QDate epoch(1899, 12, 30);
    switch (value.kind)
    {
    case E2ValueKind::Null:
        return QJsonValue(QJsonValue::Null);
    case E2ValueKind::Text:
        return QString::fromUtf8(bytes);
    case E2ValueKind::Integer:
        // JSON numbers are doubles, so integers beyond 2^53 are rounded here and neighbours may
        // compare equal.
        return double(value.integer);
    case E2ValueKind::Float:
    case E2ValueKind::Double:
        return value.real;
    case E2ValueKind::Date:
        return epoch.addDays(value.integer).toString(QStringLiteral("yyyy-MM-dd"));
    case E2ValueKind::DateTime:
    {
        // Drops the fraction of a second: 4530678 hundredths give 45306 seconds, written 12:35:06.
        const int seconds = value.hundredths / 100;
        return epoch.addDays(value.integer).toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(" %1:%2:%3")
                   .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                   .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    case E2ValueKind::Bool:
        return value.integer != 0;
    case E2ValueKind::Decimal:
        return QString::fromLatin1(bytes);
    case E2ValueKind::Spatial:
        return QString::fromLatin1(bytes.toHex());
    case E2ValueKind::Blob:
        return QString::fromLatin1(bytes.toBase64());
    }
    return QJsonValue(QJsonValue::Undefined);
}

E2ReadResult readE2(const QByteArray& bytes, const QString& path, bool convert)
{
    E2ReadResult result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // True means failure: the result goes back with opened still false, the message set and no
    // records.
    if (readE2Description(buffer, path, &result.description, &result.message))
        return result;
    result.opened = true;
    DirectE2BlockSource blocks(&buffer, result.description.firstBlockAt, result.description.indexAt);
    E2RecordReader reader(result.description, path, &blocks);
    while (const E2Value* values = reader.next())
    {
        QJsonArray record;
        for (int i = 0; convert && i < result.description.columns.size(); ++i)
            record.append(referenceValue(values[i]));
        result.records.append(record);
    }
    // next() gives null both at the end and on a failure; only this message tells the two apart,
    // and the records read so far are kept.
    result.message = reader.message();
    return result;
}
