/*
 * Refills the record buffer from the file, block by block. Each block starts with a little-endian
 * 32-bit length; stored bytes are read straight into recordBuffer, compressed ones go through
 * blockBuffer and lzfDecompress. Unread bytes move to the front first and new ones are appended,
 * so a record may span several blocks. Both buffers stay allocated between calls and are enlarged
 * on demand.
 */
#include "actionalteryxread.h"
#include "lzfdecompress.h"

#include <QtEndian>
#include <cstdlib>
#include <cstring>

namespace
{
// Spare 256 KiB added at each enlargement, so that a slightly larger block does not reallocate
// again.
const qint64 growthStep = 0x40000;
// Capacities are held as qint32, so no buffer may pass 2^31 - 1 bytes.
const qint64 maxCapacity = 0x7FFFFFFF;
const quint32 storedFlag = 0x80000000u;
} // namespace

// Returns false once at least count bytes lie between recordStart and dataEnd. The test comes
// last, so one block is read even if enough bytes were there already. Both pointers may move:
// addresses taken into the buffer before the call are stale afterwards.
bool ActionAlteryxRead::ensureRecordBytes(int count)
{
    qint64 kept = dataEnd - recordStart;
    if (recordStart != recordBuffer)
        std::memmove(recordBuffer, recordStart, size_t(kept));
    // Keep the stream state describing valid bytes, also when a block fails below.
    recordStart = recordBuffer;
    dataEnd = recordBuffer + kept;

    // Bytes the file can still give; a block announcing more is cut off, which is
    // found before any memory is sought for it.
    const bool sized = !file.isSequential();

    do
    {
        quint32 length;
        if (file.read(reinterpret_cast<char*>(&length), 4) != 4)
            return failRun(QStringLiteral("File '%1' is truncated(1)").arg(expandedFileName()));
        length = qFromLittleEndian(length);
        // A sequential device has no known size; 2^31 exceeds every length compared below, so
        // there only a short read reveals truncation.
        const qint64 remaining = sized ? file.size() - file.pos() : maxCapacity + 1;

        if (!compressed || (length & storedFlag))
        {
            const char* truncated = compressed ? "File '%1' is truncated(2)" : "File '%1' is truncated(4)";
            // A 32-bit length from 2 GiB on cannot be held in a buffer of 32-bit size.
            if (!compressed && (length & storedFlag))
                return failRun(QStringLiteral("File '%1': block of %2 bytes is too large")
                                   .arg(expandedFileName(), QString::number(length)));
            // In a compressed file the top bit marks a block stored raw: 0x80001000 announces 4096
            // plain bytes.
            const qint64 n = length & ~storedFlag;
            if (n > remaining)
                return failRun(QString::fromLatin1(truncated).arg(expandedFileName()));
            if (kept + n > recordCapacity)
            {
                const qint64 capacity = kept + n + growthStep;
                if (capacity > maxCapacity)
                    return failRun(QStringLiteral("File '%1': record of more than %2 bytes is too large")
                                       .arg(expandedFileName(), QString::number(kept + n)));
                // A failed realloc leaves the old block intact, so recordBuffer is replaced only
                // after the null test.
                char* grown = static_cast<char*>(std::realloc(recordBuffer, size_t(capacity)));
                if (!grown)
                    return failRun(QStringLiteral("Not enough memory for a block of %1 bytes of file '%2'")
                                       .arg(QString::number(n), expandedFileName()));
                recordBuffer = grown;
                recordCapacity = qint32(capacity);
                // realloc may have moved the block; both pointers must follow it before anything
                // can return.
                recordStart = recordBuffer;
                dataEnd = recordBuffer + kept;
            }
            if (file.read(recordBuffer + kept, n) != n)
                return failRun(QString::fromLatin1(truncated).arg(expandedFileName()));
            kept += n;
            dataEnd = recordBuffer + kept;
            // Jumps to the loop's test, not past it: another block is read only while kept <
            // count.
            continue;
        }

        // A compressed block: its payload first, then its expansion behind the kept bytes.
        if (qint64(length) > remaining)
            return failRun(QStringLiteral("File '%1' is truncated(3)").arg(expandedFileName()));
        if (qint64(length) > blockCapacity)
        {
            const qint64 capacity = qint64(length) + growthStep;
            if (capacity > maxCapacity)
                return failRun(QStringLiteral("File '%1': block of %2 bytes is too large")
                                   .arg(expandedFileName(), QString::number(length)));
            // The previous payload is no longer needed, so free and malloc spare the copying
            // realloc could do.
            std::free(blockBuffer);
            blockBuffer = static_cast<char*>(std::malloc(size_t(capacity)));
            if (!blockBuffer)
            {
                blockCapacity = 0;
                return failRun(QStringLiteral("Not enough memory for a block of %1 bytes of file '%2'")
                                   .arg(QString::number(length), expandedFileName()));
            }
            blockCapacity = qint32(capacity);
        }
        if (file.read(blockBuffer, length) != qint64(length))
            return failRun(QStringLiteral("File '%1' is truncated(3)").arg(expandedFileName()));

        int expanded = lzfDecompress(blockBuffer, length, recordBuffer + kept, quint32(recordCapacity - kept));
        while (expanded <= 0)
        {
            if (expanded == -2)
                return failRun(QStringLiteral(".yxdb Error (error in compressed stream)"));
            // Either choice exceeds the present capacity, so the loop ends with success or at
            // maxCapacity. With 100000 bytes kept and a capacity of 300000, the first retry gets
            // 362144 and the next 624288.
            const qint64 capacity = recordCapacity < kept + growthStep ? kept + growthStep : recordCapacity + growthStep;
            char* grown = capacity > maxCapacity ? nullptr : static_cast<char*>(std::realloc(recordBuffer, size_t(capacity)));
            if (!grown)
                return failRun(QStringLiteral(".yxdb File Structure Error (block too large)"));
            recordBuffer = grown;
            recordCapacity = qint32(capacity);
            recordStart = recordBuffer;
            dataEnd = recordBuffer + kept;
            // The retry expands the whole payload again to the same place; kept has not advanced
            // yet.
            expanded = lzfDecompress(blockBuffer, length, recordBuffer + kept, quint32(recordCapacity - kept));
        }
        kept += expanded;
        dataEnd = recordBuffer + kept;
    } while (kept < count);
    return false;
}
