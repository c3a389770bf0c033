#include "rowbuffer.h"

#include "cells.h"

#include <cstdlib>

RowBuffer::RowBuffer(int chunkSize) : chunkSize(chunkSize > 0 ? chunkSize : 4096) {}

RowBuffer::~RowBuffer()
{
    deepReset(0);
}

char* RowBuffer::allocSlow(int n)
{
    if (n < 0)
        return nullptr;
    // Reuse the chunks that a reset made free before asking for a new one.
    while (current + 1 < chunks.size())
    {
        ++current;
        const Chunk& chunk = chunks.at(current);
        if (chunk.size >= n)
        {
            cursor = chunk.data + n;
            available = chunk.size - n;
            return chunk.data;
        }
    }
    const qint64 size = qMax<qint64>(chunkSize, n);
    // Whole pages: a row's cells start again at a chunk's first byte and are
    // read back as soon as written; cells across a page boundary would make
    // every such read wait for the write to land.
    constexpr qint64 page = 4096;
    char* data = static_cast<char*>(std::aligned_alloc(size_t(page), size_t((size + page - 1) / page * page)));
    if (!data)
        return nullptr;
    chunks.append(Chunk{data, size});
    current = chunks.size() - 1;
    cursor = data + n;
    available = size - n;
    return data;
}

void RowBuffer::deepReset(qint64 keepBytes)
{
    qint64 kept = 0;
    int keepCount = 0;
    // With chunks of 4096, 4096 and 10000 bytes and keepBytes 9000, the first two stay (8192
    // bytes).
    while (keepCount < chunks.size() && kept + chunks.at(keepCount).size <= keepBytes)
        kept += chunks.at(keepCount++).size;
    for (int i = keepCount; i < chunks.size(); ++i)
        std::free(chunks.at(i).data);
    chunks.resize(keepCount);
    // reset() returns at once when no chunk is left, so the cursor must be cleared here or it
    // would point into freed memory.
    current = -1;
    cursor = nullptr;
    available = 0;
    reset();
}

qint64 RowBuffer::bytesReserved() const
{
    qint64 total = 0;
    for (const Chunk& chunk : chunks)
        total += chunk.size;
    return total;
}

const char* bytesFromQString(RowBuffer* buffer, const QString& text)
{
    // A null text gives the empty cell too, so a caller that means missing must choose that cell
    // itself.
    if (text.isEmpty())
        return Cells::emptyString;
    const quint32 n = quint32(text.size()) + 1;
    const int prefix = Cells::prefixLength(n);
    // "AB" has n = 3 and takes 5 bytes: 83 41 00 42 00.
    char* cell = buffer->alloc(prefix + 2 * text.size());
    if (!cell)
        return Cells::missingString;
    Cells::writePrefix(cell, n);
    char* units = cell + prefix;
    const ushort* source = text.utf16();
    for (int i = 0; i < text.size(); ++i)
    {
        units[2 * i] = char(source[i] & 0xFF);
        units[2 * i + 1] = char(source[i] >> 8);
    }
    return cell;
}
