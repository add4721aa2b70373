// SPDX-License-Identifier: MIT
// An output against the file already at its name: whether that file holds its bytes.
#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace ptcdrop {

// What stands at an output's name, against the bytes the output would put there.
struct ExistingBytes
{
    bool exists = false; // a regular file stands there (links followed)
    // Set when that file holds exactly these bytes, as it was when read: a run leaves it
    // untouched (and a dry run lists the output as unchanged), if it is still that file.
    std::optional<fs::FileStamp> same;
};
ExistingBytes compareExisting(const fs::Handle& folder, const QByteArray& name,
                              QByteArrayView bytes);

} // namespace ptcdrop
