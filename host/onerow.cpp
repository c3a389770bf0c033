/*
 * Keeps a row's names, types and cell addresses in step as its column count changes. The address
 * array only grows, and the row never frees the cells it points to. Count and type changes take a
 * stamp from a counter shared by all rows, which lets readers notice them.
 */
#include "onerow.h"

#include "cells.h"

#include <atomic>
#include <cstdlib>

namespace
{
// Rows are made and changed on several threads at once (actions of several runs).
std::atomic<quint64> lastLayoutStamp{0};

quint64 newLayoutStamp()
{
    // Relaxed order is enough because only uniqueness matters; the first stamp is 1.
    return lastLayoutStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

OneRow::OneRow() : layout(newLayoutStamp()) {}

OneRow::~OneRow()
{
    std::free(cellAddresses);
}

void OneRow::setNumberOfColumns(int count)
{
    if (count < 0)
        count = 0;
    if (count > capacity)
    {
        // Growing may move the array, so a pointer taken earlier from getAllColForWrite is stale
        // afterwards.
        auto* grown = static_cast<const char**>(std::realloc(cellAddresses, sizeof(const char*) * size_t(count)));
        if (!grown)
            qFatal("OneRow: out of memory for %d columns", count);
        cellAddresses = grown;
        capacity = count;
    }
    // Starts at the old count, which is why numberOfColumns is updated last: going from 5 to 2 to
    // 4 columns resets columns 2 and 3 to missing.
    for (int i = numberOfColumns; i < count; ++i)
        cellAddresses[i] = Cells::missingString;
    names.resize(count);
    metaTypes.resize(count);
    for (int i = numberOfColumns; i < count; ++i)
        metaTypes[i] = MetaInfo(MetaTypeString, -1);
    numberOfColumns = count;
    layout = newLayoutStamp();
}

void OneRow::setColName(const QVector<QString>& newNames)
{
    for (int i = 0; i < numberOfColumns; ++i)
        names[i] = i < newNames.size() ? newNames.at(i) : QString();
}

void OneRow::setMetaType(int column, const MetaInfo& info)
{
    if (column >= 0 && column < numberOfColumns)
    {
        metaTypes[column] = info;
        layout = newLayoutStamp();
    }
}

int OneRow::getIndexOfColumn(const QString& name) const
{
    return names.indexOf(name);
}

QVector<QString> OneRow::getColNamesDeep() const
{
    QVector<QString> copy;
    copy.reserve(names.size());
    for (const QString& name : names)
        copy.append(QString(name.constData(), name.size()));
    return copy;
}

void OneRow::copyFrom(const OneRow* other)
{
    numberOfColumns = 0;
    setNumberOfColumns(other->numberOfColumns);
    names = other->names;
    metaTypes = other->metaTypes;
    layout = newLayoutStamp();
    // Only addresses are copied, so the memory behind the other row's cells must outlive their use
    // here.
    for (int i = 0; i < numberOfColumns; ++i)
        cellAddresses[i] = other->cellAddresses[i];
}
