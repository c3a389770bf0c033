/*
 * Narrows a full read to what the settings ask for: a half-open range of records clamped to the
 * file's count, and a reordered subset of the layout's columns. The layout's column list is
 * replaced only once every chosen name has been found, so a refusal leaves it as it was.
 */
#include "recordwindow.h"

#include <QHash>
#include <QStringList>

RecordWindow recordWindow(const ReadAlteryxSettings& settings, qint64 count)
{
    RecordWindow window;
    window.first = qBound<qint64>(0, settings.recordOffset, count);
    // A negative limit means no limit. Comparing against what is left, instead of adding first,
    // keeps a huge limit from overflowing: of 100 records, offset 90 with limit 20 gives [90,
    // 100), with limit 5 [90, 95).
    window.end = settings.recordLimit < 0 || settings.recordLimit >= count - window.first ? count
                                                                                         : window.first + settings.recordLimit;
    return window;
}

QStringList chosenColumnNames(const QString& columns)
{
    // An empty line (the one a panel's last Return leaves) chooses nothing.
    QStringList names = columns.split(QLatin1Char('\n'));
    names.removeAll(QString());
    return names;
}

bool chooseColumns(const QString& columns, const QString& path, DecodingLayout* layout, QString* message)
{
    const QStringList names = chosenColumnNames(columns);
    if (names.isEmpty())
        return false;
    // The first of two columns of one name is the one a name chooses.
    QHash<QString, int> byName;
    QStringList fileColumns;
    // Backwards, since insert() overwrites: the lowest index of a repeated name is written last
    // and stays.
    for (int i = layout->columns.size() - 1; i >= 0; --i)
        byName.insert(layout->columns.at(i).name, i);
    for (const ColumnLayout& column : qAsConst(layout->columns))
        fileColumns << QStringLiteral("'%1'").arg(column.name);
    const QString listed = fileColumns.isEmpty() ? QStringLiteral("none") : fileColumns.join(QStringLiteral(", "));

    QVector<ColumnLayout> chosen;
    chosen.reserve(names.size());
    QHash<QString, bool> taken;
    for (const QString& name : names)
    {
        const auto found = byName.constFind(name);
        if (found == byName.constEnd())
        {
            *message = QStringLiteral("File '%1' has no column '%2'; its columns: %3").arg(path, name, listed);
            return true;
        }
        if (taken.contains(name))
        {
            *message = QStringLiteral("Column '%1' of file '%2' is chosen twice").arg(name, path);
            return true;
        }
        taken.insert(name, true);
        chosen.append(layout->columns.at(found.value()));
    }
    layout->columns = chosen;
    return false;
}
