#pragma once

#include <QString>
#include <QStringList>

class Output;
class TableWriter;

// How a run that wrote rows ended.
struct RunEnd
{
    bool failed = false;
    bool interrupted = false;
    qint64 rows = 0;
    QStringList messages; // the run's messages, in context
};

// Ends a table command's output after its run, and returns the exit status: a
// success is committed; a failure or an interruption leaves an existing file
// untouched and says "no output written" (with partial, a failure or an
// interruption keeps the rows before it and says how many); every failed write
// gives the system's reason.
// Standard output keeps what was written and ends with a whole row.
int settleOutput(Output& output, TableWriter& writer, const RunEnd& end, bool partial);

// "1 row", "2 rows".
QString countText(qint64 count, const char* one, const char* many);

// Prints "interrupted" (and that nothing was written to a file) and returns 128 + the signal.
int reportInterruption(const Output* output);
