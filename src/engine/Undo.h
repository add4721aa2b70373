// SPDX-License-Identifier: MIT
// Taking back the last batch: its new outputs removed, the files it trashed put back.
#pragma once

#include "engine/Alert.h"
#include "engine/BatchTypes.h"

#include <QList>
#include <QStringList>

namespace ptcdrop {

// What an undo did.
struct UndoResult
{
    qsizetype removed = 0;  // outputs removed that had been written where no file was
    qsizetype restored = 0; // files taken back from the trash to their place
    QStringList kept;       // outputs changed since the batch wrote them: left as they are
    QStringList takenBack;  // outputs removed, or put back to the files they replaced
    QList<Alert> problems;  // what could not be undone, and why
};

// Undoes the outputs of one batch, file by file (`files[i]` are one source's outputs) and
// whole or not at all per file: an output still exactly as written (device, inode, size,
// modification time) is removed, and the file it replaced comes back from the trash; an
// output changed since, and so its whole file, is kept and named in `kept`. Outputs that
// replaced without a copy, or left the file there unchanged, have nothing to take back.
UndoResult undoOutputs(const QList<QList<OutputRecord>>& files);

} // namespace ptcdrop
