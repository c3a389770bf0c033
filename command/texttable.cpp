/*
 * Lays out the table in two passes: the first finds the widest cell of each column over all rows,
 * the second writes the lines padded to those widths. Rows may differ in length.
 */
#include "texttable.h"

namespace
{
// Characters as a terminal counts them, near enough: code points, not UTF-16 units.
int widthOf(const QString& text)
{
    return int(text.toUcs4().size());
}
} // namespace

QString alignedTable(const QVector<QStringList>& rows, const QString& indent)
{
    QVector<int> widths;
    for (const QStringList& row : rows)
    {
        if (widths.size() < row.size())
            widths.resize(row.size());
        for (int i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths.at(i), widthOf(row.at(i)));
    }
    QString text;
    const auto line = [&](const QStringList& cells) {
        QString out = indent;
        for (int i = 0; i < cells.size(); ++i)
        {
            out += cells.at(i);
            // Fills up to the column's width plus the gap of two: "ab" in a column of width 4 is
            // followed by 4 blanks. The row's last cell needs none.
            if (i + 1 < cells.size())
                out += QString(widths.at(i) - widthOf(cells.at(i)) + 2, QLatin1Char(' '));
        }
        // No blanks after the last cell with text.
        int end = out.size();
        while (end > 0 && out.at(end - 1) == QLatin1Char(' '))
            --end;
        out.truncate(end);
        text += out + QLatin1Char('\n');
    };
    for (int r = 0; r < rows.size(); ++r)
    {
        line(rows.at(r));
        if (r == 0)
        {
            // Only the header's columns are underlined, each over its full width.
            QStringList dashes;
            for (int i = 0; i < rows.at(0).size(); ++i)
                dashes << QString(widths.at(i), QLatin1Char('-'));
            line(dashes);
        }
    }
    return text;
}
