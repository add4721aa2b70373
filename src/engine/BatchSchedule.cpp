// SPDX-License-Identifier: MIT
// The batch's window and descriptor budget.
#include "BatchSchedule.h"

#include "PtcFormat.h"

#include <algorithm>

namespace ptcdrop {

BatchSchedule::BatchSchedule(const QList<BatchFile>& files, int jobs)
    : m_files(files), m_jobs(std::max(1, jobs))
{
    m_window = m_jobs == 1 ? 1 : 16 * m_jobs;
    // Only as many large files share the budget as the batch has.
    qsizetype large = 0;
    for (qsizetype i = 0; i < m_files.size(); ++i)
        large += isSmall(i) ? 0 : 1;
    m_largeAhead = std::min<qsizetype>({m_window, 2 * m_jobs, large});
    const qsizetype sharing = std::max<qsizetype>(1, m_largeAhead);
    const qint64 forSmall = m_window > sharing ? m_window * kSmallOpen : 0;
    m_largeOpen =
        std::max<qint64>(kSmallOpen, (fs::descriptorBudget() - kReserved - forSmall) / sharing);
}

bool BatchSchedule::isSmall(qsizetype index) const
{
    return m_files[index].size >= 0 && m_files[index].size <= kSmallFile;
}

bool BatchSchedule::mayStart(qsizetype index, qsizetype committed) const
{
    if (index >= m_files.size())
        return false;
    const qsizetype ahead = isSmall(index) ? m_window : std::min<qsizetype>(m_window, 2 * m_jobs);
    // A file that did not exist at the start may be an earlier file's output: it waits.
    return index < committed + ahead && (m_files[index].identity || index == committed);
}

qint64 BatchSchedule::openOutputs(qsizetype index) const
{
    return isSmall(index) ? kSmallOpen : m_largeOpen;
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
    return kReserved + std::min(small, m_window) * kSmallOpen + m_largeAhead * largestOpen;
}

} // namespace ptcdrop
