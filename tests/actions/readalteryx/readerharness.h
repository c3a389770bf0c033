#pragma once

// Reading .yxdb bytes the way the host does: the plug-in's ReadAlteryx action made
// from an element with attributes, run by the run driver into a collecting sink.

#include "tests/support/testhost.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QMap>
#include <QTemporaryDir>

struct ReadOutcome
{
    bool failed = false;
    qint32 runStatus = 0;
    QStringList log;
    CollectedTable table;

    int rowCount() const { return table.rows.size(); }
    const CellValue& cell(int row, int column) const { return table.rows.at(row).at(column); }
    QString lastMessage() const { return log.isEmpty() ? QString() : log.last(); }
};

typedef QMap<QString, QString> Settings;

// Temporary .yxdb files for one test.
class FixtureFiles
{
public:
    FixtureFiles();
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("test.yxdb"));
    QString path(const QString& name) const;

private:
    QTemporaryDir dir;
};

ReadOutcome readYxdbFile(const QString& path, Settings settings = Settings());
// Writes the bytes to a temporary file and reads it; the file name is test.yxdb.
ReadOutcome readYxdbBytes(const QByteArray& bytes, const Settings& settings = Settings());

// The message with %1 replaced by the path, as the reader reports file messages.
QString fileMessage(const char* format, const QString& path);

// The host's text of a Blob or SpatialObj cell of bytes (doBlob): "0x", then each
// byte's low digit first, upper case.
QString hostHexText(const QByteArray& bytes);

// Columns from a compact list: "name:Type" or "name:Type:size".
QVector<YxdbWriter::Column> columnsOf(const QStringList& descriptions);

// The action's row steps called one at a time, as the host calls them.
class SteppedRun
{
public:
    SteppedRun(const QString& path, Settings settings = Settings());
    ~SteppedRun();

    ActionItem& action() { return *item; }
    GlobalParameters& parameters() { return globals; }
    void start() { item->startRun(); }
    // The step's result; a handed-on row is collected.
    bool step();
    const CollectedTable& table() const { return collected; }
    CellValue outputCell(int column);

private:
    GlobalParameters globals;
    std::unique_ptr<ActionItem> item;
    CollectingSink sink;
    CollectedTable& collected = sink.table;
};
