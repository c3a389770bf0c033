/*
 * Turns the end of a run into a fate for its output, a message and an exit status. settleOutput
 * finishes the writer first, because rows it still holds must reach the output before a commit,
 * then looks at interruption before failure and at failure before success. reportInterruption
 * gives the message and status of an interruption whose rows are not kept, and countText words the
 * number of rows that are.
 */
#include "outputsettling.h"

#include "interruption.h"
#include "output.h"
#include "runnercontext.h"
#include "tablewriter/tablewriter.h"

QString countText(qint64 count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

int reportInterruption(const Output* output)
{
    Interruption::reported();
    printError(Interruption::message(output));
    return Interruption::exitStatus();
}

int settleOutput(Output& output, TableWriter& writer, const RunEnd& end, bool partial)
{
    // Held until the return, so that a forced end does not come between settling the target and
    // telling of it.
    const Interruption::Settling settling;
    // Whole rows only: what is buffered ends at a row.
    const bool written = writer.finish();
    // Tested before failed: a run that was both returns the interruption's status, and
    // end.messages are not printed.
    if (end.interrupted)
    {
        if (partial && written && !output.isStandardOutput())
        {
            Interruption::reported();
            if (!output.commit())
            {
                printError(QStringLiteral("vostrel: interrupted; cannot write %1: %2; no output written")
                               .arg(output.name(), output.errorString()));
                return Interruption::exitStatus();
            }
            printError(QStringLiteral("vostrel: interrupted; %1 kept in %2").arg(countText(end.rows, "row", "rows"), output.name()));
            return Interruption::exitStatus();
        }
        // Standard output comes here even with partial: it has no file to drop, so this only marks
        // it as settled.
        output.discard();
        return reportInterruption(&output);
    }
    for (const QString& message : end.messages)
        printError(message);
    if (!written)
    {
        // The failure text outlives discard(), so errorString() still gives the reason below.
        output.discard();
        printError(QStringLiteral("vostrel: cannot write %1: %2%3")
                       .arg(output.name(), output.errorString(),
                            output.isStandardOutput() ? QString() : QStringLiteral("; no output written")));
        return 1;
    }
    if (end.failed)
    {
        // The rows before the failure are already out, so neither "kept" nor "no output written"
        // would be true.
        if (output.isStandardOutput())
            return 1;
        if (partial)
        {
            if (output.commit())
            {
                printError(QStringLiteral("vostrel: %1 kept in %2").arg(countText(end.rows, "row", "rows"), output.name()));
                return 1;
            }
            printError(QStringLiteral("vostrel: cannot write %1: %2; no output written").arg(output.name(), output.errorString()));
            return 1;
        }
        output.discard();
        printError(QStringLiteral("vostrel: no output written to %1").arg(output.name()));
        return 1;
    }
    if (!output.commit())
    {
        printError(QStringLiteral("vostrel: cannot write %1: %2; no output written").arg(output.name(), output.errorString()));
        return 1;
    }
    return 0;
}
