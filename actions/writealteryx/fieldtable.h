#pragma once

#include "host/metainfo.h"
#include "yxdb/metadatawriting.h"

#include <QString>
#include <QVector>

// The WriteAlteryx field table: which .yxdb type, size and scale each column is
// written with. Its setting text lists only the columns that differ from their
// default, as NAME=TYPE, NAME=TYPE:SIZE or NAME=TYPE:SIZE:SCALE, joined by
// commas; a backslash keeps a comma, an equals sign or a backslash in a name.
namespace FieldTable
{
// The field a column of that host type gets by default: Float -> Double,
// Key -> Int64, String -> V_WString.
YxdbFieldDeclaration defaultField(const QString& name, MetaTypeColumn hostType);

// Reads the setting text; false with *problem set when an entry is malformed
// or names an unknown type.
bool parse(const QString& text, QVector<YxdbFieldDeclaration>* entries, QString* problem);
QString text(const QVector<YxdbFieldDeclaration>& entries);

// Whether a field differs from the default of its host type.
bool differsFromDefault(const YxdbFieldDeclaration& field, MetaTypeColumn hostType);

// The field of a column: its last entry if the table has one, else its default.
YxdbFieldDeclaration fieldOf(const QVector<YxdbFieldDeclaration>& entries, const QString& name, MetaTypeColumn hostType);

// Whether the type's values are bounded by a size, and have a scale. Any
// type may carry both in the metadata.
bool hasSize(const QString& type);
bool hasScale(const QString& type);
// The type names offered, in the order a list shows them.
QStringList typeNames();
} // namespace FieldTable
