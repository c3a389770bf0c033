#pragma once

#include <QtGlobal>

// The numbers of the .yxdb format and of the reader's buffers, in one place.
namespace YxdbFormat
{
// Header: 512 bytes; only three fields are read.
constexpr int headerSize = 512;
constexpr int metadataUnitsAt = 80; // signed 32-bit: metadata length in UTF-16 units
constexpr int recordCountAt = 104;  // signed 64-bit
constexpr int compressionAt = 112;  // 32-bit: non-zero means compressed blocks

// Block framing: a 32-bit length word, then the payload. In a compressed file
// bit 31 marks a stored (uncompressed) block.
constexpr int lengthWordSize = 4;
constexpr quint32 storedFlag = 0x80000000u;

// Buffers grow in steps of this size and never beyond a signed 32-bit size.
constexpr qint64 growthStep = 0x40000;
constexpr qint64 maxCapacity = 0x7FFFFFFF;
constexpr qint64 initialBlockCapacity = 0x40000;
constexpr qint64 initialRecordCapacity = 0x50000;

// A record's fixed part plus its variable length word, and the whole record,
// must leave room for one growth step within 32 bits.
constexpr qint64 variableLengthSize = 4;
constexpr qint64 maxFixedSize = maxCapacity - growthStep - variableLengthSize;
constexpr qint64 maxRecordSize = maxCapacity - growthStep;

// Whether a record of head bytes (fixed part and length word) and a variable
// part of the length its word gives is one the reader frames.
constexpr bool variableLengthAccepted(qint64 head, qint32 length)
{
    return length >= 0 && head + length <= maxRecordSize;
}

// A variable field's entry: 0 empty, 1 missing.
constexpr quint32 emptyEntry = 0;
constexpr quint32 missingEntry = 1;

// GlobalParameters::runStatus of a failed run.
constexpr qint32 failedRunStatus = 5;
} // namespace YxdbFormat
