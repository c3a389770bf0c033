// vostrel info FILE...: what each .yxdb file tells of itself (layout, record
// count, columns, blocks, spatial index, the metadata's other elements) without
// a record being decoded; a damaged file gets its message and the others go on.
#include "commands.h"
#include "host/actionitem.h"
#include "hosttypename.h"
#include "host/globalparameters.h"
#include "host/mainui.h"
#include "host/onerow.h"
#include "output.h"
#include "runnercontext.h"
#include "texttable.h"
#include "yxdb/filefacts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Gathers the facts of several .yxdb files in parallel, then prints them in the order given.
// info() fills one Read per file from a few threads and joins them; after that a single thread
// does the rest. For each file hostTypes() runs a ReadAlteryx action to learn the host types, and
// factsText() or factsJson() shapes the result. A Read that carries a message is reported as an
// error and turns the exit status to 1, while the loop goes on. Text leaves file by file, JSON as
// one array after the last file.
struct InfoOptions
{
    std::vector<std::string> files;
    std::string format = "text";
};

// The host type of each column as the action declares them for a run of no record; empty when it declares none.
QStringList hostTypes(RunnerContext& context, const QString& path, int columns)
{
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = context.makeAction(
        QStringLiteral("ReadAlteryx"), {QStringLiteral("fileName=") + path, QStringLiteral("recordLimit=0")}, &parameters);
    if (!action)
        return {};
    // The log is emptied before and after the step: messages of this extra run are dropped, and
    // none reaches the next user of the log.
    MainUI::takeLog();
    action->startRun();
    action->rowStep(action.get());
    const bool failed = action->stopFlag || parameters.runStatus == 5;
    MainUI::takeLog();
    QStringList types;
    // The row is the action's, so the names are taken from it before freeRunMemory(). A column
    // count other than the metadata's leaves the list empty, because the types could not be
    // matched to columns by position.
    const OneRow* row = action->getOutputRowForOutputPin(0);
    if (!failed && row->numberOfColumns == columns)
        for (int i = 0; i < columns; ++i)
            types << QLatin1String(hostTypeName(row->getMetaType(i).type));
    action->freeRunMemory();
    return types;
}

// Serves the text and the JSON form alike, so a changed word changes both. The switch has no
// default, which lets a compiler warn when an enumerator is added without a case.
QString spatialText(SpatialIndex index)
{
    switch (index)
    {
    case SpatialIndex::Absent:
        return QStringLiteral("absent");
    case SpatialIndex::Present:
        return QStringLiteral("present");
    case SpatialIndex::NotRead:
        break;
    }
    return QStringLiteral("not read");
}

QString factsText(const QString& shown, const YxdbFacts& facts, const QStringList& types)
{
    // One arg() call with three strings replaces all the places in a single pass. In a chain of
    // calls, a file name containing "%2" would itself be filled in.
    QString text = QStringLiteral("%1\n  layout: %2\n  records: %3\n")
                       .arg(shown, facts.e2 ? QStringLiteral("e2") : QStringLiteral("classic"),
                            QString::number(facts.recordCount));
    text += QStringLiteral("  blocks: %1, %2 bytes compressed, %3 bytes expanded, %4 stored\n")
                .arg(QString::number(facts.blocks.count), QString::number(facts.blocks.compressedBytes),
                     QString::number(facts.blocks.expandedBytes), QString::number(facts.blocks.stored));
    text += QStringLiteral("  spatial index: %1\n").arg(spatialText(facts.spatialIndex));
    for (const YxdbMetadataElement& element : facts.otherElements)
    {
        QStringList parts{element.name};
        parts << element.attributes;
        if (!element.text.isEmpty())
            parts << QStringLiteral("\"%1\"").arg(element.text);
        text += QStringLiteral("  metadata: %1\n").arg(parts.join(QLatin1Char(' ')));
    }
    text += QStringLiteral("  columns: %1\n").arg(facts.columns.size());
    // The heading is the first row, so alignedTable() counts it in the column widths.
    QVector<QStringList> rows{{QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("size"),
                               QStringLiteral("scale"), QStringLiteral("host type"), QStringLiteral("source"),
                               QStringLiteral("description")}};
    for (int i = 0; i < facts.columns.size(); ++i)
    {
        const YxdbColumnFacts& c = facts.columns.at(i);
        // value() gives an empty string past the end, so the host type cells stay blank when
        // hostTypes() returned nothing.
        rows.append({c.name, c.type, c.size, c.scale, types.value(i), c.source, c.description});
    }
    if (!facts.columns.isEmpty())
        text += alignedTable(rows, QStringLiteral("    "));
    return text;
}

