#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Rows of text cells as an aligned table for a terminal: every column as wide as
// its widest cell (counted in characters), two blanks between columns, the
// first row a header underlined by dashes; each line indented by indent.
QString alignedTable(const QVector<QStringList>& rows, const QString& indent = QString());
