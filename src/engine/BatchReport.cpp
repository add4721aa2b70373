// SPDX-License-Identifier: MIT
// What a batch tells its owner.
#include "engine/BatchReport.h"

namespace ptcdrop {

BatchReport::BatchReport(const BatchSettings& settings, qsizetype fileCount,
                         std::function<QString(qsizetype)> nameOf)
    : m_settings(settings), m_fileCount(fileCount), m_nameOf(std::move(nameOf))
{
}

void BatchReport::alert(const Alert& alert)
{
    ++m_summary.alertsShown;
    m_settings.alerts.alert(alert);
}

void BatchReport::progress(BatchProgress::Step step, qsizetype index, qint64 done, qint64 total,
                           qint64 pieces) const
{
    if (!m_settings.progress)
        return;
    const QString name = index < m_fileCount ? m_nameOf(index) : QString();
    m_settings.progress(BatchProgress{step, index, m_fileCount, name, done, total, pieces});
}

void BatchReport::fileDone(const FileOutcome& outcome)
{
    if (!outcome.records.isEmpty() && m_settings.policy != OutputPolicy::DryRun)
        ++m_summary.filesConverted;
    if (m_settings.policy != OutputPolicy::DryRun) {
        m_summary.outputsWritten += outcome.records.size();
        for (const OutputRecord& record : outcome.records)
            m_summary.outputs.append(record.path);
    }
    if (m_settings.fileDone && *m_settings.fileDone)
        (*m_settings.fileDone)(outcome);
}

} // namespace ptcdrop
