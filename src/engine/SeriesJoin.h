// SPDX-License-Identifier: MIT
// Joining a piece series back into the file it was packed from: one more preparation of a
// batch's file, committed as a drop's files are.
#pragma once

#include "engine/FilePreparation.h"
#include "format/SeriesName.h"

#include <QString>

#include <optional>

namespace ptcdrop {

// The series the piece at `path` belongs to and its index there, as a join takes it: no
// index for a series of one (a name without "_N", or a piece that is alone in its folder
// without a piece 0). No result for a name that does not end in ".ptc".
std::optional<SeriesName> seriesOfPiece(const QString& path);

// Prepares the join of the series of the piece at `path` (absolute). A series is its
// folder's BASE_0.ptc, BASE_1.ptc, ... with no gap, all "GRP" containers, read one piece at
// a time. The gzip switch is read once: on, the joined payloads are one gzip stream (zero
// fill after its end allowed) and BASE.txt gets its gunzipped bytes; off, BASE.dat gets the
// payloads as they are. The one output goes beside the pieces (or into the output folder);
// on any fault an alert names the piece at fault and there is no output. The series is the
// file's once-key, so that a series named by several pieces of a batch is joined once, and
// its pieces are files no output may replace. Progress counts the pieces joined so far.
PreparedFile prepareJoin(const QString& path, const PreparationContext& context);

} // namespace ptcdrop
