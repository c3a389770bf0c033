/*
 * Reads one JSON object per line and gives its values as text, in columns that grow as new keys
 * appear. next() gathers a whole line, skips blank ones and passes the rest to parseLine(). There
 * Qt's parser first proves the line valid, then the small token scanners walk the same bytes,
 * which is why they need few checks of their own. Once an error is set, next() returns false from
 * then on.
 */
#include "jsonlinesinput.h"

#include "output.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>

namespace
{
void skipBlanks(const QByteArray& line, int* at)
{
    while (*at < line.size() && (line.at(*at) == ' ' || line.at(*at) == '\t' || line.at(*at) == '\r' || line.at(*at) == '\n'))
        ++*at;
}

// The end of the string token that starts at at (its opening quote); -1 if none.
int stringEnd(const QByteArray& line, int at)
{
    for (int i = at + 1; i < line.size(); ++i)
    {
        // The escaped character is skipped, so that \" does not end the string.
        if (line.at(i) == '\\')
            ++i;
        else if (line.at(i) == '"')
            return i + 1;
    }
    return -1;
}

// The end of the value token that starts at at, nested ones whole; -1 if none.
int valueEnd(const QByteArray& line, int at)
{
    int depth = 0;
    for (int i = at; i < line.size(); ++i)
    {
        const char c = line.at(i);
        if (c == '"')
        {
            i = stringEnd(line, i);
            if (i < 0)
                return -1;
            if (depth == 0)
                return i;
            // stringEnd() gives the place after the closing quote, and the loop's ++i would jump
            // over the character there.
            --i;
        }
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
        {
            // At depth 0 this bracket closes the enclosing object, not the value: in {"a":1} the
            // value starts at 5 and ends at 6, on the brace.
            if (depth == 0)
                return i;
            if (--depth == 0)
                return i + 1;
        }
        else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'))
            return i;
    }
    return depth == 0 ? int(line.size()) : -1;
}

// An empty string stays an empty text, apart from the missing value.
QString decodedString(const QByteArray& token)
{
    // Wrapped in an array, because the parser takes an object or an array as a document; it then
    // resolves the escapes.
    const QJsonDocument document = QJsonDocument::fromJson("[" + token + "]");
    const QString text = document.array().at(0).toString();
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

JsonLinesInput::~JsonLinesInput()
{
    if (file && file != stdin)
        std::fclose(file);
}

bool JsonLinesInput::open(const QString& filePath)
{
    path = filePath;
    if (path == QLatin1String("-"))
    {
        file = stdin;
        path = QStringLiteral("standard input");
        return true;
    }
    file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        failure = QStringLiteral("%1: %2").arg(path, systemReason(errno));
    return file != nullptr;
}

bool JsonLinesInput::next(QVector<QString>& values)
{
    if (!file || !failure.isEmpty())
        return false;
    QByteArray line;
    char chunk[1 << 14];
    for (;;)
    {
        line.clear();
        // A line longer than the chunk arrives in several parts. The last line may lack its
        // newline: the loop then ends at the end of the file with the text kept.
        while (std::fgets(chunk, sizeof chunk, file))
        {
            line.append(chunk);
            if (line.endsWith('\n'))
                break;
        }
        if (std::ferror(file))
        {
            failure = QStringLiteral("%1: %2").arg(path, systemReason(errno));
            return false;
        }
        if (line.isEmpty())
            return false;
        // Blank lines count too, so that an error names the line as an editor shows it.
        ++lineNumber;
        if (!line.trimmed().isEmpty())
            break;
    }
    return parseLine(line, values);
}

bool JsonLinesInput::parseLine(const QByteArray& line, QVector<QString>& values)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
    {
        failure = QStringLiteral("%1: line %2 is not a JSON object%3")
                      .arg(path, QString::number(lineNumber),
                           parseError.error != QJsonParseError::NoError ? QStringLiteral(" (%1)").arg(parseError.errorString())
                                                                         : QString());
        return false;
    }
    // Clears what the caller's vector held from the record before: a null string marks a key that
    // this record lacks.
    values.fill(QString(), names.size());
    // The document is valid: the tokens are read in their order, for the keys' order
    // and the numbers as written.
    int at = 0;
    skipBlanks(line, &at);
    ++at; // the opening brace
    for (;;)
    {
        skipBlanks(line, &at);
        // The closing brace ends the loop here, for an empty object at once.
        if (at >= line.size() || line.at(at) != '"')
            break;
        const int keyEnd = stringEnd(line, at);
        const QString key = decodedString(line.mid(at, keyEnd - at));
        at = keyEnd;
        skipBlanks(line, &at);
        ++at; // the colon
        skipBlanks(line, &at);
        const int end = valueEnd(line, at);
        const QByteArray token = line.mid(at, end - at);
        at = end;
        int column = columns.value(key, -1);
        if (column < 0)
        {
            // names and values grow together, so the new index fits both. After {"a":1}, the
            // record {"b":2} gives a null string and "2"; records already delivered stay shorter.
            column = names.size();
            columns.insert(key, column);
            names.append(key);
            values.append(QString());
        }
        if (token.startsWith('"'))
            values[column] = decodedString(token);
        else if (token != "null")
            values[column] = QString::fromUtf8(token);
        skipBlanks(line, &at);
        if (at < line.size() && line.at(at) == ',')
            ++at;
    }
    return true;
}
