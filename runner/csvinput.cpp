/*
 * Reads a CSV file chunk by chunk and hands out its records one at a time, with the header kept
 * apart. open() has to succeed before next() is called. Both take records from a queue that fill()
 * tops up by feeding libcsv, whose callbacks gather fields into the current record and move
 * finished records to the queue. A failure leaves its message behind, and next() then keeps
 * returning false; at the plain end of the file it returns false without a message.
 */
#include "csvinput.h"

#include <QFile>
#include <csv.h>
#include <cstring>

namespace
{
constexpr size_t chunkSize = 1 << 16;

// Blanks around unquoted fields are data, not padding.
int noBlank(unsigned char)
{
    return 0;
}
} // namespace

CsvInput::CsvInput() : parser(new csv_parser)
{
    // An empty unquoted field reaches onField() as a null pointer, a quoted empty one ("") does
    // not, so a null QString stays distinct from an empty text.
    parserReady = csv_init(parser, CSV_EMPTY_IS_NULL | CSV_APPEND_NULL) == 0;
    if (parserReady)
        csv_set_space_func(parser, noBlank);
}

CsvInput::~CsvInput()
{
    if (file)
        std::fclose(file);
    if (parserReady)
        csv_free(parser);
    delete parser;
}

bool CsvInput::open(const QString& filePath)
{
    path = filePath;
    if (!parserReady)
    {
        failure = QStringLiteral("%1: cannot start the CSV parser").arg(path);
        return false;
    }
    file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
    {
        failure = QStringLiteral("%1: cannot open the file").arg(path);
        return false;
    }
    // A chunk may end inside the header, so several may be needed before the first record is
    // complete.
    while (records.empty() && fill())
    {
    }
    if (!failure.isEmpty())
        return false;
    if (records.empty())
    {
        failure = QStringLiteral("%1: no header row").arg(path);
        return false;
    }
    header = records.front();
    records.pop_front();
    return true;
}

bool CsvInput::next(QVector<QString>& values)
{
    while (records.empty() && failure.isEmpty() && fill())
    {
    }
    // Records queued before a parse error in the same chunk are held back too.
    if (records.empty() || !failure.isEmpty())
        return false;
    QVector<QString> fields = std::move(records.front());
    records.pop_front();
    ++recordNumber;
    if (fields.size() > header.size())
    {
        failure = QStringLiteral("%1: record %2 has %3 fields, the header %4")
                      .arg(path)
                      .arg(recordNumber)
                      .arg(fields.size())
                      .arg(header.size());
        return false;
    }
    // A short record is filled up with null strings: 2 fields under a header of 4 gain two.
    fields.resize(header.size());
    values = std::move(fields);
    return true;
}

// Parses the next chunk of the file; false once the file is done or failed.
bool CsvInput::fill()
{
    if (atEnd)
        return false;
    char chunk[chunkSize];
    size_t length = std::fread(chunk, 1, chunkSize, file);
    if (std::ferror(file))
    {
        failure = QStringLiteral("%1: read error").arg(path);
        return false;
    }
    const char* start = chunk;
    if (firstChunk)
    {
        firstChunk = false;
        // Left in, the UTF-8 byte order mark would become part of the first column's name.
        if (length >= 3 && std::memcmp(chunk, "\xEF\xBB\xBF", 3) == 0)
        {
            start += 3;
            length -= 3;
        }
    }
    // libcsv reports an error by consuming fewer bytes than it was given. The length is 0 when the
    // file ended exactly at the previous chunk's end.
    if (length > 0 && csv_parse(parser, start, length, onField, onRecord, this) != length)
    {
        failure = QStringLiteral("%1: %2").arg(path, QString::fromLatin1(csv_strerror(csv_error(parser))));
        return false;
    }
    if (std::feof(file))
    {
        atEnd = true;
        // Delivers a last record that has no line break after it. The result is still true, so
        // that callers look at the queue once more.
        csv_fini(parser, onField, onRecord, this);
    }
    return true;
}

void CsvInput::onField(void* data, size_t length, void* self)
{
    CsvInput* input = static_cast<CsvInput*>(self);
    input->record.append(data ? QString::fromUtf8(static_cast<const char*>(data), int(length)) : QString());
}

void CsvInput::onRecord(int, void* self)
{
    CsvInput* input = static_cast<CsvInput*>(self);
    input->records.push_back(std::move(input->record));
    input->record.clear();
}
