/*
 * Finds the column names of an input file, choosing the way by its suffix. For a .csv, libcsv
 * parses chunks until the first record is complete; for a .yxdb, a reader action is started and
 * run for one step, and its output row is asked for the names. An empty list comes with a message
 * in *error.
 */
#include "inputcolumns.h"

#include "actionitem.h"
#include "globalparameters.h"
#include "mainui.h"
#include "runnercontext.h"

#include <QFile>
#include <QFileInfo>
#include <csv.h>
#include <memory>

namespace
{
struct HeaderCollector
{
    QStringList names;
    bool rowDone = false;
};

void collectField(void* field, size_t length, void* data)
{
    auto* header = static_cast<HeaderCollector*>(data);
    // Parsing goes on to the end of the chunk, so fields of later records arrive here as well and
    // are passed over.
    if (!header->rowDone)
        header->names.append(QString::fromUtf8(static_cast<const char*>(field), int(length)));
}

void endRow(int, void* data)
{
    static_cast<HeaderCollector*>(data)->rowDone = true;
}

// The reader's first step declares the output columns; no record needs to be read beyond it.
QStringList yxdbColumns(RunnerContext& context, const QString& path, QString* error)
{
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> reader =
        context.makeAction(QStringLiteral("ReadAlteryx"), {QStringLiteral("fileName=") + path}, &parameters);
    if (!reader) {
        *error = QStringLiteral("cannot make a ReadAlteryx action to read %1").arg(path);
        return {};
    }
    // The result is dropped on purpose: the log taken after the run is what becomes the error
    // text.
    MainUI::takeLog();
    QStringList columns;
    // A nonzero check means the reader is not started; freeRunMemory() is called either way.
    if (!reader->checkBeforeRun()) {
        reader->startRun();
        if (reader->rowStep)
            reader->rowStep(reader.get());
        // The names are copied into a list of their own before freeRunMemory() is called on the
        // reader that owns the row.
        if (parameters.runStatus != 5 && !reader->stopFlag)
            columns = QStringList(reader->getOutputRowForOutputPin(0)->getColNamesDeep().toList());
    }
    reader->freeRunMemory();
    const QStringList log = MainUI::takeLog();
    // The reader's own messages, one per line, take precedence over the general text.
    if (parameters.runStatus == 5 || reader->stopFlag)
        *error = log.isEmpty() ? QStringLiteral("cannot read the columns of %1").arg(path) : log.join('\n');
    else if (columns.isEmpty())
        *error = QStringLiteral("ReadAlteryx delivers no column for %1").arg(path);
    return columns;
}
} // namespace

QStringList csvHeader(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return {};
    }
    csv_parser parser;
    if (csv_init(&parser, 0) != 0) {
        *error = QStringLiteral("cannot read %1: out of memory").arg(path);
        return {};
    }
    HeaderCollector header;
    bool first = true;
    // A header longer than 64 KiB takes several chunks, and the parser keeps its state between
    // them.
    while (!header.rowDone && !file.atEnd()) {
        QByteArray chunk = file.read(1 << 16);
        if (first && chunk.startsWith("\xEF\xBB\xBF"))
            chunk.remove(0, 3);
        first = false;
        if (csv_parse(&parser, chunk.constData(), size_t(chunk.size()), collectField, endRow, &header) !=
            size_t(chunk.size())) {
            *error = QStringLiteral("cannot read %1: %2")
                         .arg(path, QString::fromLatin1(csv_strerror(csv_error(&parser))));
            // The parser's buffer is not freed by leaving the function, so this early return has
            // to do it.
            csv_free(&parser);
            return {};
        }
    }
    // For a file holding just "a,b" without a line break, b and the end of the row are delivered
    // only here.
    csv_fini(&parser, collectField, endRow, &header);
    csv_free(&parser);
    if (header.names.isEmpty())
        *error = QStringLiteral("%1 has no header row").arg(path);
    return header.names;
}

QStringList inputColumns(RunnerContext& context, const QString& path, QString* error)
{
    // Only the part after the last dot counts, in either case: "sales.old.CSV" is read as csv.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return csvHeader(path, error);
    if (suffix == QLatin1String("yxdb"))
        return yxdbColumns(context, path, error);
    *error = QStringLiteral("%1: an input is a .csv or a .yxdb file").arg(path);
    return {};
}
