// SPDX-License-Identifier: MIT
// Which files of a batch may be prepared ahead, and how many outputs each may hold open.
#pragma once

#include "engine/BatchFile.h"

#include <QList>

#include <algorithm>

namespace ptcdrop {

// Files are prepared ahead of their commit within a window: many small files (a few
// pieces each), only a few large ones. Outputs are held open unnamed up to the descriptor
// budget; the rest of it is kept for sources, folders and the front end. However low the
// process's descriptor limit, the batch stays within it: fewer jobs, a narrower window,
// every output named. A file ahead of its commit holds its outputs unnamed only, and the
// files ahead hold a fixed number in all, so that what waits behind an alert stays bounded
// whatever the files' sizes. Pure
// bookkeeping: no thread, no lock.
class BatchSchedule
{
public:
    // `budget`: the descriptors the process may still open (fs::descriptorBudget()).
    BatchSchedule(const QList<BatchFile>& files, int jobs, qint64 budget);

    // The jobs the budget allows, at most those asked for: each holds a few descriptors.
    int jobs() const { return m_jobs; }
    qsizetype window() const { return m_window; }
    // Small enough at the batch's start to be converted in a moment (a few milliseconds).
    bool isSmall(qsizetype index) const;
    // The file at `index` may be started while the files before `committed` are committed.
    bool mayStart(qsizetype index, qsizetype committed) const;
    // How many outputs of the file at `index` are held open unnamed.
    qint64 openOutputs(qsizetype index) const;
    // The file at `index`, ahead of its commit and holding `held` outputs, may write one
    // more while the files ahead hold `heldAhead` in all; else it waits for its commit.
    bool mayHoldAhead(qsizetype index, qint64 held, qint64 heldAhead) const;
    // The descriptors the files in flight may hold at once, at most.
    qint64 descriptorsInFlight() const;
    // Folders a batch keeps open for files still to come.
    qsizetype foldersKept() const { return m_foldersKept; }
    // Files a commit may hold open beside the batch's own needs (see OutputCommit).
    qint64 spareDescriptors() const { return m_spare; }

private:
    // Large files prepared ahead at once, at most: two for each job, so that a job finds the
    // next one ready while the commit puts the last one in place.
    qsizetype largeWindow() const { return std::min<qsizetype>(m_window, 2 * m_jobs); }

    static constexpr qint64 kSmallFile = qint64(256) << 10;
    // Outputs a small file holds open: its pieces, and a few more should it have grown.
    static constexpr qint64 kSmallOpen = 8;
    // Kept for the front end (its window, fonts, a message box) and for folders kept open;
    // at a low limit, an eighth of the budget each.
    static constexpr qint64 kFrontEnd = 64;
    static constexpr qint64 kFoldersKept = 256;
    // A job at once holds a source, a temporary being written and one opened again to be
    // readied for a rename (or a folder's listing).
    static constexpr qint64 kPerJob = 3;
    // The commit's own: the folder's lock, and a listing.
    static constexpr qint64 kCommit = 2;
    // Outputs the files ahead of the commit may hold together: about 192 MiB of pieces,
    // several files' worth of a batch of large ones, so that the next file seldom waits.
    static constexpr qint64 kHeldAhead = 4096;

    const QList<BatchFile>& m_files;
    int m_jobs = 1;
    qsizetype m_window = 1;
    qsizetype m_largeAhead = 0; // large files that may be in flight at once
    qint64 m_smallOpen = kSmallOpen;
    qint64 m_largeOpen = kSmallOpen;
    qint64 m_reserved = kFrontEnd + kFoldersKept;
    qsizetype m_foldersKept = kFoldersKept;
    qint64 m_spare = 0;
};

} // namespace ptcdrop
