/*
 * Lets tests use the plug-in as a host would: it loads the library once, builds actions from
 * attributes by way of XML, and runs a chain of them. The rows a run gives reach CollectingSink,
 * which turns each cell into a CellValue with readCell, so a test can look at them after the run.
 */
#include "testhost.h"

#include "host/cells.h"
#include "host/xmlnode.h"

#include <cstring>
#include <gtest/gtest.h>

CellValue readCell(const OneRow& row, int column)
{
    CellValue value;
    const char* cell = row.cellAddresses[column];
    switch (row.getMetaType(column).type)
    {
    case MetaTypeString:
    {
        quint32 n;
        const int prefix = Cells::readPrefix(cell, &n);
        // The prefix counts one more than the characters: 0 is a missing text, 1 an empty one.
        // With n = 4 there are 3 characters, so raw takes the prefix and 6 bytes.
        if (n == 0)
            return value;
        value.kind = CellValue::Text;
        value.text = Cells::stringCellText(cell);
        value.raw = QByteArray(cell, prefix + 2 * int(n - 1));
        return value;
    }
    case MetaTypeKey:
        value.key = Cells::keyCellValue(cell);
        // The key is filled in even for a missing cell; only kind tells the two apart.
        if (value.key != Cells::missingKey)
            value.kind = CellValue::Key;
        return value;
    case MetaTypeFloat:
        // The missing value is known by its exact bits, which a comparison of doubles could not
        // tell reliably.
        std::memcpy(&value.bits, cell, 8);
        std::memcpy(&value.number, cell, 8);
        if (value.bits != Cells::missingFloatBits)
            value.kind = CellValue::Float;
        return value;
    }
    return value;
}

void CollectingSink::columns(const OneRow& row)
{
    table.columnsSeen = true;
    table.names = row.getColNamesDeep();
    table.types.clear();
    for (int i = 0; i < row.numberOfColumns; ++i)
        table.types.append(row.getMetaType(i).type);
}

void CollectingSink::consume(const OneRow& row)
{
    QVector<CellValue> cells;
    cells.reserve(row.numberOfColumns);
    for (int i = 0; i < row.numberOfColumns; ++i)
        cells.append(readCell(row, i));
    table.rows.append(cells);
}

PluginRegistry& testPlugin()
{
    static PluginRegistry registry;
    static bool loaded = false;
    // A failed load is tried again, and reported again, by the next test that calls.
    if (!loaded)
    {
        loaded = registry.load(QStringLiteral(VOSTREL_PLUGIN_PATH));
        if (!loaded)
            ADD_FAILURE() << "cannot load the plug-in: " << registry.error().toStdString();
    }
    return registry;
}

std::unique_ptr<ActionItem> makeAction(const QString& type, const QMap<QString, QString>& attributes,
                                       GlobalParameters* parameters)
{
    // Serves only to call createFromXML, which makes the action that is returned; this one is
    // deleted on return.
    std::unique_ptr<ActionItem> factoryAction(testPlugin().createAction(type));
    if (!factoryAction)
    {
        ADD_FAILURE() << "the plug-in has no action " << type.toStdString();
        return nullptr;
    }
    const ToXMLStringTool tool;
    QString element = QStringLiteral("<Action");
    // Both places are filled in one step, so a value that contains %1 or %2 stays as it is. toXML
    // escapes the quotes and other marks.
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        element += QStringLiteral(" %1='%2'").arg(it.key(), tool.toXML(it.value()));
    element += QStringLiteral("/>");
    return std::unique_ptr<ActionItem>(factoryAction->createFromXML(XMLNode::parseString(element), parameters));
}

RunOutcome runChain(GlobalParameters* parameters, const QVector<ActionItem*>& chain, InputPin* source)
{
    CollectingSink sink;
    RunDriver driver(parameters);
    RunOutcome outcome;
    outcome.result = driver.run(chain, source, &sink);
    // Copied out because the sink ends with this function.
    outcome.table = sink.table;
    return outcome;
}
