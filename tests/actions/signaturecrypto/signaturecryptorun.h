#pragma once

// Runs a SignatureCrypto action made by the plug-in's factory, as the host
// does, on a table of text rows, and reads its output by column name.

#include "tests/support/testhost.h"

#include <QMap>
#include <QString>
#include <QVector>

struct SignatureCryptoRun
{
    RunOutcome outcome;
    qint32 runStatus = 0;

    int column(const QString& name) const;
    const CellValue& cell(int row, const QString& name) const;
    // The text of a string cell; a null QString for a missing one.
    QString text(int row, const QString& name) const;
    QStringList log() const { return outcome.result.log; }
};

// Input columns "Id" and "PEM"; attributes col defaults to "PEM".
SignatureCryptoRun runSignatureCrypto(QMap<QString, QString> attributes, const QVector<QString>& pemCells);

SignatureCryptoRun runSignatureCryptoOn(const QMap<QString, QString>& attributes, InputPin* source);

// Readable QStrings in the messages of failed expectations.
void PrintTo(const QString& text, std::ostream* out);
