#include "recordreader.h"

#include "decoders.h"
#include "e2source.h"
#include "recordwindow.h"
#include "recordsources.h"
#include "shapecolumns.h"
#include "host/cells.h"
#include "host/mainui.h"
#include "host/onerow.h"
#include "yxdb/blockreadahead.h"
#include "yxdb/yxdbformat.h"
#include "yxdb/yxdbheader.h"

#include <QMutexLocker>
#include <cstdlib>
#include <new>

QMutex RecordReader::closeMutex;

RecordReader::RecordReader() : cursor(10000)
{
}

RecordReader::~RecordReader()
{
    close();
}

bool RecordReader::fail(const QString& message)
{
    MainUI::addLog(LogLevelError, message);
    reportUnreadableShapes();
    return true;
}

RecordReader::Step RecordReader::failed()
{
    reportUnreadableShapes();
    return Step::Failed;
}

RecordReader::Step RecordReader::ended()
{
    reportUnreadableShapes();
    close();
    return Step::End;
}

float RecordReader::completion() const
{
    // Before a header has been read, or for a window of no record, nothing is done yet.
    if (window.end <= window.first)
        return 0.0f;
    return float(double(cursor.recordsRead - window.first) / double(window.end - window.first));
}

bool RecordReader::open(const QString& path, const ReadAlteryxSettings& settings, OneRow* outputRow)
{
    // A failed earlier run may have left its file and buffers behind.
    close();
    row = outputRow;
    threads = settings.threads;
    cursor.path = path;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Could not open file '%1'").arg(path));

    if (deviceHasE2Signature(file))
        return openE2(path, settings);
    YxdbDescription description;
    QString message;
    if (readYxdbDescription(file, path, &description, &message))
        return fail(message);
    recordCount = description.header.recordCount;
    compressed = description.header.compressed;
    firstBlockAt = YxdbFormat::headerSize + 2 * qint64(description.header.metadataUnits);
    window = recordWindow(settings, recordCount);

    DecodingLayout layout;
    if (declareColumns(description.columns, settings, path, &layout))
        return true;
    planDecoding(layout);
    if (startBlockStream())
        return fail(QStringLiteral("Not enough memory for the records of file '%1'").arg(path));
    if (skipRecords())
        return true;
    currentRoad = !imaging                 ? Road::Decoded
                  : imagePlan.variable     ? Road::ImagedVariable
                  : otherSteps.isEmpty()   ? Road::ImagedWhole
                                           : Road::Imaged;
    return false;
}

bool RecordReader::declareColumns(const QVector<YxdbColumnDescription>& columns, const ReadAlteryxSettings& settings,
                                  const QString& path, DecodingLayout* layout)
{
    QString message;
    const bool layoutFailed = buildDecodingLayout(columns, settings, path, layout, &message);
    if (!layoutFailed && chooseColumns(settings.columns, path, layout, &message))
    {
        row->setNumberOfColumns(0);
        return fail(message);
    }
    // After a failure, the row keeps the columns before the failing one.
    if (setUpColumns(*layout, layout->columns.size()))
        return fail(QStringLiteral("Not enough memory for the columns of file '%1'").arg(path));
    if (layoutFailed)
        return fail(message);
    QVector<QString> names(columnCount);
    for (int i = 0; i < columnCount; ++i)
        names[i] = layout->columns.at(i).name;
    row->setColName(names);
    if (decoders.contains(decodeShapeGeoJson))
    {
        shapeColumns.reset(new (std::nothrow) ShapeColumns{ShapeGeoJson(), names, QVector<ShapeColumns::Unreadable>(columnCount)});
        if (!shapeColumns)
            return fail(QStringLiteral("Not enough memory for the columns of file '%1'").arg(path));
        cursor.shapeColumns = shapeColumns.get();
    }
    return false;
}

qint64 RecordReader::e2BlocksEnd(const E2Description& description, const E2Start& start) const
{
    // Up to the record block after the window's last one, whose blob blocks come
    // before it: small beside a record block. A window to the file's end reads
    // up to the index, where the blocks' end is checked.
    const QVector<E2IndexEntry>& entries = description.blocks;
    qint64 before = start.recordsBefore;
    int last = start.entry;
    while (last + 1 < entries.size() && before + entries.at(last).count < window.end)
        before += entries.at(last++).count;
    return window.end < recordCount && last + 1 < entries.size() ? entries.at(last + 1).offset : description.indexAt;
}

