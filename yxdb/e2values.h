#pragma once

#include "fieldtypes.h"

#include <QString>
#include <QtGlobal>
#include <vector>

struct E2Column;

// The values of one e2 record (e2layout.h's tags), in a neutral form: what each
// value is, not the cell the host makes of it, which is the action's business.
// A column's type gives one kind besides Null: the text types Text (UTF-8 for
// every one of them, so no encoding setting applies), Bool Bool, Byte and the
// Int types Integer, Float Float, Double Double, Date Date, DateTime DateTime,
// FixedDecimal Decimal (the text a classic file stores), SpatialObj Spatial (the
// bytes a classic file stores), Blob Blob. The action makes of each the cell a
// classic file's value of that column gives.

enum class E2ValueKind : quint8
{
    Null,
    Text,     // data/size: UTF-8, checked
    Integer,  // integer
    Float,    // real: the single, widened
    Double,   // real
    Date,     // integer: days since 1899-12-30
    DateTime, // integer: the day (same epoch); hundredths: since midnight
    Bool,     // integer: 0 or 1
    Decimal,  // data/size: the decimal text ("-12.50"), exactly the column's scale of digits after the point
    Spatial,  // data/size: the shape's bytes, as a classic file stores them
    Blob,     // data/size: the blob's bytes
};

struct E2Value
{
    E2ValueKind kind = E2ValueKind::Null;
    bool inBlobBlock = false; // Text, Spatial or Blob bytes held by a blob block
    const char* data = nullptr;
    qint64 size = 0;
    qint64 integer = 0;
    qint32 hundredths = 0;
    double real = 0;
};

// A blob block held for the record block that refers to it: its file offset and
// decoded bytes.
struct E2HeldBlob
{
    qint64 offset = 0;
    const char* bytes = nullptr;
    qint64 size = 0;
};

// Why a record was refused.
struct E2ValueError
{
    int column = -1;   // -1: the record as a whole
    qint64 at = 0;     // the offset in the record of the byte found
    quint8 found = 0;  // the byte found there (the tag, or the first bad byte)
    bool noByte = false; // the record ended where a byte was due
    QString what;
};

// Decodes one record's values into values (columnCount, one per column), exactly consuming
// its size bytes. Decimal texts are written into decimalText (kept by the
// caller, its views valid until the next call). Blob tags are looked up in
// blobs. On success returns true and sets *refersToBlob when a value lies in a
// blob block; on failure false with *error set.
bool decodeE2Record(const E2Column* columns, int columnCount, const char* record, qint64 size,
                    const std::vector<E2HeldBlob>& blobs, std::vector<char>& decimalText, E2Value* values,
                    bool* refersToBlob, E2ValueError* error);

// Where the first byte that is not part of valid UTF-8 lies in [bytes, bytes + size),
// or -1 when all are: overlong forms, surrogates and code points past U+10FFFF
// are not UTF-8.
qint64 invalidUtf8At(const char* bytes, qint64 size);
