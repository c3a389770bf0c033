/*
 * Turns certificate files into rows of path and PEM text. readPemRows reads a file whole and tries
 * looksLikeDer first, since binary bytes would not survive the conversion to text; derToPem wraps
 * such a file, and pemBlocks cuts the others at their boundary lines. Rows are appended in the
 * order of the files, and those of earlier files stay in the list when a later one fails.
 */
#include "peminput.h"

#include "output.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace
{
const QLatin1String beginMark("-----BEGIN ");
const QLatin1String endMark("-----END ");

// Where the line that starts at start ends, its newline included.
int lineEnd(const QString& text, int start)
{
    // Without a newline the text's end counts, so a last block that lacks one is still whole.
    const int newline = text.indexOf(QLatin1Char('\n'), start);
    return newline < 0 ? text.size() : newline + 1;
}

// The start of the next line that begins with mark, at or after from; -1 if none.
int findLineStart(const QString& text, const QLatin1String& mark, int from)
{
    // A mark in the middle of a line is passed over, and the search goes on one character later.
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
        // Only the mark is compared, not the label after it: a BEGIN line pairs with the next END
        // line whatever that names, and a second BEGIN between them stays inside the block.
        const int end = findLineStart(text, endMark, lineEnd(text, begin));
        if (end < 0)
            break;
        const int after = lineEnd(text, end);
        blocks.append(text.mid(begin, after - begin));
        from = after;
    }
    return blocks;
}

bool looksLikeDer(const QByteArray& bytes)
{
    if (bytes.size() < 2 || quint8(bytes.at(0)) != 0x30)
        return false;
    const quint8 first = quint8(bytes.at(1));
    qint64 length = first;
    int header = 2;
    if (first & 0x80)
    {
        // The long form: the low seven bits count the length octets. 30 82 01 0A has two, so
        // length is 266, header is 4 and the input must be 270 bytes. No octets (the indefinite
        // form) or more than four are refused.
        const int octets = first & 0x7F;
        if (octets < 1 || octets > 4 || bytes.size() < 2 + octets)
            return false;
        length = 0;
        for (int i = 0; i < octets; ++i)
            length = (length << 8) | quint8(bytes.at(2 + i));
        header += octets;
    }
    // An exact match: one byte after the sequence, such as a newline, makes this false.
    return header + length == bytes.size();
}

QString derToPem(const QByteArray& der, const QString& label)
{
    const QByteArray base64 = der.toBase64();
    QString text = QStringLiteral("-----BEGIN %1-----\n").arg(label);
    // 100 characters of Base64 give a line of 64 and one of 36; empty input leaves just the
    // boundary lines.
    for (int at = 0; at < base64.size(); at += 64)
        text += QString::fromLatin1(base64.mid(at, 64)) + QLatin1Char('\n');
    return text + QStringLiteral("-----END %1-----\n").arg(label);
}

bool readPemRows(const QStringList& files, QVector<QVector<QString>>* rows, QString* error, const QString& derLabel)
{
    for (const QString& path : files)
    {
        QFile file(path);
        const bool standardInput = path == QLatin1String("-");
        if (QFileInfo(path).isDir())
        {
            *error = QStringLiteral("%1: %2").arg(path, systemReason(EISDIR));
            return false;
        }
        // Cleared so that a value left by an earlier call is not taken for this open's reason; if
        // it stays 0, Qt's own text is used.
        errno = 0;
        if (standardInput ? !file.open(stdin, QIODevice::ReadOnly) : !file.open(QIODevice::ReadOnly))
        {
            *error = QStringLiteral("%1: %2").arg(path, errno ? systemReason(errno) : file.errorString());
            return false;
        }
        const QByteArray bytes = file.readAll();
        if (looksLikeDer(bytes))
        {
            rows->append({path, derToPem(bytes, derLabel)});
            continue;
        }
        const QString text = QString::fromUtf8(bytes);
        const QStringList blocks = pemBlocks(text);
        if (blocks.isEmpty())
            rows->append({path, text});
        for (const QString& block : blocks)
            rows->append({path, block});
    }
    return true;
}
