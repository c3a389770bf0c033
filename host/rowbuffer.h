#pragma once

#include "quillmercore_global.h"

#include <QString>
#include <QVector>

// Arena for the cells of one row: alloc is a pointer bump inside large chunks,
// reset() makes all memory reusable for the next row, deepReset() gives it back.
class QUILLMERCORE_EXPORT RowBuffer
{
public:
    explicit RowBuffer(int chunkSize);
    ~RowBuffer();
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    // Returns n bytes (unaligned) valid until the next reset; null when memory runs out.
    char* alloc(int n)
    {
        if (n >= 0 && n <= available)
        {
            char* p = cursor;
            cursor += n;
            available -= n;
            return p;
        }
        return allocSlow(n);
    }
    void reset()
    {
        if (chunks.isEmpty())
            return;
        current = 0;
        cursor = chunks.constFirst().data;
        available = chunks.constFirst().size;
    }
    // Releases chunks until at most keepBytes stay allocated (0: everything).
    void deepReset(qint64 keepBytes);

    qint64 bytesReserved() const;

private:
    char* allocSlow(int n);

    struct Chunk
    {
        char* data;
        qint64 size;
    };
    QVector<Chunk> chunks;
    int chunkSize;
    int current = -1;
    char* cursor = nullptr;
    qint64 available = 0;
};

// A string cell holding the text, allocated in the arena.
QUILLMERCORE_EXPORT const char* bytesFromQString(RowBuffer* buffer, const QString& text);