// The metadata holds size and scale as text. An empty one becomes JSON null, "12" the number 12,
// and anything that is not a whole number, such as "19.4", stays a string.
QJsonValue numberOrText(const QString& text)
{
    if (text.isEmpty())
        return QJsonValue();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? QJsonValue(double(n)) : QJsonValue(text);
}

QJsonObject factsJson(const QString& shown, const YxdbFacts& facts, const QStringList& types)
{
    QJsonArray columns;
    for (int i = 0; i < facts.columns.size(); ++i)
    {
        const YxdbColumnFacts& c = facts.columns.at(i);
        // An empty types list makes every hostType null, which sets "not known" apart from a type
        // name.
        columns.append(QJsonObject{{QStringLiteral("name"), c.name},
                                   {QStringLiteral("type"), c.type},
                                   {QStringLiteral("size"), numberOrText(c.size)},
                                   {QStringLiteral("scale"), numberOrText(c.scale)},
                                   {QStringLiteral("hostType"), types.isEmpty() ? QJsonValue() : QJsonValue(types.value(i))},
                                   {QStringLiteral("source"), c.source},
                                   {QStringLiteral("description"), c.description}});
    }
    QJsonArray elements;
    for (const YxdbMetadataElement& element : facts.otherElements)
    {
        QJsonObject attributes;
        for (const QString& attribute : element.attributes)
        {
            // Split at the first equals sign only, so a value may contain more of them: "a=b=c"
            // gives the name a and the value "b=c".
            const int equals = attribute.indexOf(QLatin1Char('='));
            attributes.insert(attribute.left(equals), attribute.mid(equals + 1));
        }
        elements.append(QJsonObject{{QStringLiteral("element"), element.name},
                                    {QStringLiteral("attributes"), attributes},
                                    {QStringLiteral("text"), element.text}});
    }
    // Qt 5 keeps JSON numbers as doubles, so the counts are exact up to 2^53.
    return QJsonObject{{QStringLiteral("file"), shown},
                       {QStringLiteral("layout"), facts.e2 ? QStringLiteral("e2") : QStringLiteral("classic")},
                       {QStringLiteral("records"), double(facts.recordCount)},
                       {QStringLiteral("blocks"),
                        QJsonObject{{QStringLiteral("count"), double(facts.blocks.count)},
                                    {QStringLiteral("compressedBytes"), double(facts.blocks.compressedBytes)},
                                    {QStringLiteral("expandedBytes"), double(facts.blocks.expandedBytes)},
                                    {QStringLiteral("stored"), double(facts.blocks.stored)}}},
                       {QStringLiteral("spatialIndex"), spatialText(facts.spatialIndex)},
                       {QStringLiteral("metadata"), elements},
                       {QStringLiteral("columns"), columns}};
}

