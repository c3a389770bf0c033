#pragma once

#include "yxdb/e2records.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// A whole e2 file read through the format layer, each record's values in the
// fixtures' reference conventions (their README): what the tests compare.
struct E2ReadResult
{
    bool opened = false;
    E2Description description;
    QJsonArray records; // one JSON array of values per record, in column order
    QString message;    // empty when every record was read
};

// Each value as the reference writes it: integers, doubles (Float widened), Bool,
// null, texts; Date "YYYY-MM-DD", DateTime "YYYY-MM-DD hh:mm:ss", FixedDecimal its
// text, SpatialObj lowercase hexadecimal, Blob base64.
QJsonValue referenceValue(const E2Value& value);

// With values false, records holds an empty array per record: the reading alone.
E2ReadResult readE2(const QByteArray& bytes, const QString& path = QStringLiteral("test.yxdb"), bool values = true);
