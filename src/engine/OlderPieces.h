// SPDX-License-Identifier: MIT
// The higher pieces of an older, longer series that a new series of the same name replaces.
#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>

namespace ptcdrop {

struct PreparedOutput;

// When `outputs` are the pieces 0 to N-1 of a series (BASE_0.ptc, BASE_1.ptc, ...), the
// names BASE_N.ptc, BASE_N+1.ptc, ... that follow them in `folder` without a gap and hold
// one of our containers (a regular file of a container's size, its signature and tag):
// left there, they would join with the new pieces into a file that was never packed. A name
// that holds anything else ends the list: it is no piece of ours, and stays.
QList<QByteArray> olderHigherPieces(const fs::Handle& folder,
                                    const std::deque<PreparedOutput>& outputs);

} // namespace ptcdrop
