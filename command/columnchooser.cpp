/*
 * Returns a callback with its own copy of the columns, so it does not depend on the caller's list.
 */
#include "columnchooser.h"

#include <QInputDialog>

MainUI::ColumnChooser listColumnChooser(const QStringList& columns)
{
    return [columns](QWidget* parent, const QString& currentColumn, ActionItem*, bool* ok) {
        QStringList items = columns;
        const bool typed = items.isEmpty();
        if (typed && !currentColumn.isEmpty())
            items.append(currentColumn);
        // indexOf gives -1 for an unknown name; qMax turns that into the first item.
        const int current = qMax(0, items.indexOf(currentColumn));
        return QInputDialog::getItem(parent, QStringLiteral("Select a column"), QStringLiteral("Column:"), items,
                                     current, typed, ok);
    };
}
