// SPDX-License-Identifier: MIT
// A run's own hidden entries in a folder, the journal of a commit, what a killed run left,
// and the lock that keeps two runs' commits into one folder apart.
#pragma once

#include "platform/FileReading.h"

#include <QByteArray>

#include <functional>
#include <vector>

// A run that writes into a folder holds a file of its own there, ".ptcdrop-run-TOKEN"
// (mode 0600, locked with flock for as long as the run has entries there), and every hidden
// entry it makes carries the same random TOKEN. While the lock is held the run is alive,
// whatever process id or namespace it has; once anybody can take it, the run is gone and
// what it left can be recovered. The same file holds the journal of the commit under way.
namespace ptcdrop::fs {

// One name a commit changes, as its journal tells it before the first change. `fresh` is the
// hidden entry holding the new version (empty when the name is only taken away, as a longer
// series' higher pieces are); `kept` is the hidden entry the old version steps aside to
// (empty when the name was free).
struct JournalEntry
{
    QByteArray name;
    QByteArray fresh;
    QByteArray kept;
    bool toTrash = false; // the old version goes to the trash, not away
};

// Writes the journal of a commit into this run's file in `folder` and flushes it, before the
// first name changes. False when it could not be written: the commit then changes nothing.
// `folderPath` (absolute) tells a recovery where the trash of entries sent there is.
bool writeJournal(const Handle& folder, const std::vector<JournalEntry>& entries,
                  Error* error = nullptr, const QString& folderPath = {});
// The commit is over (all in place, or all taken back): its journal is emptied.
void clearJournal(const Handle& folder);

// What killed runs of this user left in `folder`: a commit cut short is rolled back, or
// forward when every new version was already in place, and their hidden entries are
// removed. Only entries named by a run file that this user owns and whose lock nobody
// holds are touched; anything else that only looks like ours is left alone. Called by a run
// that opens a folder to write into it (never by a dry run: it writes nothing).
void removeDeadTemporaries(const Handle& folder);

// Keeps this run's file in `folder` (whose handle outlives it) for as long as it lives, so
// that a batch's files, committed one after another, do not each make and remove it.
class RunHold
{
public:
    explicit RunHold(const Handle& folder);
    ~RunHold();
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

private:
    friend class FolderLock;
    int m_folder = -1;
    bool m_held = false;
    // The folder's commit lock file (see FolderLock), opened at the first commit and kept,
    // so that each later commit only takes and lets go of the lock.
    Handle m_lockFile;
    bool m_lockOpened = false;
};

// How a wait for another run's commit in the same folder goes: it is told once when it
// starts, may be cancelled, and ends after `limitMs` (the lock is then not held, and the
// commit goes on: its journal keeps it whole all the same).
struct LockWait
{
    std::function<void()> waiting;
    std::function<bool()> cancelled;
    int limitMs = 30000;
};

// A lock on a folder's commits, held for the commit of one file's outputs so that two runs
// of this user never interleave one file's outputs. It lives outside the folder, in this
// user's own runtime folder (0700): no other user can hold it, so nobody else can make a
// run wait. Where none can be had, it holds nothing and the commit goes on.
class FolderLock
{
public:
    FolderLock() = default;
    // Taken through the lock file `run` keeps for its folder (whose handle is `folder`).
    FolderLock(RunHold& run, const Handle& folder, const LockWait& wait);
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    ~FolderLock();
    bool cancelled() const { return m_cancelled; }

private:
    friend FolderLock lockFolder(const Handle& folder, const LockWait& wait);
    bool take(int fd, const LockWait& wait);
    Handle m_handle; // a lock file of its own: closing it lets the lock go
    int m_kept = -1; // else a kept lock file, let go by unlocking it
    bool m_cancelled = false;
};
// The lock through a lock file of its own, for a commit outside any batch's run.
FolderLock lockFolder(const Handle& folder, const LockWait& wait = {});

} // namespace ptcdrop::fs
