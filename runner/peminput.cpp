/*
 * Cuts PEM text into blocks and turns files into rows of path and text. readPemRows() decodes each
 * file as UTF-8 and hands it to pemBlocks(), which moves through the text with two helpers that
 * find marked lines and line ends.
 */
#include "peminput.h"

#include <QFile>

namespace
{
const QLatin1String beginMark("-----BEGIN ");
const QLatin1String endMark("-----END ");

// Where the line that starts at start ends, its newline included.
int lineEnd(const QString& text, int start)
{
    // The last line may lack a newline: in "ab\ncd", start 0 gives 3 and start 3 gives 5, the
    // text's size.
    const int newline = text.indexOf(QLatin1Char('\n'), start);
    return newline < 0 ? text.size() : newline + 1;
}

// The start of the next line that begins with mark, at or after from; -1 if none.
int findLineStart(const QString& text, const QLatin1String& mark, int from)
{
    // A mark in the middle of a line is skipped, so text that merely quotes one opens or closes no
    // block.
    for (int at = text.indexOf(mark, from); at >= 0; at = text.indexOf(mark, at + 1))
        if (at == 0 || text.at(at - 1) == QLatin1Char('\n'))
            return at;
    return -1;
}
} // namespace

QStringList pemBlocks(const QString& text)
{
    QStringList blocks;
    int from = 0;
    for (;;)
    {
        const int begin = findLineStart(text, beginMark, from);
        if (begin < 0)
            break;
        // The search starts on the line after the begin mark; a block with no end line is dropped
        // and ends the scan.
        const int end = findLineStart(text, endMark, lineEnd(text, begin));
        if (end < 0)
            break;
        const int after = lineEnd(text, end);
        blocks.append(text.mid(begin, after - begin));
        from = after;
    }
    return blocks;
}

bool readPemRows(const QStringList& files, QVector<QVector<QString>>* rows, QString* error)
{
    for (const QString& path : files)
    {
        QFile file(path);
        // Rows of files read before the failing one stay in *rows.
        if (!file.open(QIODevice::ReadOnly))
        {
            *error = QStringLiteral("%1: cannot open the file").arg(path);
            return false;
        }
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList blocks = pemBlocks(text);
        if (blocks.isEmpty())
            rows->append({path, text});
        for (const QString& block : blocks)
            rows->append({path, block});
    }
    return true;
}
