#include "actionalteryxread.h"
#include "yxdb/blockreadahead.h"
#include "host/cells.h"
#include "decoders.h"
#include "shapecolumns.h"
#include "yxdb/yxdbheader.h"

#include <cstdlib>
#include <new>

namespace
{
DecoderSettings decoderSettings(const ActionAlteryxRead& action)
{
    DecoderSettings settings;
    settings.int16ToKey = action.int16ToKey;
    settings.int32ToKey = action.int32ToKey;
    settings.int64ToKey = action.int64ToKey;
    settings.doBlob = action.doBlob;
    settings.encoding = action.encoding;
    settings.detectEncoding = action.detectEncoding;
    settings.spatialAsGeoJSON = action.spatialAsGeoJSON;
    return settings;
}
} // namespace

bool ActionAlteryxRead::openRecordFile()
{
    // A failed earlier run may have left its file and buffers behind.
    ActionAlteryxRead::freeRunMemory();

    if (fileName.isEmpty())
        return failRun(QStringLiteral("No YXDB File to read?"));
    const QString path = expandFile(fileName);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return failRun(QStringLiteral("Could not open file '%1'").arg(path));

    YxdbDescription description;
    QString message;
    if (readYxdbDescription(file, path, &description, &message))
        return failRun(message);
    recordCount = description.header.recordCount;
    compressed = description.header.compressed;

    RecordLayout layout;
    const bool layoutFailed = buildRecordLayout(description.columns, decoderSettings(*this), path, &layout, &message);
    // After a failure, the row keeps the columns before the failing one.
    if (setUpColumns(layout, layoutFailed ? layout.columns.size() : description.columns.size()))
        return failRun(QStringLiteral("Not enough memory for the columns of file '%1'").arg(path));
    if (layoutFailed)
        return failRun(message);
    QVector<QString> names(columnCount);
    for (int i = 0; i < columnCount; ++i)
        names[i] = layout.columns.at(i).name;
    getOutputRowForOutputPin(0)->setColName(names);
    if (decoders.contains(decodeShapeGeoJson))
    {
        shapeColumns.reset(new (std::nothrow) ShapeColumns{ShapeGeoJson(), names, QVector<ShapeColumns::Unreadable>(columnCount)});
        if (!shapeColumns)
            return failRun(QStringLiteral("Not enough memory for the columns of file '%1'").arg(path));
    }
    planDecoding(layout);
    if (startBlockStream())
        return failRun(QStringLiteral("Not enough memory for the records of file '%1'").arg(path));
    return false;
}

bool ActionAlteryxRead::setUpColumns(const RecordLayout& layout, int count)
{
    OneRow* row = getOutputRowForOutputPin(0);
    // From no column at all, so that a column kept from an earlier run of another
    // layout does not keep that run's host type.
    row->setNumberOfColumns(0);
    columnCount = count;
    row->setNumberOfColumns(columnCount);
    hasVarPart = layout.hasVarPart;
    fixedSize = layout.fixedSize;
    // One allocation: value slots, then null-flag offsets, then field offsets.
    // The slots are written for every record and read back at once, 16 bytes
    // at a time: they must not straddle a page, where a read of bytes just
    // written waits for the write to land (a read made 4 to 7 times as slow).
    {
        const size_t slotBytes = 8 * size_t(qMax(columnCount, 1));
        size_t alignment = 64;
        while (alignment < slotBytes && alignment < 4096)
            alignment *= 2;
        const size_t bytes = 2 * slotBytes;
        valueSlots = static_cast<char*>(std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment));
    }
    if (!valueSlots)
        return true;
    nullFlagOffsets = reinterpret_cast<qint32*>(valueSlots + 8 * size_t(columnCount));
    fieldOffsets = nullFlagOffsets + columnCount;

    const char** cells = row->getAllColForWrite();
    decoders.resize(layout.columns.size());
    for (int i = 0; i < layout.columns.size(); ++i)
    {
        const ColumnLayout& column = layout.columns.at(i);
        fieldOffsets[i] = column.offset;
        nullFlagOffsets[i] = column.nullFlagOffset;
        if (column.hostType != MetaTypeString)
            row->setMetaType(i, MetaInfo(column.hostType, -1));
        decoders[i] = column.decoder;
        if (column.cell == CellPlacement::ValueSlot)
            cells[i] = valueSlots + 8 * i;
        else if (column.cell == CellPlacement::MissingString)
            cells[i] = Cells::missingString;
    }
    return false;
}

