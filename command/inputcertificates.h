#pragma once

#include <QString>
#include <QVector>

class QTemporaryFile;

// The certificates of a whole input gathered into one PEM file, so that each
// verification may use them as untrusted intermediates (certs --chain-from-input).
namespace InputCertificates
{
// Writes every cell's text into file, between CERTIFICATE boundary lines when
// addBoundaries is set, as the action feeds a cell. False with *error.
bool write(const QVector<QString>& cells, bool addBoundaries, QTemporaryFile* file, QString* error);

// The cells of one column of a CSV file, read once before the run; false with
// *error (standard input cannot be read twice).
bool readColumn(const QString& path, const QString& column, QVector<QString>* cells, QString* error);
} // namespace InputCertificates
