#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The rows that `vostrel certs --pem` feeds: columns "File" and "PEM", one row
// per PEM block of each file, from its "-----BEGIN " line through the next
// "-----END " line and that line's end. A file without a complete block gives
// one row with its whole text. A DER file (its bytes begin as an ASN.1
// sequence does) becomes one PEM block with derLabel ("CERTIFICATE", "PKCS7").
// "-" is standard input.
// False, with the file and the system's reason in *error, when a file cannot be read.
bool readPemRows(const QStringList& files, QVector<QVector<QString>>* rows, QString* error,
                 const QString& derLabel = QStringLiteral("CERTIFICATE"));

// The PEM text of DER bytes: the boundary lines with label around 64-column Base64.
QString derToPem(const QByteArray& der, const QString& label);
// Whether bytes begin as a DER-encoded ASN.1 sequence whose length is the rest of them.
bool looksLikeDer(const QByteArray& bytes);

// The PEM blocks of one text, in order, as readPemRows cuts them.
QStringList pemBlocks(const QString& text);
