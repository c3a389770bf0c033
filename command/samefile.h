#pragma once

#include <QString>
#include <QStringList>

// Whether two paths name the same file (device and inode), through any path or
// link; "-" is standard input or output. False when either does not exist.
bool sameFile(const QString& first, const QString& second);

// The first of inputs that is the same file as output, or a null QString.
QString inputWrittenAsOutput(const QStringList& inputs, const QString& output);
