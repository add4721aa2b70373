// SPDX-License-Identifier: MIT
// Writing: temporaries, and putting them in place under their names.
#pragma once

#include "platform/FileReading.h"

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
};

// A new temporary in `folder`. With `named`, it gets a hidden name at once (used when a
// file has more outputs than can be held open). Every call below that can fail tells why in
// `error`, when given one.
std::optional<Temporary> createTemporary(const Handle& folder, bool named, Error* error = nullptr);
// Writes all of `bytes`; false on any failure (a full disk, the file size limit).
bool writeAll(Temporary& temporary, QByteArrayView bytes, Error* error = nullptr);
// Done writing. `keepOpen` false gives an unnamed temporary a hidden name and closes it, so
// that it holds no descriptor until its commit.
bool finishWriting(Temporary& temporary, bool keepOpen, Error* error = nullptr);

// The identity of the file `name` in `folder` names (links followed), if any.
std::optional<FileIdentity> identityAt(const Handle& folder, const QByteArray& name);

// What stands at an output's name when it is about to be committed.
struct Target
{
    bool exists = false;                  // any entry, a dangling link included
    bool regularFile = false;             // a regular file (not followed through a link)
    bool directory = false;               // a folder (not followed through a link)
    unsigned permissions = 0;             // its 0777 bits, when a regular file
    std::optional<FileIdentity> identity; // of the file it names, links followed
};
Target inspectTarget(const Handle& folder, const QByteArray& name);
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
// What putting one output in place changed, so that it can be taken back until the commit
// of its file is over: the name it took and, when it replaced an entry, the hidden name
// that entry is kept under meanwhile.
struct Placed
{
    QByteArray name;
    QByteArray previous; // empty when the name was free
    qint32 slot = -1;    // the interrupt clean-up's entry for `previous`
};
// Puts the temporary in place under `name`, replacing what `target` described. A regular
// file replaced passes on its permission bits (never setuid, setgid or sticky) where the
// file system keeps them, and is flushed first, so that a crash leaves the old file or the
// whole new one. With `closeLater`, a committed temporary's descriptor is handed there
// instead of closed, so that the caller may close it on another thread. With `placed`, an
// entry replaced is kept aside until settle() or undo() says what becomes of it.
CommitResult commit(Temporary& temporary, const Handle& folder, const QByteArray& name,
                    const Target& target, Handle* closeLater = nullptr, Placed* placed = nullptr,
                    Error* error = nullptr);
// The commit of the file is over: an entry kept aside is removed for good.
void settle(const Handle& folder, Placed& placed);
// The commit of the file failed: the output is taken out again and what stood at its name
// before is put back.
void undo(const Handle& folder, Placed& placed);

// An advisory lock on a folder, held for the commit of one file's outputs, so that two
// processes converting into one folder never interleave one file's outputs. Where the
// folder cannot be locked (no right to read it, a file system without locks), it holds
// nothing and the commit goes on.
class FolderLock
{
public:
    FolderLock() = default;
    FolderLock(FolderLock&&) noexcept = default;
    FolderLock& operator=(FolderLock&&) noexcept = default;
    ~FolderLock();

private:
    friend FolderLock lockFolder(const Handle& folder);
    Handle m_handle;
};
FolderLock lockFolder(const Handle& folder);

// The part of commit() over an existing `target` that comes before the rename: the
// permissions, the flush and a hidden name. Done ahead (on another thread, say), it leaves
// commit() one rename; false when it failed, and commit() then fails too.
bool readyToReplace(Temporary& temporary, const Handle& folder, const Target& target,
                    Error* error = nullptr);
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

// Where `folder` can hold no unnamed temporary (FAT, some FUSE file systems), removes the
// named temporaries there whose process is gone: a process killed outright (kill -9, a
// power cut) leaves them behind, and nothing else would ever remove them. A name tells its
// process's id and start time, so a name of a process that still runs, this one's or
// another's, is left alone; so is any name that cannot be told.
void removeDeadTemporaries(const Handle& folder);

} // namespace ptcdrop::fs
