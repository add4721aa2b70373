// SPDX-License-Identifier: MIT
// Inspecting files without converting them: what the conversion would see in each one.
#pragma once

#include "format/ContainerDescription.h"

#include <QByteArray>
#include <QString>

namespace ptcdrop {

// Reads `path` and describes it; `shownPath` is how the user named it. Changes nothing on
// disk.
Inspection inspectFile(const QString& path, const QString& shownPath);

// A file whose name (`nameBytes`, as given) is not text: unreadable, since no path would
// reach it alone; its name shown with the bytes that are not text escaped.
Inspection inspectUnnamable(const QByteArray& nameBytes);

} // namespace ptcdrop
