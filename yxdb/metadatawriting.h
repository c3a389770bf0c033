#pragma once

#include <QString>
#include <QVector>

// The record metadata as a writer stores it: "RecordInfo" with one "Field"
// element per column, attribute values escaped for XML.
struct YxdbFieldDeclaration
{
    QString name;
    QString type;   // the type's name, written as given
    int size = -1;  // -1: no size attribute
    int scale = -1; // -1: no scale attribute
};

// The XML text, without the zero unit that ends it in the file.
QString yxdbMetadataText(const QVector<YxdbFieldDeclaration>& fields);
