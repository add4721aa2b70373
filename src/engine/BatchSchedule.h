// SPDX-License-Identifier: MIT
// Which files of a batch may be prepared ahead, and how many outputs each may hold open.
#pragma once

#include "Batch.h"

#include <QList>

namespace ptcdrop {

// Files are prepared ahead of their commit within a window: many small files (a few
// pieces each), only a few large ones, so that temporaries waiting behind an alert stay
// few. Outputs are held open unnamed up to the descriptor budget; the rest of it is kept
// for sources, folders and the front end. Pure bookkeeping: no thread, no lock.
class BatchSchedule
{
public:
    BatchSchedule(const QList<BatchFile>& files, int jobs);

    qsizetype window() const { return m_window; }
    // Small enough at the batch's start to be converted in a moment (a few milliseconds).
    bool isSmall(qsizetype index) const;
    // The file at `index` may be started while the files before `committed` are committed.
    bool mayStart(qsizetype index, qsizetype committed) const;
    // How many outputs of the file at `index` are held open unnamed.
    qint64 openOutputs(qsizetype index) const;
    // The descriptors the files in flight may hold at once, at most.
    qint64 descriptorsInFlight() const;

private:
    static constexpr qint64 kSmallFile = qint64(256) << 10;
    // Outputs a small file holds open: its pieces, and a few more should it have grown.
    static constexpr qint64 kSmallOpen = 8;
    // Kept for sources, folders and the front end.
    static constexpr qint64 kReserved = 320;

    const QList<BatchFile>& m_files;
    int m_jobs = 1;
    qsizetype m_window = 1;
    qsizetype m_largeAhead = 0; // large files that may be in flight at once
    qint64 m_largeOpen = kSmallOpen;
};

} // namespace ptcdrop
