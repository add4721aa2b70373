// SPDX-License-Identifier: MIT
// The drop of native names: the text test, then the drop of paths.
#include "engine/DroppedNames.h"

#include "format/PathBytes.h"

#include <optional>

namespace ptcdrop {

namespace {

// The paths `names` spell, or none after a "Name" alert for each name that is not text.
std::optional<QStringList> textPaths(AlertSink& alerts, const QList<QByteArray>& names,
                                     BatchSummary& refused)
{
    QStringList paths;
    paths.reserve(names.size());
    for (const QByteArray& name : names) {
        const std::optional<QString> path = pathFromBytes(name);
        if (isRemoteFileName(name)) {
            // A file of another machine: no path of this one may stand for it.
            alerts.alert(Alert{QString::fromLatin1(keys::kRemote), textOfBytes(name)});
        } else if (path) {
            paths.append(*path);
            continue;
        } else {
            // The name as it is; the message shows its bytes that are not text as \xNN.
            alerts.alert(Alert{QString::fromLatin1(keys::kName), textOfBytes(name)});
        }
        ++refused.alertsShown;
    }
    if (refused.alertsShown > 0)
        return std::nullopt;
    return paths;
}

} // namespace

BatchSummary convertDroppedNames(Conversion& conversion, AlertSink& alerts,
                                 const QList<QByteArray>& names)
{
    BatchSummary refused;
    const std::optional<QStringList> paths = textPaths(alerts, names, refused);
    return paths ? conversion.convertDrop(*paths) : refused;
}

BatchSummary joinDroppedNames(Conversion& conversion, AlertSink& alerts,
                              const QList<QByteArray>& names)
{
    BatchSummary refused;
    const std::optional<QStringList> paths = textPaths(alerts, names, refused);
    return paths ? conversion.joinSeries(*paths) : refused;
}

} // namespace ptcdrop
