#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The rows that `vostrel certs --pem` feeds: columns "File" and "PEM", one row
// per PEM block of each file, from its "-----BEGIN " line through the next
// "-----END " line and that line's end. A file without a complete block gives
// one row with its whole text. False, with the reason in *error, when a file
// cannot be read.
bool readPemRows(const QStringList& files, QVector<QVector<QString>>* rows, QString* error);

// The PEM blocks of one text, in order, as readPemRows cuts them.
QStringList pemBlocks(const QString& text);