void ActionAlteryxRead::planDecoding(const RecordLayout& layout)
{
    // Last column first; adjacent fixed numbers make one run, and skipped blobs no step.
    decodeSteps.clear();
    fixedFields.clear();
    for (int i = columnCount - 1; i >= 0; --i)
    {
        const ColumnLayout& column = layout.columns.at(i);
        if (column.cell == CellPlacement::MissingString)
            continue;
        if (column.fixed == FixedNumber::None)
        {
            decodeSteps.append({column.decoder, column.offset, i, 0});
            continue;
        }
        if (decodeSteps.isEmpty() || decodeSteps.last().decoder || i + 1 >= columnCount ||
            layout.columns.at(i + 1).fixed == FixedNumber::None)
            decodeSteps.append({nullptr, 0, qint32(fixedFields.size()), 0});
        fixedFields.append({column.fixed, column.offset, i, valueSlots + 8 * i});
        ++decodeSteps.last().count;
    }

    // What workers image: every fixed number, within the slots from the first to
    // the last; with a variable part, every text field too, or nothing at all.
    imagePlan = ImagePlan();
    otherSteps.clear();
    boolColumns.clear();
    textColumns.clear();
    imageFrom = 0;
    if (hasVarPart)
    {
        for (const DecodeStep& step : qAsConst(decodeSteps))
        {
            if (!step.decoder)
                continue;
            const TextCells::Kind kind = imagedTextKind(step.decoder);
            if (kind == TextCells::Kind::None)
            {
                imagePlan.texts.clear();
                textColumns.clear();
                return;
            }
            imagePlan.texts.push_back({kind, step.offset, nullFlagOffsets[step.column]});
            textColumns.append(step.column);
        }
    }
    if (fixedFields.isEmpty() && imagePlan.texts.empty())
        return;
    qint32 first = columnCount, last = -1;
    for (const FixedField& field : qAsConst(fixedFields))
    {
        first = qMin(first, field.column);
        last = qMax(last, field.column);
        if (field.kind == FixedNumber::Bool)
            boolColumns.append(field.column);
    }
    imageFrom = fixedFields.isEmpty() ? 0 : 8 * first;
    imagePlan.recordSize = fixedSize;
    imagePlan.imageSize = fixedFields.isEmpty() ? 0 : 8 * (last - first + 1);
    for (const FixedField& field : qAsConst(fixedFields))
        imagePlan.fields.push_back({field.kind, field.offset, 8 * field.column - imageFrom});
    if (hasVarPart)
    {
        imagePlan.variable = true;
        imagePlan.slotsSize = imagePlan.imageSize;
        imagePlan.imageSize = variableImageSize(imagePlan.slotsSize, imagePlan.texts.size());
        return;
    }
    for (const DecodeStep& step : qAsConst(decodeSteps))
    {
        if (step.decoder)
            otherSteps.append(step);
    }
    imagePlan.wholeRecords = otherSteps.isEmpty();
}

bool ActionAlteryxRead::startBlockStream()
{
    recordsRead = 0;
    recordStart = recordEnd = nullptr;
    imaging = false;
    cellsOnImages = false;
    imagedLeft = 0;
    // Records of no byte read no block.
    if (recordCount > 0 && (fixedSize > 0 || hasVarPart))
    {
        const int workers = BlockReadAhead::workersFor(threads);
        // One worker that also images falls behind a run thread left only
        // copying: it only expands, and the run thread images runs of fixed
        // records as alone.
        const bool workersImage = workers > 1;
        imaging = imagePlan.imageSize > 0 && (workersImage || !imagePlan.variable);
        std::free(runImages);
        runImages = nullptr;
        if (imaging && !workersImage)
        {
            // Zeroed once, so that bytes no field covers are never unset.
            runImages = static_cast<char*>(std::calloc(size_t(recordsPerImagedRun), size_t(imagePlan.imageSize)));
            imaging = runImages != nullptr;
        }
        if (workers > 0)
            blocks = std::make_unique<BlockReadAhead>(&file, compressed, workers,
                                                      imaging && workersImage ? imagePlan : ImagePlan());
        else
            blocks = std::make_unique<DirectBlockSource>(&file, compressed);
    }
    return framer.start(blocks.get(), fixedSize, hasVarPart);
}
