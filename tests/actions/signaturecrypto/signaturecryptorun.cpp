/*
 * Runs a SignatureCrypto action over a source pin and keeps the table, log and run status for
 * checks by column name. runSignatureCrypto turns the texts into a two-column source, with the row
 * number as Id, and hands over to runSignatureCryptoOn, which builds the action and runs the
 * chain. A failed lookup records a test failure and yields a default cell, so the calling test
 * goes on.
 */
#include "signaturecryptorun.h"

#include "host/rowsource.h"

#include <gtest/gtest.h>

int SignatureCryptoRun::column(const QString& name) const
{
    const int index = outcome.table.names.indexOf(name);
    EXPECT_GE(index, 0) << "no column " << name.toStdString();
    return index;
}

const CellValue& SignatureCryptoRun::cell(int row, const QString& name) const
{
    // Static because a reference to it is returned and has to outlive the call.
    static const CellValue absent;
    const int index = column(name);
    if (index < 0 || row >= outcome.table.rows.size())
    {
        ADD_FAILURE() << "no cell " << name.toStdString() << " in row " << row;
        return absent;
    }
    return outcome.table.rows.at(row).at(index);
}

QString SignatureCryptoRun::text(int row, const QString& name) const
{
    const CellValue& value = cell(row, name);
    return value.kind == CellValue::Text ? value.text : QString();
}

SignatureCryptoRun runSignatureCryptoOn(const QMap<QString, QString>& attributes, InputPin* source)
{
    GlobalParameters parameters;
    SignatureCryptoRun run;
    std::unique_ptr<ActionItem> action = makeAction(QStringLiteral("SignatureCrypto"), attributes, &parameters);
    // Without an action nothing runs: outcome keeps its defaults and runStatus stays 0.
    if (!action)
        return run;
    run.outcome = runChain(&parameters, {action.get()}, source);
    run.runStatus = parameters.runStatus;
    return run;
}

SignatureCryptoRun runSignatureCrypto(QMap<QString, QString> attributes, const QVector<QString>& pemCells)
{
    if (!attributes.contains(QStringLiteral("col")))
        attributes.insert(QStringLiteral("col"), QStringLiteral("PEM"));
    QVector<QVector<QString>> rows;
    for (int i = 0; i < pemCells.size(); ++i)
        rows.append({QString::number(i), pemCells.at(i)});
    RowSource source({QStringLiteral("Id"), QStringLiteral("PEM")}, rows);
    return runSignatureCryptoOn(attributes, &source);
}

void PrintTo(const QString& text, std::ostream* out)
{
    if (text.isNull())
        *out << "(missing)";
    else
        *out << '"' << text.toStdString() << '"';
}