int info(RunnerContext& context, const InfoOptions& options)
{
    const bool json = options.format == "json";
    Output output;
    if (!output.open())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2").arg(output.name(), output.errorString()));
        return 1;
    }
    // Each file's facts on threads of their own (they read only their file); what
    // is printed, and the action that tells the host types, on this thread, in order.
    struct Read
    {
        QString shown;
        QString path;
        YxdbFacts facts;
        QString message;
    };
    // Sized once and never grown while the threads run: each thread holds a reference to an
    // element, and no two threads get the same one.
    std::vector<Read> reads(options.files.size());
    // The largest first, so that the last to end is a small one.
    std::vector<size_t> order(reads.size());
    std::vector<qint64> sizes(reads.size());
    for (size_t i = 0; i < reads.size(); ++i)
    {
        order[i] = i;
        reads[i].shown = QString::fromStdString(options.files[i]);
        const QFileInfo file(reads[i].shown);
        // The file is opened under its absolute path, while shown keeps the name as it was typed,
        // for the output.
        reads[i].path = file.absoluteFilePath();
        // QFileInfo gives 0 for a file that does not exist, which puts it at the end of the order;
        // the failure to open it is reported later.
        sizes[i] = file.size();
    }
    // Only the indexes are sorted, so reads stays in the order given. Sizes of 10, 500 and 20 give
    // the order 1, 2, 0; files of equal size keep their places.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::atomic<size_t> next{0};
    const auto work = [&]() {
        // The atomic increment hands each position to one thread. A thread stops when its number
        // reaches the end, so the counter finally exceeds the size by one for each thread.
        for (size_t n = next++; n < order.size(); n = next++)
        {
            Read& read = reads[order[n]];
            // Each file has a QFile of its own, made in the thread that reads it; no device is
            // shared.
            QFile device(read.path);
            if (!device.open(QIODevice::ReadOnly))
                read.message = QStringLiteral("Could not open file '%1': %2").arg(read.path, device.errorString());
            else if (readYxdbFacts(device, read.path, &read.facts, &read.message) && read.message.isEmpty())
                read.message = QStringLiteral("File '%1' cannot be read").arg(read.path);
        }
    };
    // Qt 5's XML reader takes its text codecs on first use, under a lock that the
    // thread sanitizer does not see: they are taken here, before the threads.
    for (QXmlStreamReader warm(QByteArrayLiteral("<a/>")); !warm.atEnd();)
        warm.readNext();
    for (QXmlStreamReader warm(QStringLiteral("<a/>")); !warm.atEnd();)
        warm.readNext();
    // One less than the number of threads wanted, since this thread works too. Three files on a
    // machine with eight threads give min(3, 8) - 1 = 2 helpers; a single file gives none. The
    // subtraction cannot wrap, as the parser requires at least one file.
    const size_t helpers = std::min<size_t>(reads.size(), size_t(qBound(1, QThread::idealThreadCount(), 8))) - 1;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    // Everything below reads reads without a lock, which is sound only after all the joins. A
    // std::thread destroyed while still joinable would also end the program.
    for (std::thread& thread : threads)
        thread.join();

    int status = 0;
    QJsonArray files;
    // Goes through reads and not order, so the output follows the command line whatever the sizes
    // were.
    for (const Read& read : reads)
    {
        if (!read.message.isEmpty())
        {
            printError(QStringLiteral("vostrel: %1").arg(read.message));
            status = 1;
            // In JSON a failed file keeps its place in the array, with an error member in place of
            // the facts; its message goes to printError() in either format.
            if (json)
                files.append(QJsonObject{{QStringLiteral("file"), read.shown}, {QStringLiteral("error"), read.message}});
            continue;
        }
        const QStringList types = hostTypes(context, read.path, read.facts.columns.size());
        if (json)
            files.append(factsJson(read.shown, read.facts, types));
        else if (!output.write(factsText(read.shown, read.facts, types).toUtf8()))
            break;
    }
    // Written even when no file could be read, so the output is still a valid JSON array.
    if (json)
        output.write(QJsonDocument(files).toJson(QJsonDocument::Indented));
    // A failed write above, in either format, is noticed here by the error text it left; the
    // commit is then skipped.
    if (!output.errorString().isEmpty() || !output.commit())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2").arg(output.name(), output.errorString()));
        return 1;
    }
    // The output has been committed by now, so status 1 means that some files failed while the
    // others were printed.
    return status;
}
} // namespace

void addInfoCommand(CLI::App& app, CommandList& commands)
{
    auto options = std::make_shared<InfoOptions>();
    CLI::App* parser = app.add_subcommand(
        "info", "print what .yxdb files tell of themselves (layout, records, columns, blocks) without decoding a record");
    parser->add_option("files", options->files, "the .yxdb files")->required()->type_name("FILE");
    // The parser accepts only these two words, which is why info() can treat whatever is not
    // "json" as text.
    parser->add_option("--format", options->format, "text or json")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    commands.push_back({parser, [options](RunnerContext& context) { return info(context, *options); }});
}
