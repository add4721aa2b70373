// SPDX-License-Identifier: MIT
// Writing on POSIX (Linux first, macOS where noted): temporaries and commits.
#include "platform/OutputFiles.h"

#include "platform/CleanupList_posix.h"
#include "platform/FolderRun.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ptcdrop::fs {

using detail::identityFrom;
using detail::NameCreation;
using detail::registerName;
using detail::releaseName;

namespace {

// A temporary's name: one of this run's hidden names in the folder (see FolderRun.h), which a
// later run can tell from anything else and remove once this run is gone.
QByteArray hiddenName(int folder)
{
    return detail::runEntryName(folder, '-');
}

// A clock that all threads share and that never goes back.
qint64 monotonicNow()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::optional<quint64> deviceOf(const Handle& folder)
{
    struct stat info = {};
    if (::fstat(folder.get(), &info) != 0)
        return std::nullopt;
    return quint64(info.st_dev);
}

// Flushes the file's data to the disk; macOS needs F_FULLFSYNC for that.
bool flushData(int fd)
{
#ifdef __APPLE__
    return ::fcntl(fd, F_FULLFSYNC) == 0 || ::fsync(fd) == 0;
#else
    return ::fdatasync(fd) == 0;
#endif
}

// Gives an open unnamed file the name `name` in `folder`.
bool linkUnnamed(int fd, int folder, const QByteArray& name)
{
#if defined(O_TMPFILE) && !defined(PTCDROP_PORTABLE)
    // The direct form costs half of the one through /proc, but kernels before 6.10 refuse
    // it (ENOENT) to a process without the right to search by descriptor. Their answer
    // does not change while the process runs, so it is asked once: a process-wide note
    // of what the kernel allows, like the clean-up list above.
    static std::atomic<bool> directRefused{false};
    if (!directRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return false;
        directRefused.store(true, std::memory_order_relaxed);
    }
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, proc.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0;
#else
    Q_UNUSED(fd);
    Q_UNUSED(folder);
    Q_UNUSED(name);
    errno = ENOTSUP;
    return false;
#endif
}

// Gives an unnamed temporary a hidden, registered name.
bool nameUnnamed(Temporary& temporary)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const NameCreation creation;
        if (!creation.isValid())
            return false;
        const QByteArray name = hiddenName(temporary.folder);
        const qint32 slot = registerName(temporary.folder, name);
        if (linkUnnamed(temporary.handle.get(), temporary.folder, name)) {
            temporary.name = name;
            temporary.slot = slot;
            return true;
        }
        const int error = errno;
        releaseName(slot);
        detail::releaseRunEntry(temporary.folder, name);
        errno = error;
        if (error != EEXIST)
            return false;
    }
    return false;
}

// The old file's permission bits onto its replacement. A file system that keeps none
// (FAT through FUSE answers ENOSYS, others EPERM or EOPNOTSUPP) has nothing to carry over:
// that is no failure.
bool carryPermissions(int fd, unsigned permissions)
{
    if (::fchmod(fd, permissions) == 0)
        return true;
    return errno == ENOSYS || errno == EPERM || errno == EOPNOTSUPP;
}

// Notes the system's reason in `error`, when the caller asked for it. Always false, so that a
// failure can be told and returned in one.
bool failWith(Error* error, int code)
{
    if (error)
        error->code = code;
    return false;
}

void forget(Temporary& temporary)
{
    if (!temporary.name.isEmpty())
        detail::releaseRunEntry(temporary.folder, temporary.name);
    releaseName(temporary.slot);
    temporary.slot = -1;
    temporary.name.clear();
    temporary.handle = Handle();
    temporary.readied = false;
}

} // namespace

Temporary& Temporary::operator=(Temporary&& other) noexcept
{
    if (this != &other) {
        if (isValid())
            discard(*this);
        folder = other.folder;
        handle = std::move(other.handle);
        name = std::exchange(other.name, QByteArray());
        slot = std::exchange(other.slot, -1);
        readied = std::exchange(other.readied, false);
        finished = std::exchange(other.finished, -1);
    }
    return *this;
}

Temporary::~Temporary()
{
    if (isValid())
        discard(*this);
}

