// SPDX-License-Identifier: MIT
// The window's closing word on a batch: what was written, and where.
#pragma once

#include "engine/Conversion.h"

#include <QList>
#include <QString>

namespace ptcdrop {

// "Done: notes.txt → NOTES.ptc." for one file, "Done: 3 files → 5 outputs in FOLDER." for
// more, "nothing was written" when so, then the number of problems shown when there were
// any; from the installed string table, with its plural forms.
QString summaryText(const BatchSummary& summary, const QList<FileOutcome>& outcomes);

} // namespace ptcdrop
