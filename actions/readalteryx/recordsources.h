#pragma once

#include "decoders.h"
#include "e2source.h"
#include "recordreader.h"
#include "host/onerow.h"

#include <cstring>

// The one loop that hands a record to the row, and the sources it takes records
// from: each source's take() puts the next record's cells into the row and
// returns false, or returns true when the run fails (logged). The imaged sources
// copy what the workers or the run thread imaged ahead and decode a record that
// has no image, so every source ends in the decoders' road.
struct RecordReader::Sources
{
    // The roads' bodies stay out of line, so that the row step around them keeps
    // only the imaged fast path's registers.
    // Frames, decodes and hands on the next record.
    Q_NEVER_INLINE static bool decode(RecordReader& r)
    {
        if (r.e2)
            return e2Record(r);
        RecordCursor& c = r.cursor;
        const RecordFramer::Frame frame = r.framer.next(&c.recordStart, &c.recordEnd);
        if (Q_UNLIKELY(frame != RecordFramer::Frame::Record))
            return r.failFraming(frame), true;
        return decodeCurrent(r);
    }

    // Decodes the record the cursor holds.
    static bool decodeCurrent(RecordReader& r)
    {
        RecordCursor& c = r.cursor;
        c.rowBuffer.reset();
        const char** cells = r.row->getAllColForWrite();
        const char* record = c.recordStart;
        for (const DecodeStep& step : qAsConst(r.decodeSteps))
        {
            const bool refused = step.decoder ? step.decoder(&c, cells, record + step.offset, step.column)
                                              : decodeFixedNumbers(&c, cells, record, r.fixedFields.constData() + step.column,
                                                                   step.count);
            if (refused)
                return true;
        }
        return false;
    }

    // The next run of images: made by the run thread from the current block's
    // whole records, or taken from those the workers made. False: the next record has none.
    Q_NEVER_INLINE static bool refill(RecordReader& r)
    {
        if (r.e2)
            return e2Refill(r);
        if (r.runImages)
        {
            const char* records = nullptr;
            const qint64 whole = r.framer.wholeRecords(recordsPerImagedRun, &records);
            // A refused value stops the run before its record, which the decoders then refuse.
            r.imagedLeft = whole > 0 ? imageFixedRecords(r.imagePlan, records, whole, r.runImages,
                                                         imageRunCells(r.imagePlan, r.runImages))
                                     : 0;
            r.framer.skipRecords(r.imagedLeft);
            r.imagedRecord = records;
            r.imagedValues = r.runImages;
        }
        else
            r.imagedLeft = r.framer.takeImagedRecords(r.imagePlan, &r.imagedRecord, &r.imagedValues);
        r.imagedFirst = r.imagedRecord;
        if (r.imagedLeft > 0)
            return true;
        // The decoders set the Bool cells again.
        r.cellsOnImages = false;
        return false;
    }

    // The images the workers made of an e2 record block, from the next record on.
    static bool e2Refill(RecordReader& r)
    {
        const E2BlockImages* run = nullptr;
        qint64 index = 0;
        r.imagedLeft = r.e2->records->passImaged(r.window.end - r.cursor.recordsRead, &run, &index);
        if (r.imagedLeft == 0)
        {
            r.cellsOnImages = false;
            return false;
        }
        const E2BlockImages& images = *run;
        const ImagePlan& plan = r.imagePlan;
        r.imagedValues = images.images.images + index * plan.imageSize;
        r.imagedFirst = images.classic.bytes;
        r.imagedRecord = !plan.variable ? r.imagedFirst + index * plan.recordSize
                         : index == 0   ? r.imagedFirst
                                        : r.imagedFirst + imageEnd(plan, r.imagedValues - plan.imageSize);
        return true;
    }

    // Imaged slots hold the Bool columns' Keys: their cells point there until a
    // record is decoded again.
    static void putBoolCellsOnSlots(RecordReader& r, const char** cells)
    {
        if (r.cellsOnImages)
            return;
        for (const qint32 column : qAsConst(r.boolColumns))
            cells[column] = r.cursor.valueSlots + 8 * column;
        r.cellsOnImages = true;
    }

    // An image into the slots: a few columns' take two 8-byte words, which may
    // overlap, in place of a call. Slots are 8 bytes each; an image may have none.
    static void copyImage(char* to, const char* image, qint32 size)
    {
        if (size > 16 || size < 8)
            return (void)std::memcpy(to, image, size_t(size));
        quint64 first, last;
        std::memcpy(&first, image, 8);
        std::memcpy(&last, image + size - 8, 8);
        std::memcpy(to, &first, 8);
        std::memcpy(to + size - 8, &last, 8);
    }

    // The imaged text cells of a record, put in the row as they are.
    static void putImagedTexts(RecordReader& r, const char** cells, const char* image)
    {
        const char* const* texts = imagedCells(r.imagePlan, image);
        const qint32* columns = r.textColumns.constData();
        for (qint32 i = 0, n = r.textColumns.size(); i < n; ++i)
            cells[columns[i]] = texts[i];
    }