bool RecordReader::openE2(const QString& path, const ReadAlteryxSettings& settings)
{
    e2.reset(new (std::nothrow) E2Source);
    if (!e2)
        return fail(QStringLiteral("Not enough memory for the records of file '%1'").arg(path));
    QString message;
    const E2Description& description = e2->description;
    if (readE2Description(file, path, &e2->description, &message))
        return fail(message);
    recordCount = description.recordCount;
    window = recordWindow(settings, recordCount);
    // Every text of the layout is UTF-8: the encoding settings leave it as it is.
    ReadAlteryxSettings e2Settings = settings;
    e2Settings.encoding = 0;
    e2Settings.detectEncoding = false;
    DecodingLayout layout;
    if (declareColumns(e2ClassicColumns(description.columns), e2Settings, path, &layout))
        return true;
    if (e2->form.start(description.columns, path, &message))
        return fail(message);
    planDecoding(layout);
    cursor.recordsRead = 0;
    // The records before the window's block are not even read: the index tells
    // where the block holding the window's first record starts.
    E2Start start;
    start.blockAt = description.firstBlockAt;
    if (window.end > window.first && findE2Start(file, path, description, window.first, &start, &message))
        return fail(message);
    if (!file.seek(start.blockAt))
        return fail(QStringLiteral("Could not read file '%1' at byte %2").arg(path, QString::number(start.blockAt)));
    // A window within one block is read on the run thread: workers would expand
    // blocks it never takes; and of a block it ends within, only the part up to its end.
    const qint64 blockCount = start.entry < description.blocks.size() ? description.blocks.at(start.entry).count : 0;
    const bool oneBlock = start.entry < description.blocks.size() && window.end <= start.recordsBefore + blockCount;
    const qint64 firstRecords = oneBlock && window.end < start.recordsBefore + blockCount ? window.end - start.recordsBefore : -1;
    const int workers = oneBlock ? 0 : BlockReadAhead::workersFor(threads);
    // Two workers or more image the records beside expanding the blocks; a
    // single one only expands, and the run thread reads the values. Without
    // workers, the run thread images runs of fixed records itself, except for a
    // window within one block, which keeps its partial expansion and its skip.
    const bool runThreadImages = workers == 0 && !oneBlock && imagePlan.imageSize > 0 && !imagePlan.variable;
    imaging = (workers > 1 && imagePlan.imageSize > 0) || runThreadImages;
    imagedLeft = 0;
    cellsOnImages = false;
    if (workers > 0)
        e2->blocks = std::make_unique<E2BlockReadAhead>(&file, start.blockAt, e2BlocksEnd(description, start), workers,
                                                        imaging ? &description : nullptr, &imagePlan);
    else if (runThreadImages)
        e2->blocks = std::make_unique<DirectE2ImagingSource>(&file, start.blockAt, description.indexAt, description,
                                                             imagePlan);
    else
        e2->blocks = std::make_unique<DirectE2BlockSource>(&file, start.blockAt, description.indexAt, firstRecords,
                                                           window.first - start.recordsBefore);
    e2->records = std::make_unique<E2RecordReader>(description, path, e2->blocks.get(), start);
    cursor.recordsRead = start.recordsBefore;
    currentRoad = !imaging                 ? Road::E2
                  : imagePlan.variable     ? Road::ImagedVariable
                  : otherSteps.isEmpty()   ? Road::ImagedWhole
                                           : Road::Imaged;
    return skipRecords();
}

bool RecordReader::skipRecords()
{
    // An empty window reads nothing: the run ends at its first step.
    if (window.end == window.first)
    {
        cursor.recordsRead = window.end;
        return false;
    }
    // Framed and passed by, never decoded; a damaged block before the window still fails the run.
    if (e2)
    {
        E2RecordReader& records = *e2->records;
        const qint64 wanted = window.first - cursor.recordsRead;
        const qint64 skipped = records.skip(wanted);
        cursor.recordsRead += skipped;
        if (skipped < wanted)
            return fail(records.failed() ? records.message() : Sources::e2Short(*this));
        return false;
    }
    const char* start = nullptr;
    const char* end = nullptr;
    while (cursor.recordsRead < window.first)
    {
        // Fixed records of the block held: counted, not framed one by one.
        const qint64 whole = framer.wholeRecords(window.first - cursor.recordsRead, &start);
        if (whole > 0)
        {
            framer.skipRecords(whole);
            cursor.recordsRead += whole;
            continue;
        }
        const RecordFramer::Frame frame = framer.next(&start, &end);
        if (frame != RecordFramer::Frame::Record)
            return failFraming(frame), true;
        ++cursor.recordsRead;
    }
    return false;
}

