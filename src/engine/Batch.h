// SPDX-License-Identifier: MIT
// Running one batch: files prepared ahead on a pool, committed and reported in batch order.
// Packing, unpacking and joining are its kinds of preparation; the loop is the same.
#pragma once

#include "engine/BatchFile.h"
#include "engine/BatchTypes.h"

#include <QList>

namespace ptcdrop {

// With one job, files are prepared and committed on the calling thread, in order; only
// before a flush that a replace needs are the next small files prepared first, so that one
// flush covers their outputs too. With more, a pool of as many threads prepares files ahead (and the pieces
// of one file side by side), while the calling thread commits them and raises their alerts
// strictly in batch order, so every ordering rule holds as with one job. A file that did not exist
// when the batch started is opened only after every file before it is committed: an
// earlier output may be what it names.
BatchSummary runBatch(const QList<BatchFile>& files, const BatchSettings& settings);

} // namespace ptcdrop
