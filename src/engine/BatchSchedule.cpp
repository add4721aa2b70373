// SPDX-License-Identifier: MIT
// The batch's window and descriptor budget.
#include "engine/BatchSchedule.h"

#include "format/PtcFormat.h"

#include <algorithm>

namespace ptcdrop {

BatchSchedule::BatchSchedule(const QList<BatchFile>& files, int jobs, qint64 budget)
    : m_files(files)
{
    m_foldersKept = qsizetype(std::clamp<qint64>(budget / 8, 1, kFoldersKept));
    m_reserved = m_foldersKept + std::min(kFrontEnd, budget / 8);
    const qint64 usable = std::max<qint64>(0, budget - m_reserved - kCommit);
    // Jobs take at most half of what is left: the rest is for the outputs they write.
    m_jobs = int(std::clamp<qint64>(usable / (2 * kPerJob), 1, std::max(1, jobs)));
    // One job prepares small files ahead too, on the committing thread, before a flush
    // (see Batch): that flush then covers their outputs as well.
    m_window = 16 * m_jobs;
    // Each file in the window holds its folder, and a small one its pieces.
    m_window =
        qsizetype(std::clamp<qint64>((usable - m_jobs * kPerJob) / (1 + kSmallOpen), 1, m_window));
    const qint64 openable = std::max<qint64>(0, usable - m_jobs * kPerJob - m_window);
    m_smallOpen = std::min(kSmallOpen, openable / m_window);
    // Only as many large files share the budget as the batch has.
    qsizetype large = 0;
    for (qsizetype i = 0; i < m_files.size(); ++i)
        large += isSmall(i) ? 0 : 1;
    m_largeAhead = std::min(largeWindow(), large);
    const qsizetype sharing = std::max<qsizetype>(1, m_largeAhead);
    const qint64 forSmall = m_window > sharing ? m_window * m_smallOpen : 0;
    m_largeOpen = std::max<qint64>(m_smallOpen, (openable - forSmall) / sharing);
    m_spare = std::max<qint64>(0, budget - descriptorsInFlight() - m_jobs * kPerJob - kCommit);
}

bool BatchSchedule::isSmall(qsizetype index) const
{
    return m_files[index].size >= 0 && m_files[index].size <= kSmallFile;
}

bool BatchSchedule::mayStart(qsizetype index, qsizetype committed) const
{
    if (index >= m_files.size())
        return false;
    const qsizetype ahead = isSmall(index) ? m_window : largeWindow();
    // A file that did not exist at the start may be an earlier file's output: it waits.
    return index < committed + ahead && (m_files[index].identity || index == committed);
}

qint64 BatchSchedule::openOutputs(qsizetype index) const
{
    return isSmall(index) ? m_smallOpen : m_largeOpen;
}

bool BatchSchedule::mayHoldAhead(qsizetype index, qint64 held, qint64 heldAhead) const
{
    // Past its unnamed share a file would name its outputs, which a kill could leave behind.
    return held < openOutputs(index) && heldAhead < kHeldAhead;
}

qint64 BatchSchedule::descriptorsInFlight() const
{
    // Each small file's pieces in the whole window, and the largest file's as many times as
    // large files may be in flight.
    qsizetype small = 0;
    qint64 largestOpen = 0;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (isSmall(i)) {
            ++small;
        } else {
            const qint64 pieces = std::max<qint64>(m_files[i].size, 0) / ptc::kPayloadSize + 2;
            largestOpen = std::max(largestOpen, std::min(pieces, m_largeOpen));
        }
    }
    return m_reserved + m_window + std::min(small, m_window) * m_smallOpen +
           m_largeAhead * largestOpen;
}

} // namespace ptcdrop
