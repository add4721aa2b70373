// SPDX-License-Identifier: MIT
// What a batch tells its owner.
#include "engine/BatchReport.h"

#include "format/PathRules.h"

namespace ptcdrop {
namespace {

// The one place where a batch's message gets the file it is about.
Alert naming(Alert alert, const QString& file)
{
    alert.file = file;
    return alert;
}

} // namespace

BatchReport::BatchReport(const BatchSettings& settings, qsizetype fileCount,
                         std::function<QString(qsizetype)> sourceOf)
    : m_settings(settings), m_fileCount(fileCount), m_sourceOf(std::move(sourceOf))
{
}

void BatchReport::alert(const Alert& alert)
{
    ++m_summary.alertsShown;
    // Counted even when unnamed: m_current is -1 before the first FileStarted, and once Finished
    // sets it to fileCount, an alert goes out without a file.
    m_settings.alerts.alert(
        m_current >= 0 && m_current < m_fileCount ? naming(alert, m_sourceOf(m_current)) : alert);
}

void BatchReport::progress(BatchProgress::Step step, qsizetype index, qint64 done, qint64 total,
                           qint64 pieces)
{
    // Updated before the callback test, so alerts still name their file when the owner asked for
    // no progress.
    if (step == BatchProgress::Step::FileStarted)
        m_current = index;
    if (!m_settings.progress)
        return;
    // Finished comes with an index equal to fileCount, which has no source, so its name is empty.
    const QString name = index < m_fileCount ? paths::lastComponent(m_sourceOf(index)) : QString();
    m_settings.progress(BatchProgress{step, index, m_fileCount, name, done, total, pieces});
}

void BatchReport::fileDone(const FileOutcome& outcome)
{
    // In a dry run nothing counts as written, though the outcome still lists what a run would
    // write.
    if (!outcome.records.isEmpty() && m_settings.policy != OutputPolicy::DryRun)
        ++m_summary.filesConverted;
    if (m_settings.policy != OutputPolicy::DryRun) {
        m_summary.outputsWritten += outcome.records.size();
        m_summary.outputs.append(outcome.outputs);
    }
    if (!m_settings.fileDone || !*m_settings.fileDone)
        return;
    if (outcome.hints.isEmpty()) {
        (*m_settings.fileDone)(outcome);
        return;
    }
    // A copy is made only when hints need the file's name; an outcome without hints goes out as it
    // came.
    FileOutcome told = outcome;
    for (Alert& hint : told.hints)
        hint = naming(std::move(hint), outcome.source);
    (*m_settings.fileDone)(told);
}

} // namespace ptcdrop
