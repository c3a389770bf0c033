/*
 * Collects certificate texts from a CSV column and writes them one after another into a temporary
 * file. readColumn() fills the list of cells that write() takes; both stop at the first failure
 * and describe it in *error.
 */
#include "inputcertificates.h"

#include "csvinput.h"

#include <QTemporaryFile>

bool InputCertificates::write(const QVector<QString>& cells, bool addBoundaries, QTemporaryFile* file,
                              QString* error)
{
    if (!file->open())
    {
        *error = QStringLiteral("cannot make a file for the input's certificates: %1").arg(file->errorString());
        return false;
    }
    for (const QString& cell : cells)
    {
        if (cell.isEmpty())
            continue;
        // One byte per unit, as the action cuts each unit to its low byte.
        QByteArray text = cell.toLatin1();
        // The END line must start on a line of its own, and so must the next cell's text when no
        // boundaries are added.
        if (!text.endsWith('\n'))
            text += '\n';
        if (addBoundaries)
            text = "-----BEGIN CERTIFICATE-----\n" + text + "-----END CERTIFICATE-----\n";
        if (file->write(text) != text.size())
        {
            *error = QStringLiteral("cannot write the input's certificates to %1: %2")
                         .arg(file->fileName(), file->errorString());
            return false;
        }
    }
    // Writes are buffered, so a full disk may show only here. The file stays open, and a reader
    // that opens it by name finds all the bytes.
    if (!file->flush())
    {
        *error = QStringLiteral("cannot write the input's certificates to %1: %2")
                     .arg(file->fileName(), file->errorString());
        return false;
    }
    return true;
}

bool InputCertificates::readColumn(const QString& path, const QString& column, QVector<QString>* cells,
                                   QString* error)
{
    if (path == QLatin1String("-"))
    {
        *error = QStringLiteral("--chain-from-input reads the input twice: give a file, not standard input");
        return false;
    }
    CsvInput csv;
    if (!csv.open(path))
    {
        *error = csv.error();
        return false;
    }
    const int index = csv.columnNames().indexOf(column);
    QVector<QString> values;
    // The file is read to its end even when the column is absent (index -1), so a malformed record
    // still fails; an absent column alone gives true and no cells.
    while (csv.next(values))
        if (index >= 0)
            cells->append(values.value(index));
    if (!csv.error().isEmpty())
    {
        *error = csv.error();
        return false;
    }
    return true;
}
