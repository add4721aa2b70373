// SPDX-License-Identifier: MIT
// Writing: temporaries, and putting them in place under their names.
#pragma once

#include "platform/FileReading.h"
#include "platform/FolderRun.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>

namespace ptcdrop::fs {

// An output being written. Unnamed where the file system allows it (it then vanishes with
// the process, even on kill -9); elsewhere a hidden name in the folder that the interrupt
// clean-up knows of. Destroying one that was not committed removes it.
class Temporary
{
public:
    Temporary() = default;
    Temporary(Temporary&& other) noexcept { *this = std::move(other); }
    Temporary& operator=(Temporary&& other) noexcept;
    ~Temporary();
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool isValid() const { return handle.isOpen() || !name.isEmpty(); }

    int folder = -1;      // not owned: the folder outlives its temporaries
    Handle handle;        // open while being written, and after when unnamed
    QByteArray name;      // the hidden name, when it has one
    qint32 slot = -1;     // its entry in the interrupt clean-up list
    bool readied = false; // readyToReplace() has been done
    qint64 finished = -1; // when its writing was done (monotonic nanoseconds): see FlushEpoch
};

// A new temporary in `folder`. With `named`, it gets a hidden name at once (used when a
// file has more outputs than can be held open). Every call below that can fail tells why in
// `error`, when given one.
std::optional<Temporary> createTemporary(const Handle& folder, bool named, Error* error = nullptr);
// Writes all of `bytes`; false on any failure (a full disk, the file size limit).
bool writeAll(Temporary& temporary, QByteArrayView bytes, Error* error = nullptr);
// Starts writing the temporary's data to the disk without waiting for it, where the
// platform can: the flush before a replace then has less to wait for.
void startWriteback(const Temporary& temporary);
// Done writing. `keepOpen` false gives an unnamed temporary a hidden name and closes it, so
// that it holds no descriptor until its commit.
bool finishWriting(Temporary& temporary, bool keepOpen, Error* error = nullptr);

// The identity of the file `name` in `folder` names (links followed), if any.
std::optional<FileIdentity> identityAt(const Handle& folder, const QByteArray& name);

// An entry's identity and modification time (nanoseconds), as a commit left it.
struct FileStamp
{
    FileIdentity identity;
    qint64 modified = 0;
};
std::optional<FileStamp> stampAt(const Handle& folder, const QByteArray& name);

// What stands at an output's name when it is about to be committed.
struct Target
{
    bool exists = false;                  // any entry, a dangling link included
    bool regularFile = false;             // a regular file (not followed through a link)
    bool directory = false;               // a folder (not followed through a link)
    unsigned permissions = 0;             // its 0777 bits, when a regular file
    std::optional<FileIdentity> identity; // of the file it names, links followed
    qint64 size = -1;                     // its length, when a regular file
    qint64 modified = 0;                  // its modification time (ns), when a regular file
};
Target inspectTarget(const Handle& folder, const QByteArray& name);
// True when the regular file `name` in `folder` holds exactly the bytes of the temporary
// (whose length is `size`): the output would change nothing there.
bool sameContent(const Temporary& temporary, const Handle& folder, const QByteArray& name,
                 qint64 size);
// The entry `name` itself, held open without being read, where the platform can open an
// entry so. A file replaced by a rename while held keeps its storage until the handle
// closes: freeing it falls to whoever closes the handle, not to the rename. Not open when
// the platform cannot, or nothing stands there.
Handle holdEntry(const Handle& folder, const QByteArray& name);

enum class CommitResult
{
    Committed,
    Failed
};
// Puts the temporary in place under `name`, replacing what `target` described, in one step
// (a rename over the old entry): a crash leaves the old file or the whole new one. A regular
// file replaced passes on its permission bits (never setuid, setgid or sticky) where the
// file system keeps them, and is flushed first. With `closeLater`, a committed temporary's
// descriptor is handed there instead of closed, so that the caller may close it on another
// thread.
CommitResult commit(Temporary& temporary, const Handle& folder, const QByteArray& name,
                    const Target& target, Handle* closeLater = nullptr, Error* error = nullptr);

// One name a commit of several changes, in the order a journal can take back: the output
// that takes it (none when the name is only taken away) and, when an entry stands there,
// the hidden name (one of this run's) that entry steps aside to until the commit is over.
struct Swap
{
    QByteArray name;
    Temporary* output = nullptr; // used up once placed
    Target target;
    QByteArray kept{};          // planned by planAside() when an entry stands there
    bool aside = false;         // the old entry is (also) at `kept`
    bool asideByRename = false; // and no longer at `name` (no second link could be made)
    bool placed = false;        // the change at `name` is made
};
// Readies the output for its swap: permissions and, with `flush`, its data flushed when it
// replaces an entry (a group commit flushes once for all instead); a hidden name always.
bool readySwap(const Handle& folder, Swap& swap, bool flush, Error* error = nullptr);
// Plans the hidden name the entry at the swap's name steps aside to; false when none can be
// had (the commit then goes on without a journal's cover).
bool planAside(const Handle& folder, Swap& swap);
// What the journal says of the swap.
JournalEntry journalEntry(const Swap& swap);
enum class SwapResult
{
    Done,
    Taken, // `keepFree`: the name was free and is taken now; nothing was changed there
    Failed
};
// Makes the swap's change: the old entry steps aside (as a second link where the file system
// has links, so that the name never goes missing), then the output takes the name, or the
// name is taken away. With `keepFree`, a name that was free is never taken from whoever
// made an entry there since (RENAME_NOREPLACE, or a link, which never replaces).
SwapResult applySwap(const Handle& folder, Swap& swap, bool keepFree, Handle* closeLater = nullptr,
                     Error* error = nullptr);
// Takes a swap back: the old entry to its name again, the new one removed.
void revertSwap(const Handle& folder, Swap& swap);
// The commit is over: the old entry set aside is dropped.
void settleSwap(const Handle& folder, Swap& swap);
// The old entry set aside went elsewhere (the trash): only its hidden name is let go.
void releaseKept(const Handle& folder, Swap& swap);
// Flushes the data of every file written into `folder` so far, once for a group of them.
bool flushFolderData(const Handle& folder);
// A flush of a whole file system, and when it began: every temporary finished writing on
// that file system before then reached the disk with it, those prepared ahead included.
struct FlushEpoch
{
    quint64 device = 0;
    qint64 began = -1; // monotonic nanoseconds
};
// Flushes `folder`'s file system as a whole; none where it failed, or where the platform
// cannot flush a file system by itself (nothing is flushed then).
std::optional<FlushEpoch> flushFileSystem(const Handle& folder);
// True when `epoch`'s flush covered the temporary's data, written into `folder`.
bool flushedBy(const Temporary& temporary, const Handle& folder, const FlushEpoch& epoch);

// The part of commit() over an existing `target` that comes before the rename: the
// permissions, the flush and a hidden name. Done ahead (on another thread, say), it leaves
// commit() one rename; false when it failed, and commit() then fails too.
bool readyToReplace(Temporary& temporary, const Handle& folder, const Target& target,
                    Error* error = nullptr, bool flush = true);
// Puts an open temporary in place under `name` only if nothing stands there: one system
// call where the name is free, the common case. Taken: nothing was changed, and commit()
// decides what to do with the entry that is there.
enum class LinkResult
{
    Linked,
    Taken,
    Failed
};
LinkResult linkIfFree(Temporary& temporary, const Handle& folder, const QByteArray& name,
                      Error* error = nullptr);
// Removes the temporary without a trace.
void discard(Temporary& temporary);

} // namespace ptcdrop::fs