bool RecordReader::setUpColumns(const DecodingLayout& layout, int count)
{
    // From no column at all, so that a column kept from an earlier run of another
    // layout does not keep that run's host type.
    row->setNumberOfColumns(0);
    columnCount = count;
    row->setNumberOfColumns(columnCount);
    hasVarPart = layout.hasVarPart;
    cursor.fixedSize = layout.fixedSize;
    // One allocation: value slots, then null-flag offsets, then field offsets.
    // The slots are written for every record and read back at once, 16 bytes
    // at a time: they must not straddle a page, where a read of bytes just
    // written waits for the write to land.
    {
        const size_t slotBytes = 8 * size_t(qMax(columnCount, 1));
        size_t alignment = 64;
        while (alignment < slotBytes && alignment < 4096)
            alignment *= 2;
        const size_t bytes = 2 * slotBytes;
        cursor.valueSlots = static_cast<char*>(std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment));
    }
    char* const valueSlots = cursor.valueSlots;
    if (!valueSlots)
        return true;
    cursor.nullFlagOffsets = reinterpret_cast<qint32*>(valueSlots + 8 * size_t(columnCount));
    cursor.fieldOffsets = cursor.nullFlagOffsets + columnCount;

    const char** cells = row->getAllColForWrite();
    decoders.resize(layout.columns.size());
    for (int i = 0; i < layout.columns.size(); ++i)
    {
        const ColumnLayout& column = layout.columns.at(i);
        cursor.fieldOffsets[i] = column.offset;
        cursor.nullFlagOffsets[i] = column.nullFlagOffset;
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

void RecordReader::planDecoding(const DecodingLayout& layout)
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
        fixedFields.append({column.fixed, column.offset, i, cursor.valueSlots + 8 * i});
        ++decodeSteps.last().count;
    }

    // What workers image: every fixed number, within the slots from the first to
    // the last; with a variable part, every text field too, or nothing at all;
    // without, the texts of numbers when no other field has a decoder.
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
            imagePlan.texts.push_back({quint8(kind), step.offset, cursor.nullFlagOffsets[step.column]});
            textColumns.append(step.column);
        }
    }
    else
    {
        for (const DecodeStep& step : qAsConst(decodeSteps))
        {
            if (!step.decoder)
                continue;
            const TextCells::Kind kind = imagedTextKind(step.decoder);
            const qint32 flag = cursor.nullFlagOffsets[step.column];
            if (kind != TextCells::Kind::Int64 && kind != TextCells::Kind::Decimal)
            {
                imagePlan.texts.clear();
                textColumns.clear();
                imagePlan.textRoom = 0;
                break;
            }
            imagePlan.texts.push_back({quint8(kind), step.offset, flag});
            textColumns.append(step.column);
            // A decimal's text ends at its null flag at the latest.
            imagePlan.textRoom += kind == TextCells::Kind::Int64 ? TextCells::int64TextRoom : 4 + 2 * flag;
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
    imagePlan.recordSize = cursor.fixedSize;
    imagePlan.imageSize = fixedFields.isEmpty() ? 0 : 8 * (last - first + 1);
    for (const FixedField& field : qAsConst(fixedFields))
        imagePlan.fields.push_back({field.kind, field.offset, 8 * field.column - imageFrom});
    if (hasVarPart)
    {
        imagePlan.variable = true;
        imagePlan.imageTexts = imageTextCells;
        imagePlan.slotsSize = imagePlan.imageSize;
        imagePlan.imageSize = variableImageSize(imagePlan.slotsSize, imagePlan.texts.size());
        return;
    }
    imagePlan.slotsSize = imagePlan.imageSize;
    if (!imagePlan.texts.empty())
    {
        imagePlan.imageTexts = imageTextCells;
        imagePlan.imageSize += 8 * qint32(imagePlan.texts.size());
    }
    for (const DecodeStep& step : qAsConst(decodeSteps))
    {
        if (step.decoder && imagePlan.texts.empty())
            otherSteps.append(step);
    }
    imagePlan.wholeRecords = otherSteps.isEmpty();
}

bool RecordReader::startBlockStream()
{
    cursor.recordsRead = 0;
    cursor.recordStart = cursor.recordEnd = nullptr;
    imaging = false;
    cellsOnImages = false;
    imagedLeft = 0;
    // Records of no byte read no block.
    if (window.end > window.first && (cursor.fixedSize > 0 || hasVarPart))
    {
        // A window that ends before the file, whose records take less than a
        // usual block, is read on the run thread: workers would expand blocks it
        // never takes, and be waited for at its end.
        const qint64 recordBytes = qint64(cursor.fixedSize) + (hasVarPart ? YxdbFormat::variableLengthSize : 0);
        const bool withinABlock =
            window.end < recordCount && window.end <= YxdbFormat::initialBlockCapacity / qMax<qint64>(recordBytes, 1);
        const int workers = withinABlock ? 0 : BlockReadAhead::workersFor(threads);
        // One worker that also images falls behind a run thread left only
        // copying: it only expands, and the run thread images runs of fixed
        // records as alone.
        // Workers that image the records a window skips hold its skipping back
        // to their pace: they only expand when it skips more than it delivers.
        const bool workersImage = workers > 1 && window.end - window.first >= window.first;
        imaging = imagePlan.imageSize > 0 && (workersImage || !imagePlan.variable);
        std::free(runImages);
        runImages = nullptr;
        if (imaging && !workersImage)
        {
            // Zeroed once, so that bytes no field covers are never unset.
            runImages = static_cast<char*>(std::calloc(1, imageRunBytes(imagePlan)));
            imaging = runImages != nullptr;
        }
        if (workers > 0)
            blocks = std::make_unique<BlockReadAhead>(&file, compressed, workers,
                                                      imaging && workersImage ? imagePlan : ImagePlan(), firstBlockAt);
        else
            blocks = std::make_unique<DirectBlockSource>(&file, compressed, firstBlockAt);
    }
    return framer.start(blocks.get(), cursor.fixedSize, hasVarPart);
}

RecordReader::Step RecordReader::failFraming(RecordFramer::Frame frame)
{
    switch (frame)
    {
    case RecordFramer::Frame::InvalidLength:
        fail(QStringLiteral("Error: invalid variable part length (%1) at line %2 of file '%3'")
                 .arg(QString::number(framer.invalidLength()), QString::number(cursor.recordsRead), cursor.path));
        return Step::Failed;
    case RecordFramer::Frame::NoMemory:
        fail(QStringLiteral("Not enough memory for a record of %1 bytes of file '%2'")
                 .arg(QString::number(framer.neededBytes()), cursor.path));
        return Step::Failed;
    case RecordFramer::Frame::BlockFailed:
    case RecordFramer::Frame::Record:
        break;
    }
    fail(blockFailureMessage(*framer.failedBlock(), cursor.path, framer.gatheredBytes()));
    return Step::Failed;
}

void RecordReader::reportUnreadableShapes()
{
    if (!shapeColumns)
        return;
    for (int i = 0; i < shapeColumns->unreadable.size(); ++i)
    {
        ShapeColumns::Unreadable& unreadable = shapeColumns->unreadable[i];
        if (unreadable.count == 0)
            continue;
        MainUI::addLog(LogLevelError,
                       QStringLiteral("Warning: %1 value(s) of column '%2' are not valid shapes and were delivered as "
                                      "missing, the first at line %3 of file '%4'")
                           .arg(QString::number(unreadable.count), shapeColumns->names.value(i),
                                QString::number(unreadable.firstLine), cursor.path));
        unreadable.count = 0;
    }
}

void RecordReader::close()
{
    QMutexLocker lock(&closeMutex);
    // The null tests and resets make a repeated or concurrent call release nothing twice.
    if (cursor.valueSlots)
    {
        std::free(cursor.valueSlots);
        cursor.valueSlots = nullptr;
        cursor.nullFlagOffsets = nullptr;
        cursor.fieldOffsets = nullptr;
    }
    // The workers stop before the file they read is closed.
    framer.stop();
    blocks.reset();
    e2.reset();
    cursor.recordStart = cursor.recordEnd = nullptr;
    file.close();
    cursor.rowBuffer.deepReset(0);
    decoders = QVector<FieldDecoder>();
    decodeSteps = QVector<DecodeStep>();
    fixedFields = QVector<FixedField>();
    imagePlan = ImagePlan();
    otherSteps = QVector<DecodeStep>();
    boolColumns = QVector<qint32>();
    textColumns = QVector<qint32>();
    imaging = false;
    imagedLeft = 0;
    std::free(runImages);
    runImages = nullptr;
    cursor.shapeColumns = nullptr;
    shapeColumns.reset();
}

template RecordReader::Step RecordReader::deliver<RecordReader::Road::Decoded>();
template RecordReader::Step RecordReader::deliver<RecordReader::Road::Imaged>();
template RecordReader::Step RecordReader::deliver<RecordReader::Road::ImagedWhole>();
template RecordReader::Step RecordReader::deliver<RecordReader::Road::ImagedVariable>();
template RecordReader::Step RecordReader::deliver<RecordReader::Road::E2>();
