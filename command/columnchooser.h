#pragma once

#include "host/mainui.h"

#include <QStringList>

// The column chooser that `vostrel edit` gives the host: a modal list of the
// input's columns, the stored column preselected. Without columns the list is
// editable, so that a person can type a name.
MainUI::ColumnChooser listColumnChooser(const QStringList& columns);
