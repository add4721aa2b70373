// SPDX-License-Identifier: MIT
// Everything a batch tells its owner, from one place: progress, alerts, each file's outcome.
#pragma once

#include "engine/BatchTypes.h"

#include <functional>

namespace ptcdrop {

// Counts what it passes on into the batch's summary, and names the file each alert is about.
// Alerts, outcomes and the FileStarted and Finished steps come from the committing thread, in batch
// order; WithinFile steps may come from any thread.
class BatchReport
{
public:
    // `sourceOf` gives the path of the file at an index, as the batch was given it.
    BatchReport(const BatchSettings& settings, qsizetype fileCount,
                std::function<QString(qsizetype)> sourceOf);

    bool cancelled() const { return isCancelled(m_settings.cancel); }
    // An alert about the file the last FileStarted step named: it is told with that file.
    void alert(const Alert& alert);
    void progress(BatchProgress::Step step, qsizetype index, qint64 done = 0, qint64 total = 0,
                  qint64 pieces = 0);
    // The file at `outcome.index` is done: counted, and told to the owner, its hints naming
    // it.
    void fileDone(const FileOutcome& outcome);
    void markCancelled() { m_summary.cancelled = true; }
    const BatchSummary& summary() const { return m_summary; }

private:
    const BatchSettings& m_settings;
    qsizetype m_fileCount;
    std::function<QString(qsizetype)> m_sourceOf;
    BatchSummary m_summary;
    qsizetype m_current = -1; // the file the last FileStarted named; only the batch's thread
};

} // namespace ptcdrop
