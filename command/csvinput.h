#pragma once

#include <QString>
#include <QVector>
#include <cstdio>
#include <deque>

struct csv_parser;

// The records of a CSV file with a header row, parsed with libcsv as the file
// is read. Quoted fields may span lines; fields keep their blanks; texts are
// UTF-8. An empty unquoted field is the missing value, "" the empty text (the
// form TableWriter writes).
class CsvInput
{
public:
    CsvInput();
    ~CsvInput();
    CsvInput(const CsvInput&) = delete;
    CsvInput& operator=(const CsvInput&) = delete;

    // Opens the file ("-": standard input) and reads its header row; false with
    // error() set, which names the file and gives the system's reason.
    bool open(const QString& path);
    QVector<QString> columnNames() const { return header; }

    // The next record's fields, one per header column (fields a record lacks
    // are missing). False at the end of the file, or on an error: a record with
    // more fields than the header (named by its line), a read or parse failure
    // (see error()).
    bool next(QVector<QString>& values);
    QString error() const { return failure; }

private:
    bool fill();
    static void onField(void* data, size_t length, void* self);
    static void onRecord(int terminator, void* self);

    QString path;
    FILE* file = nullptr;
    csv_parser* parser = nullptr;
    bool parserReady = false;
    bool atEnd = false;
    bool firstChunk = true;
    QVector<QString> header;
    QVector<QString> record;
    struct Record
    {
        QVector<QString> fields;
        qint64 line; // where it starts, from 1
    };
    std::deque<Record> records;
    qint64 recordNumber = 0;
    qint64 line = 1;          // where the record being parsed starts
    qint64 fieldNewlines = 0; // line ends inside its quoted fields
    int lastTerminator = 0;
    QString failure;
};
