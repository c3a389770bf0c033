#pragma once

#include <QString>
#include <QStringList>

class RunnerContext;

// The columns that `vostrel edit` offers in its column chooser, read from an
// input file as an upstream action would deliver them: the header row of a
// .csv file, or the output columns of ReadAlteryx for a .yxdb file (the action
// runs its first step only). On failure the list is empty and *error says why.
QStringList inputColumns(RunnerContext& context, const QString& path, QString* error);
