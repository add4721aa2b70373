// SPDX-License-Identifier: MIT
// The desktop trash on POSIX systems.
#include "platform/Trash.h"

namespace ptcdrop::fs {

std::optional<TrashPlace> trashFor(const Handle&, const QString&, Error*)
{
    return std::nullopt;
}

std::optional<TrashEntry> moveToTrash(const TrashPlace&, const Handle&, const QByteArray&,
                                      const QString&, Error*)
{
    return std::nullopt;
}

bool restoreFromTrash(const TrashEntry&, const Handle&, const QByteArray&, Error*)
{
    return false;
}

} // namespace ptcdrop::fs
