#include "csvinput.h"

#include <algorithm>

#include "interruption.h"
#include "output.h"

#include <QFile>
#include <cerrno>
#include <csv.h>
#include <cstring>
#include <sys/stat.h>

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
    // Every line end is reported, so that records can be named by their line.
    parserReady = csv_init(parser, CSV_EMPTY_IS_NULL | CSV_APPEND_NULL | CSV_REPALL_NL) == 0;
    if (parserReady)
        csv_set_space_func(parser, noBlank);
}

CsvInput::~CsvInput()
{
    if (file && file != stdin)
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
    if (path == QLatin1String("-"))
    {
        file = stdin;
        path = QStringLiteral("standard input");
    }
    else
    {
        // Opening a FIFO waits for its writer; a signal that stops the run ends the wait.
        do
            file = std::fopen(QFile::encodeName(path).constData(), "rb");
        while (!file && errno == EINTR && !Interruption::requested());
    }
    if (!file)
    {
        failure = QStringLiteral("%1: %2").arg(path, systemReason(errno));
        return false;
    }
    struct stat status;
    if (::fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode))
    {
        failure = QStringLiteral("%1: %2").arg(path, systemReason(EISDIR));
        return false;
    }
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
    header = records.front().fields;
    records.pop_front();
    // A .yxdb file, known from what was read (its description names it, or its
    // metadata is UTF-16 "<RecordInfo" at byte 512): its binary rest would make columns of nonsense.
    static const QString recordInfo = QString::fromLatin1("<\0R\0e\0c\0o\0r\0d\0I\0n\0f\0o", 21);
    const bool yxdb = header.value(0).startsWith(QLatin1String("Alteryx Database File")) ||
                      header.value(0).startsWith(QLatin1String("Alteryx e2 Database file")) ||
                      std::any_of(header.begin(), header.end(), [](const QString& field) { return field.contains(recordInfo); });
    if (yxdb)
    {
        failure = QStringLiteral("%1 is a .yxdb file, not CSV: vostrel read gives its rows").arg(path);
        return false;
    }
    return true;
}

bool CsvInput::next(QVector<QString>& values)
{
    while (records.empty() && failure.isEmpty() && fill())
    {
    }
    if (records.empty() || !failure.isEmpty())
        return false;
    Record next = std::move(records.front());
    records.pop_front();
    QVector<QString> fields = std::move(next.fields);
    ++recordNumber;
    if (fields.size() > header.size())
    {
        failure = QStringLiteral("%1: line %2: record %3 has %4 fields, the header %5")
                      .arg(path)
                      .arg(next.line)
                      .arg(recordNumber)
                      .arg(fields.size())
                      .arg(header.size());
        return false;
    }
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
    bool stopped = false;
    if (std::ferror(file))
    {
        if (errno != EINTR)
        {
            failure = QStringLiteral("%1: %2").arg(path, systemReason(errno));
            return false;
        }
        // A signal that stops the run ends the input after what was read; the record it cuts is dropped.
        std::clearerr(file);
        stopped = Interruption::requested();
    }
    const char* start = chunk;
    if (firstChunk)
    {
        firstChunk = false;
        if (length >= 3 && std::memcmp(chunk, "\xEF\xBB\xBF", 3) == 0)
        {
            start += 3;
            length -= 3;
        }
    }
    if (length > 0 && csv_parse(parser, start, length, onField, onRecord, this) != length)
    {
        failure = QStringLiteral("%1: %2").arg(path, QString::fromLatin1(csv_strerror(csv_error(parser))));
        return false;
    }
    if (stopped)
    {
        atEnd = true;
        return false;
    }
    if (std::feof(file))
    {
        atEnd = true;
        csv_fini(parser, onField, onRecord, this);
    }
    return true;
}

void CsvInput::onField(void* data, size_t length, void* self)
{
    CsvInput* input = static_cast<CsvInput*>(self);
    const char* text = static_cast<const char*>(data);
    for (size_t i = 0; text && i < length; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == length || text[i + 1] != '\n')))
            ++input->fieldNewlines;
    input->record.append(data ? QString::fromUtf8(text, int(length)) : QString());
}

void CsvInput::onRecord(int terminator, void* self)
{
    CsvInput* input = static_cast<CsvInput*>(self);
    const bool crlf = terminator == '\n' && input->lastTerminator == '\r';
    input->lastTerminator = terminator;
    if (input->record.isEmpty())
    {
        // A blank line, or the line feed of a CRLF.
        if (!crlf && terminator != -1)
            ++input->line;
        return;
    }
    input->records.push_back(Record{std::move(input->record), input->line});
    input->record.clear();
    input->line += input->fieldNewlines + 1;
    input->fieldNewlines = 0;
}
