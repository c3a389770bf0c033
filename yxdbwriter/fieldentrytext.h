#pragma once

#include <QString>
#include <QStringList>

// The text of a field table's entries, NAME=TYPE[:SIZE[:SCALE]] joined by
// commas, in which a backslash keeps a comma, an equals sign or a backslash of a
// name: the WriteAlteryx setting and the command's --types share it.
namespace FieldEntryText
{
QString escapedName(const QString& name);
// Splits at the separators that no backslash keeps, the escapes left in the parts.
QStringList splitUnescaped(const QString& text, QChar separator);
QString unescaped(const QString& text);
} // namespace FieldEntryText