    // A record of fixed numbers and the texts of numbers only: no decoder runs
    // and nothing is allocated, the image is the whole record.
    static bool imagedWhole(RecordReader& r)
    {
        if (Q_LIKELY(r.imagedLeft > 0 && r.cellsOnImages))
        {
            --r.imagedLeft;
            r.imagedRecord += r.cursor.fixedSize;
            copyImage(r.cursor.valueSlots + r.imageFrom, r.imagedValues, r.imagePlan.slotsSize);
            if (!r.textColumns.isEmpty())
                putImagedTexts(r, r.row->getAllColForWrite(), r.imagedValues);
            r.imagedValues += r.imagePlan.imageSize;
            return false;
        }
        return imaged(r);
    }

    // Fixed numbers from the image, the other fields by their decoders.
    Q_NEVER_INLINE static bool imaged(RecordReader& r)
    {
        if (r.imagedLeft == 0 && !refill(r))
            return decode(r);
        RecordCursor& c = r.cursor;
        --r.imagedLeft;
        c.recordStart = r.imagedRecord;
        r.imagedRecord += c.fixedSize;
        c.recordEnd = r.imagedRecord;
        c.rowBuffer.reset();
        const char** cells = r.row->getAllColForWrite();
        putBoolCellsOnSlots(r, cells);
        const char* image = r.imagedValues;
        r.imagedValues += r.imagePlan.imageSize;
        if (r.otherSteps.isEmpty())
        {
            std::memcpy(c.valueSlots + r.imageFrom, image, size_t(r.imagePlan.slotsSize));
            putImagedTexts(r, cells, image);
            return false;
        }
        // In the steps' order, so that a refused value leaves the slots as decoding would.
        for (const DecodeStep& step : qAsConst(r.decodeSteps))
        {
            if (!step.decoder)
            {
                for (const FixedField *f = r.fixedFields.constData() + step.column, *end = f + step.count; f != end; ++f)
                    std::memcpy(f->slot, image + (8 * f->column - r.imageFrom), 8);
            }
            else if (step.decoder(&c, cells, c.recordStart + step.offset, step.column))
                return true;
        }
        return false;
    }

    // A record with a variable part whose every column a worker imaged.
    Q_NEVER_INLINE static bool imagedVariable(RecordReader& r)
    {
        if (r.imagedLeft == 0 && !refill(r))
            return decode(r);
        RecordCursor& c = r.cursor;
        --r.imagedLeft;
        const char* image = r.imagedValues;
        r.imagedValues += r.imagePlan.imageSize;
        c.recordStart = r.imagedRecord;
        c.recordEnd = r.imagedRecord = r.imagedFirst + imageEnd(r.imagePlan, image);
        const char** cells = r.row->getAllColForWrite();
        putBoolCellsOnSlots(r, cells);
        std::memcpy(c.valueSlots + r.imageFrom, image, size_t(r.imagePlan.slotsSize));
        putImagedTexts(r, cells, image);
        return false;
    }

    // An e2 file's next record, through its classic form.
    Q_NEVER_INLINE static bool e2Record(RecordReader& r)
    {
        E2Source& e = *r.e2;
        const E2Value* values = e.records->next();
        if (Q_UNLIKELY(!values))
            return r.fail(e.records->failed() ? e.records->message() : e2Short(r)), true;
        QString message;
        if (Q_UNLIKELY(e.form.write(values, r.cursor.recordsRead + 1, &message)))
            return r.fail(message), true;
        r.cursor.recordStart = e.form.recordStart();
        r.cursor.recordEnd = e.form.recordEnd();
        return decodeCurrent(r);
    }

    // After an e2 file's last record by its index: the blocks end there. True: they do not (logged).
    Q_NEVER_INLINE static bool e2Ended(RecordReader& r)
    {
        E2RecordReader& records = *r.e2->records;
        if (records.next())
            return r.fail(QStringLiteral("File '%1': its blocks hold more records than its index's count of %2")
                              .arg(r.cursor.path, QString::number(r.recordCount))),
                   true;
        return records.failed() && r.fail(records.message());
    }

    static QString e2Short(const RecordReader& r)
    {
        return QStringLiteral("File '%1': its blocks end after record %2 of the %3 its index counts")
            .arg(r.cursor.path, QString::number(r.cursor.recordsRead), QString::number(r.recordCount));
    }

    template <Road R> static bool take(RecordReader& r)
    {
        switch (R)
        {
        case Road::Decoded:
            return decode(r);
        case Road::Imaged:
            return imaged(r);
        case Road::ImagedWhole:
            return imagedWhole(r);
        case Road::ImagedVariable:
            return imagedVariable(r);
        case Road::E2:
            return e2Record(r);
        }
        return decode(r);
    }
};

// The one loop, a row per call: the end, or the source's next record.
template <RecordReader::Road R> inline RecordReader::Step RecordReader::deliver()
{
    if (cursor.recordsRead == window.end)
        return e2 && e2->records->recordsRead() == recordCount && Sources::e2Ended(*this) ? failed() : ended();
    if (Sources::take<R>(*this))
        return failed();
    ++cursor.recordsRead;
    return Step::Row;
}
