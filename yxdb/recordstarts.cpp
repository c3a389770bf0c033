/*
 * Walks from record to record by adding each record's length to its stream offset, so blocks must
 * come in stream order, each once; next and the partly filled word carry the walk across block
 * borders.
 */
#include "recordstarts.h"

#include "yxdbformat.h"

#include <QtEndian>
#include <cstring>

qint64 RecordStarts::follow(const char* bytes, qint64 length)
{
    if (!bytes || length < 0)
        next = -1;
    const qint64 start = blockStart, end = blockStart + qMax<qint64>(length, 0);
    blockStart = end;
    qint64 first = -1;
    while (next >= 0 && next < end)
    {
        // A record begun in an earlier block, its length word still unread, is followed but not
        // reported.
        if (next >= start && first < 0)
            first = next - start;
        const qint64 wordAt = next + fixedSize;
        if (wordAt + 4 > end)
        {
            // The length word reaches past this block: keep what it holds of it.
            for (qint64 at = qMax(wordAt, start); at < end; ++at)
                word[at - wordAt] = static_cast<unsigned char>(bytes[at - start]);
            break;
        }
        qint32 variable;
        if (wordAt >= start)
            std::memcpy(&variable, bytes + (wordAt - start), 4);
        else
        {
            // With fixedSize 10, next 95 and a border at 107, the word starts at 105: two bytes
            // were kept, two come from here.
            for (qint64 at = start; at < wordAt + 4; ++at)
                word[at - wordAt] = static_cast<unsigned char>(bytes[at - start]);
            std::memcpy(&variable, word, 4);
        }
        variable = qFromLittleEndian(variable);
        const qint64 head = qint64(fixedSize) + YxdbFormat::variableLengthSize;
        if (!YxdbFormat::variableLengthAccepted(head, variable))
        {
            next = -1;
            break;
        }
        next += head + variable;
    }
    return first;
}
