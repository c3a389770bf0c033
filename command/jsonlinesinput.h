#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <cstdio>

// The records of a JSON Lines file: one object a line, blank lines skipped. The
// columns are the objects' keys in the order they first appear; a key that a
// record lacks, and null, are missing values. Values as text: strings decoded,
// numbers as written, true and false, objects and arrays as their JSON text.
class JsonLinesInput
{
public:
    JsonLinesInput() = default;
    ~JsonLinesInput();
    JsonLinesInput(const JsonLinesInput&) = delete;
    JsonLinesInput& operator=(const JsonLinesInput&) = delete;

    // Opens the file ("-": standard input); false with error() set.
    bool open(const QString& path);
    // The columns seen so far.
    QVector<QString> columnNames() const { return names; }
    // The next record, one value per column seen so far. False at the end or on
    // an error (a line that is not a JSON object, named by its number).
    bool next(QVector<QString>& values);
    QString error() const { return failure; }

private:
    bool parseLine(const QByteArray& line, QVector<QString>& values);

    QString path;
    FILE* file = nullptr;
    qint64 lineNumber = 0;
    QVector<QString> names;
    QHash<QString, int> columns;
    QString failure;
};
