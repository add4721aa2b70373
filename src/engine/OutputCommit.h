// SPDX-License-Identifier: MIT
// Putting one file's outputs in place: all of them, or none.
#pragma once

#include "engine/Alert.h"
#include "engine/BatchTypes.h"
#include "engine/FilePreparation.h"
#include "engine/OutputGuard.h"

#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ptcdrop {

// What the commit of one file's outputs gave.
struct FileCommit
{
    QList<OutputRecord> records;  // every output, in order, once all are in place (or planned)
    std::optional<Alert> refusal; // why none was put in place
};

// The one way outputs reach their names, for a drop's files and a join's alike. A file's
// outputs go in only when every one of them is complete and may take its name; one that
// fails part way takes back those already in place, and the earlier files at those names
// come back whole. Commits into one folder are serialised with other processes by the
// folder's lock, and with interrupts by an InterruptHold.
class OutputCommit
{
public:
    // Runs `step` for every index below `count`, shared with the batch's other threads
    // where it has any.
    using ForEach = std::function<void(size_t count, const std::function<void(size_t)>& step)>;

    OutputCommit(OutputGuard& guard, OutputPolicy policy, ForEach forEach);
    // How many files a commit may hold open besides the outputs: those a long series
    // replaces are held so that the batch's other threads free their storage (see commit).
    void setHoldLimit(qint64 limit) { m_holdLimit = limit; }
    // A file a commit replaces goes to the desktop trash (where one can be had for its
    // folder) instead of being dropped.
    void setTrash(bool trash) { m_trash = trash; }
    // Who closes the entries a commit replaced, held through their renames: the storage of
    // each is freed at that close, which costs more than the rename, so that another thread
    // may do it while the next file is committed.
    void setRelease(std::function<void(fs::Handle&)> release) { m_release = std::move(release); }
    // Run before a flush that a single output's replace needs (never under the folder's
    // lock): whatever outputs it writes are covered by that flush too.
    void setBeforeFlush(std::function<void()> beforeFlush) { m_beforeFlush = std::move(beforeFlush); }
    // How a wait for another run's commit into a folder (its path) is told, and cancelled.
    void setLockWait(std::function<void(const QString&)> waiting, std::function<bool()> cancelled)
    {
        m_waiting = std::move(waiting);
        m_cancelled = std::move(cancelled);
    }

    // Commits `outputs` (their temporaries are used up) into `folder`, whose path is
    // `folderPath`. A refusal names the first output at fault: "Save" for one that could
    // not be written or may not replace what stands at its name, "Exists" for one whose
    // name is taken when existing files are kept.
    FileCommit commit(const std::shared_ptr<const fs::Handle>& folder, const QString& folderPath,
                      std::deque<PreparedOutput>& outputs);

private:
    struct Plan;
    std::optional<Alert> refusalAt(const fs::Handle& folder,
                                   const std::deque<PreparedOutput>& outputs,
                                   const std::vector<fs::Target>& targets);
    bool linkFree(const std::shared_ptr<const fs::Handle>& folder, const QString& folderPath,
                  std::deque<PreparedOutput>& outputs, FileCommit& result);
    std::optional<Alert> ready(const fs::Handle& folder, std::deque<PreparedOutput>& outputs,
                               Plan& plan);
    std::optional<Alert> lookAgain(const fs::Handle& folder, std::deque<PreparedOutput>& outputs,
                                   Plan& plan);
    std::optional<Alert> putInPlace(const std::shared_ptr<const fs::Handle>& folder,
                                    const QString& folderPath, std::deque<PreparedOutput>& outputs,
                                    Plan& plan);
    std::optional<Alert> swapAll(const fs::Handle& folder,
                                 const std::deque<PreparedOutput>& outputs, Plan& plan);
    fs::RunHold& holdRun(const std::shared_ptr<const fs::Handle>& folder);
    bool flushed(const fs::Handle& folder, const std::vector<const fs::Temporary*>& outputs,
                 bool beforeFlush = false);
    void settle(const fs::Handle& folder, Plan& plan);
    FileCommit plan(const fs::Handle& folder, const QString& folderPath,
                    const std::deque<PreparedOutput>& outputs,
                    const std::vector<fs::Target>& targets);

    OutputGuard& m_guard;
    OutputPolicy m_policy;
    ForEach m_forEach;
    qint64 m_holdLimit = std::numeric_limits<qint64>::max();
    std::function<void(const QString&)> m_waiting;
    std::function<bool()> m_cancelled;
    std::function<void(fs::Handle&)> m_release;
    std::function<void()> m_beforeFlush;
    bool m_trash = false;
    // This run's file in each folder committed into, kept for the batch (see fs::RunHold).
    struct HeldRun
    {
        std::shared_ptr<const fs::Handle> folder;
        std::unique_ptr<fs::RunHold> hold;
    };
    std::vector<HeldRun> m_runs;
    // The latest flush of each file system committed into: the outputs finished before it
    // began need no flush of their own (a group commit across the batch's files).
    std::vector<fs::FlushEpoch> m_flushes;
    // In a dry run nothing is written, so the outputs planned so far are known by path.
    QSet<QString> m_planned;
};

} // namespace ptcdrop
