// SPDX-License-Identifier: MIT
// Taking back the last batch, file by file.
#include "engine/Undo.h"

namespace ptcdrop {

UndoResult undoOutputs(const QList<QList<OutputRecord>>&)
{
    return UndoResult{};
}

} // namespace ptcdrop
