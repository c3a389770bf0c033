#pragma once

#include "fieldtypes.h"
#include "yxdbheader.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class QIODevice;

// Opening a file of the e2 layout (e2layout.h): its header, its metadata and the
// index at its end, everything checked before the first block is read, so that
// the record count is known before the first record.
//
// The action's use: where the first bytes carry the e2 signature (hasE2Signature),
// readE2Description takes the place of readYxdbDescription; its `description`
// holds the same columns (and the index's record count) that a classic file's
// metadata gives, so the action's settings, panel and host types follow from it
// unchanged. The records then come from an E2RecordReader (e2records.h).

// A column as the metadata gives it, with what the values need of it.
struct E2Column
{
    QString name;
    QString type;
    QString size;
    QString scale;
    YxdbFieldType fieldType = YxdbFieldType::UnrecognizedType;
    int decimalScale = 0; // FixedDecimal: the scale every value must carry
};

// A record block as the index lists it.
struct E2IndexEntry
{
    qint64 offset = 0; // of its type byte
    qint64 count = 0;
};

struct E2Description
{
    // The columns and record count in the classic reader's form: header.recordCount
    // is the index's count, header.compressed true, header.metadataUnits the
    // metadata's length in UTF-16 units.
    YxdbDescription description;
    QByteArray metadata;     // the UTF-8 XML as stored
    QString metadataText;    // ... as text
    QVector<E2Column> columns;
    QVector<E2IndexEntry> blocks; // in file order
    qint64 recordCount = 0;
    qint64 firstBlockAt = 0;
    qint64 indexAt = 0;           // the index block's type byte: the blocks end there
    qint64 spatialIndexAt = -1;   // the spatial-index block the index names, -1 for none
    qint64 fileSize = 0;
};

// Whether size bytes (the first of a file) begin with the e2 signature.
bool hasE2Signature(const char* bytes, qint64 size);
// ... and of a device's first bytes, without consuming them.
bool deviceHasE2Signature(QIODevice& device);

// Reads the header, metadata and index of an e2 file from device (random access,
// positioned anywhere); path is the file name that messages show. On success
// returns false with the device at the first block. On failure returns true with
// *message set. Refuses: a short file, a header byte other than the layout's, a
// metadata length past the index, metadata that is not UTF-8 XML with a
// "RecordInfo" element of "Field" elements, a type the layout does not hold, a
// FixedDecimal without a scale of 0-127, an index without its end mark, its
// entries out of file order, outside the blocks or with counts that do not add up.
bool readE2Description(QIODevice& device, const QString& path, E2Description* description, QString* message);
