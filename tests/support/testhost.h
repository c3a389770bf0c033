#pragma once

// A test's view of the host: the plug-in loaded once, actions made and run as
// the host makes and runs them, and the rows they deliver collected as values.

#include "host/actionitem.h"
#include "host/pluginregistry.h"
#include "host/rundriver.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <memory>

struct CellValue
{
    enum Kind
    {
        Missing,
        Text,
        Key,
        Float
    };
    Kind kind = Missing;
    QString text;        // Text
    quint32 key = 0;     // Key
    double number = 0;   // Float
    quint64 bits = 0;    // Float, as stored
    QByteArray raw;      // Text: the cell's bytes, prefix included

    bool isMissing() const { return kind == Missing; }
};

struct CollectedTable
{
    QVector<QString> names;
    QVector<MetaTypeColumn> types;
    QVector<QVector<CellValue>> rows;
    bool columnsSeen = false;
};

// Decodes the cell of one column of a row.
CellValue readCell(const OneRow& row, int column);

class CollectingSink : public RowSink
{
public:
    void columns(const OneRow& row) override;
    void consume(const OneRow& row) override;
    CollectedTable table;
};

// The plug-in, loaded from the build tree on first use.
PluginRegistry& testPlugin();

// An action made by the factory's action from an element with these attributes.
std::unique_ptr<ActionItem> makeAction(const QString& type, const QMap<QString, QString>& attributes,
                                       GlobalParameters* parameters);

struct RunOutcome
{
    RunResult result;
    CollectedTable table;
};

RunOutcome runChain(GlobalParameters* parameters, const QVector<ActionItem*>& chain, InputPin* source = nullptr);
