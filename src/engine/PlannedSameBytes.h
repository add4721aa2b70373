// SPDX-License-Identifier: MIT
// Whether a planned output would leave the file at its name as it is.
#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QByteArrayView>

namespace ptcdrop {

// True when `name` in `folder` is a regular file holding exactly `bytes`: a dry run lists
// such an output as unchanged, since a run would leave that file untouched.
bool holdsBytes(const fs::Handle& folder, const QByteArray& name, QByteArrayView bytes);

} // namespace ptcdrop