std::optional<Temporary> createTemporary(const Handle& folder, bool named, Error* error)
{
    Temporary temporary;
    temporary.folder = folder.get();
#if defined(O_TMPFILE) && !defined(PTCDROP_PORTABLE)
    if (!named) {
        temporary.handle =
            Handle(::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
        // Where the file system has no unnamed files, fall back to a named one.
        if (!temporary.handle.isOpen() && errno != EOPNOTSUPP && errno != EISDIR &&
            errno != EINVAL) {
            failWith(error, errno);
            return std::nullopt;
        }
    }
#else
    Q_UNUSED(named);
#endif
    for (int attempt = 0; attempt < 16 && !temporary.handle.isOpen(); ++attempt) {
        const NameCreation creation;
        if (!creation.isValid())
            return std::nullopt;
        const QByteArray name = hiddenName(folder.get());
        // Registered before it exists, so that no interrupt can come between the two.
        const qint32 slot = registerName(folder.get(), name);
        temporary.handle = Handle(
            ::openat(folder.get(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (temporary.handle.isOpen()) {
            temporary.name = name;
            temporary.slot = slot;
            break;
        }
        const int code = errno;
        releaseName(slot);
        detail::releaseRunEntry(folder.get(), name);
        failWith(error, code);
        if (code != EEXIST)
            return std::nullopt;
    }
    if (!temporary.handle.isOpen())
        return std::nullopt;
    return temporary;
}

bool writeAll(Temporary& temporary, QByteArrayView bytes, Error* error)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote =
            ::write(temporary.handle.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return failWith(error, errno);
        if (wrote == 0)
            return failWith(error, ENOSPC); // nothing taken and no reason given: no room
        done += wrote;
    }
    return true;
}

void startWriteback(const Temporary& temporary)
{
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(PTCDROP_PORTABLE)
    // Only starts the writing; a failure here is found by the flush that follows.
    ::sync_file_range(temporary.handle.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)temporary;
#endif
}

bool finishWriting(Temporary& temporary, bool keepOpen, Error* error)
{
    if (!keepOpen) {
        if (temporary.name.isEmpty() && !nameUnnamed(temporary))
            return failWith(error, errno);
        // A file system that writes back late (NFS, FUSE) tells of a failed write at the close.
        if (::close(temporary.handle.release()) != 0)
            return failWith(error, errno);
    }
    // Every write has returned: a flush of the file system that begins later covers them.
    temporary.finished = monotonicNow();
    return true;
}

std::optional<FileIdentity> identityAt(const Handle& folder, const QByteArray& name)
{
    struct stat info = {};
    if (::fstatat(folder.get(), name.constData(), &info, 0) != 0)
        return std::nullopt;
    return identityFrom(info);
}

std::optional<FileStamp> stampAt(const Handle& folder, const QByteArray& name)
{
    struct stat info = {};
    if (::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileStamp{identityFrom(info), detail::modifiedFrom(info)};
}

namespace {

// Reads `length` bytes at `offset` of `fd`; false when fewer are there or on an error.
bool readExactly(int fd, char* into, qint64 length, qint64 offset)
{
    for (qint64 got = 0; got < length;) {
        const ssize_t step = ::pread(fd, into + got, size_t(length - got), off_t(offset + got));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        got += step;
    }
    return true;
}

} // namespace

bool sameContent(const Temporary& temporary, const Handle& folder, const QByteArray& name,
                 qint64 size)
{
    Handle reopened;
    int written = temporary.handle.get();
    if (written < 0) {
        // Closed to spare descriptors: read by its hidden name.
        reopened = Handle(::openat(temporary.folder, temporary.name.constData(),
                                   O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        written = reopened.get();
    }
    const Handle existing(
        ::openat(folder.get(), name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    struct stat info = {};
    if (written < 0 || !existing.isOpen() || ::fstat(existing.get(), &info) != 0 ||
        !S_ISREG(info.st_mode) || qint64(info.st_size) != size)
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray ours(kChunk, Qt::Uninitialized);
    QByteArray theirs(kChunk, Qt::Uninitialized);
    for (qint64 offset = 0; offset < size; offset += kChunk) {
        const qint64 length = std::min(kChunk, size - offset);
        if (!readExactly(written, ours.data(), length, offset) ||
            !readExactly(existing.get(), theirs.data(), length, offset) ||
            std::memcmp(ours.constData(), theirs.constData(), size_t(length)) != 0)
            return false;
    }
    return true;
}

Target inspectTarget(const Handle& folder, const QByteArray& name)
{
    Target target;
    struct stat info = {};
    if (::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return target;
    target.exists = true;
    if (S_ISREG(info.st_mode)) {
        target.regularFile = true;
        target.size = qint64(info.st_size);
        target.modified = detail::modifiedFrom(info);
        target.permissions = unsigned(info.st_mode & 0777);
        target.identity = identityFrom(info);
    } else if (S_ISLNK(info.st_mode)) {
        if (::fstatat(folder.get(), name.constData(), &info, 0) == 0)
            target.identity = identityFrom(info);
    } else {
        target.directory = S_ISDIR(info.st_mode);
        target.identity = identityFrom(info);
    }
    return target;
}

Handle holdEntry(const Handle& folder, const QByteArray& name)
{
#ifdef O_PATH
    // A symbolic link is held as the link: opening reads nothing and cannot block, whatever
    // kind of file stands there.
    return Handle(::openat(folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
#else
    (void)folder;
    (void)name;
    return Handle();
#endif
}

bool readyToReplace(Temporary& temporary, const Handle& folder, const Target& target, Error* error,
                    bool flush)
{
    if (temporary.readied)
        return true;
    // The flush and the permissions need the file open; a named one closed to spare
    // descriptors is opened once more for it.
    Handle reopened;
    int fd = temporary.handle.get();
    if (fd < 0) {
        reopened = Handle(::openat(folder.get(), temporary.name.constData(), O_WRONLY | O_CLOEXEC));
        fd = reopened.get();
    }
    bool ok = fd >= 0 && (!target.regularFile || carryPermissions(fd, target.permissions)) &&
              (!flush || flushData(fd));
    // An unnamed file can only be linked to a free name: it is renamed over the old entry
    // from a hidden name.
    if (ok && temporary.name.isEmpty())
        ok = nameUnnamed(temporary);
    if (!ok)
        failWith(error, errno);
    temporary.readied = ok;
    return ok;
}

CommitResult commit(Temporary& temporary, const Handle& folder, const QByteArray& name,
                    const Target& target, Handle* closeLater, Error* error)
{
    Swap swap{name, &temporary, target, {}};
    if (!readySwap(folder, swap, true, error)) {
        discard(temporary);
        return CommitResult::Failed;
    }
    if (applySwap(folder, swap, false, closeLater, error) != SwapResult::Done) {
        discard(temporary);
        return CommitResult::Failed;
    }
    return CommitResult::Committed;
}

bool readySwap(const Handle& folder, Swap& swap, bool flush, Error* error)
{
    // A folder is never replaced, nor set aside.
    if (swap.target.directory)
        return failWith(error, EISDIR);
    if (swap.output && swap.target.exists &&
        !readyToReplace(*swap.output, folder, swap.target, error, flush))
        return false;
    // In a journal, every new version has a hidden name until it takes its own.
    if (swap.output && swap.output->name.isEmpty() && !nameUnnamed(*swap.output))
        return failWith(error, errno);
    return true;
}

bool planAside(const Handle& folder, Swap& swap)
{
    if (!swap.target.exists || !swap.kept.isEmpty())
        return true;
    swap.kept = detail::runEntryName(folder.get(), '~');
    return swap.kept.startsWith(".ptcdrop-");
}

JournalEntry journalEntry(const Swap& swap)
{
    return JournalEntry{swap.name, swap.output ? swap.output->name : QByteArray(), swap.kept};
}

namespace {

// The entry at the swap's name steps aside to its kept name: as a second link where the
// file system has links, so that the name never goes missing; else renamed aside.
bool stepAside(int dir, Swap& swap)
{
    if (::linkat(dir, swap.name.constData(), dir, swap.kept.constData(), 0) == 0) {
        swap.aside = true;
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
        return false;
    if (::renameat(dir, swap.name.constData(), dir, swap.kept.constData()) != 0)
        return false;
    swap.aside = swap.asideByRename = true;
    return true;
}

// Moves the new version to a name that was free, never over an entry that appeared there
// since: false with EEXIST then.
bool renameNoReplace(int dir, const QByteArray& from, const QByteArray& to)
{
#if defined(RENAME_NOREPLACE) && !defined(PTCDROP_PORTABLE)
    if (::renameat2(dir, from.constData(), dir, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    if (::linkat(dir, from.constData(), dir, to.constData(), 0) == 0) {
        ::unlinkat(dir, from.constData(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // No links (FAT): the last look there is; the folder lock keeps our own runs out.
    if (::faccessat(dir, to.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(dir, from.constData(), dir, to.constData()) == 0;
}

} // namespace

SwapResult applySwap(const Handle& folder, Swap& swap, bool keepFree, Handle* closeLater,
                     Error* error)
{
    const int dir = folder.get();
    if (!swap.kept.isEmpty() && !swap.aside && !stepAside(dir, swap)) {
        failWith(error, errno);
        return SwapResult::Failed;
    }
    if (!swap.output) {
        // Only taken away: set aside by a rename it is gone already.
        if (!swap.asideByRename && ::unlinkat(dir, swap.name.constData(), 0) != 0 &&
            errno != ENOENT) {
            failWith(error, errno);
            return SwapResult::Failed;
        }
        swap.placed = true;
        return SwapResult::Done;
    }
    Temporary& output = *swap.output;
    bool moved = false;
    if (output.name.isEmpty())
        moved = linkUnnamed(output.handle.get(), dir, swap.name); // never over an entry
    else if (keepFree && !swap.target.exists)
        moved = renameNoReplace(dir, output.name, swap.name);
    else
        moved = ::renameat(dir, output.name.constData(), dir, swap.name.constData()) == 0;
    if (!moved) {
        const int code = errno;
        failWith(error, code);
        return code == EEXIST ? SwapResult::Taken : SwapResult::Failed;
    }
    swap.placed = true;
    if (closeLater)
        *closeLater = std::move(output.handle);
    forget(output);
    swap.output = nullptr;
    return SwapResult::Done;
}

void revertSwap(const Handle& folder, Swap& swap)
{
    const int dir = folder.get();
    const char* name = swap.name.constData();
    if (swap.placed && swap.kept.isEmpty() && swap.target.exists == false)
        ::unlinkat(dir, name, 0); // a new version where nothing stood
    else if (swap.aside && (swap.placed || swap.asideByRename))
        ::renameat(dir, swap.kept.constData(), dir, name); // the old one back over the new
    else if (swap.aside)
        ::unlinkat(dir, swap.kept.constData(), 0); // its second link
    releaseKept(folder, swap);
}

void settleSwap(const Handle& folder, Swap& swap)
{
    if (swap.aside)
        ::unlinkat(folder.get(), swap.kept.constData(), 0);
    releaseKept(folder, swap);
}

void releaseKept(const Handle& folder, Swap& swap)
{
    if (!swap.kept.isEmpty())
        detail::releaseRunEntry(folder.get(), swap.kept);
    swap.kept.clear();
    swap.aside = swap.asideByRename = swap.placed = false;
}

bool flushFolderData(const Handle& folder)
{
#if defined(__linux__) && !defined(PTCDROP_PORTABLE)
    // One flush of the file system for a whole group of files, as databases commit a group.
    const int fd = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
#else
    (void)folder;
    ::sync();
    return true;
#endif
}

std::optional<FlushEpoch> flushFileSystem(const Handle& folder)
{
#if defined(__linux__) && !defined(PTCDROP_PORTABLE)
    const std::optional<quint64> device = deviceOf(folder);
    // Taken before the flush: what was finished by then is dirty when it starts, and written.
    const qint64 began = monotonicNow();
    if (!device || !flushFolderData(folder))
        return std::nullopt;
    return FlushEpoch{*device, began};
#else
    (void)folder;
    return std::nullopt;
#endif
}

bool flushedBy(const Temporary& temporary, const Handle& folder, const FlushEpoch& epoch)
{
    if (temporary.finished < 0 || epoch.began < 0 || temporary.finished >= epoch.began)
        return false;
    const std::optional<quint64> device = deviceOf(folder);
    return device && *device == epoch.device;
}

LinkResult linkIfFree(Temporary& temporary, const Handle& folder, const QByteArray& name,
                      Error* error)
{
    if (!temporary.name.isEmpty() || !temporary.handle.isOpen())
        return LinkResult::Taken; // a named one is renamed, never linked: commit() does it
    if (linkUnnamed(temporary.handle.get(), folder.get(), name)) {
        forget(temporary);
        return LinkResult::Linked;
    }
    if (errno == EEXIST)
        return LinkResult::Taken;
    failWith(error, errno);
    discard(temporary);
    return LinkResult::Failed;
}

void discard(Temporary& temporary)
{
    if (!temporary.name.isEmpty())
        ::unlinkat(temporary.folder, temporary.name.constData(), 0);
    forget(temporary);
}

} // namespace ptcdrop::fs
