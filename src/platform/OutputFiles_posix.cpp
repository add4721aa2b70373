// SPDX-License-Identifier: MIT
// Writing on POSIX (Linux first, macOS where noted): temporaries and commits.
#include "platform/OutputFiles.h"

#include "platform/CleanupList_posix.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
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

// What names a process's temporaries: its id and its start time (clock ticks after boot),
// so that a later process can tell whether the one that made a name is still there, even
// when the id has been given to another process since. Empty without /proc.
struct ProcessTag
{
    QByteArray id;
    QByteArray start;
};

// The start time /proc gives for process `pid`; empty when it has no such process (or
// /proc cannot say).
QByteArray processStart(const QByteArray& pid, bool* gone = nullptr)
{
    const QByteArray path = "/proc/" + pid + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (gone)
            *gone = errno == ENOENT || errno == ESRCH;
        return {};
    }
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0)
        return {};
    // The command's name, in parentheses, may hold anything: the fields after it are
    // counted from the last parenthesis. The start time is the 20th of them.
    const QByteArray stat(buffer, got);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return {};
    return QByteArray::number(fields[19].toULongLong(), 36);
}

ProcessTag ownTag()
{
    const QByteArray id = QByteArray::number(qlonglong(::getpid()), 36);
    const QByteArray start = processStart(QByteArray::number(qlonglong(::getpid())));
    return start.isEmpty() ? ProcessTag{} : ProcessTag{id, start};
}

const ProcessTag& processTag()
{
    static const ProcessTag tag = ownTag();
    return tag;
}

constexpr char kHiddenPrefix[] = ".ptcdrop-";

// A temporary's name: ".ptcdrop-ID-START-RANDOM" with this process's id and start time, so
// that a later run can remove what a killed process left (removeDeadTemporaries); a random
// one alone without /proc. Short enough for the clean-up list.
QByteArray hiddenName()
{
    const ProcessTag& tag = processTag();
    if (tag.id.isEmpty())
        return kHiddenPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    return kHiddenPrefix + tag.id + '-' + tag.start + '-' +
           QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// The name an entry is kept under while its replacement goes in without a swap: never
// removed by another process, as it may be the only copy of a file.
QByteArray keptName()
{
    return ".ptcdrop~" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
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
#ifdef O_TMPFILE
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
        const QByteArray name = hiddenName();
        const NameCreation creation;
        if (!creation.isValid())
            return false;
        const qint32 slot = registerName(temporary.folder, name);
        if (linkUnnamed(temporary.handle.get(), temporary.folder, name)) {
            temporary.name = name;
            temporary.slot = slot;
            return true;
        }
        const int error = errno;
        releaseName(slot);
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

// A hidden, registered name for an entry set aside; empty when none could be made.
QByteArray setAside(int folder, const QByteArray& name, qint32& slot)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray hidden = keptName();
        const NameCreation creation;
        if (!creation.isValid())
            return {};
        slot = registerName(folder, hidden);
        // A random name of 64 bits: no entry stands there to be replaced. Plain rename, as
        // the file systems that need this path know no other.
        if (::faccessat(folder, hidden.constData(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 &&
            ::renameat(folder, name.constData(), folder, hidden.constData()) == 0)
            return hidden;
        const int error = errno;
        releaseName(slot);
        slot = -1;
        errno = error;
        if (error != EEXIST)
            return {};
    }
    return {};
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
#ifdef O_TMPFILE
    if (!named) {
        temporary.handle =
            Handle(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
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
        const QByteArray name = hiddenName();
        const NameCreation creation;
        if (!creation.isValid())
            return std::nullopt;
        // Registered before it exists, so that no interrupt can come between the two.
        const qint32 slot = registerName(folder.get(), name);
        temporary.handle = Handle(::openat(folder.get(), name.constData(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (temporary.handle.isOpen()) {
            temporary.name = name;
            temporary.slot = slot;
            break;
        }
        const int code = errno;
        releaseName(slot);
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

bool finishWriting(Temporary& temporary, bool keepOpen, Error* error)
{
    if (keepOpen)
        return true;
    if (temporary.name.isEmpty() && !nameUnnamed(temporary))
        return failWith(error, errno);
    // A file system that writes back late (NFS, FUSE) tells of a failed write at the close.
    return ::close(temporary.handle.release()) == 0 || failWith(error, errno);
}

std::optional<FileIdentity> identityAt(const Handle& folder, const QByteArray& name)
{
    struct stat info = {};
    if (::fstatat(folder.get(), name.constData(), &info, 0) != 0)
        return std::nullopt;
    return identityFrom(info);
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

bool readyToReplace(Temporary& temporary, const Handle& folder, const Target& target, Error* error)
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
              flushData(fd);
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
                    const Target& target, Handle* closeLater, Placed* placed, Error* error)
{
    const auto committed = [&] {
        if (closeLater)
            *closeLater = std::move(temporary.handle);
        forget(temporary);
        return CommitResult::Committed;
    };
    // The reason is taken before the clean-up, whose calls would overwrite it.
    const auto failed = [&](int code) {
        failWith(error, code);
        discard(temporary);
        return CommitResult::Failed;
    };
    const int dir = folder.get();
    if (placed)
        *placed = Placed{name, {}, -1};
    // A folder is never replaced, nor set aside.
    if (target.directory)
        return failed(EISDIR);
    bool ok = true;
    if (target.exists)
        ok = readyToReplace(temporary, folder, target, error);
    if (ok && temporary.name.isEmpty()) {
        // An unnamed file can only be linked to a free name: straight in when nothing is
        // there, else under a hidden name first and renamed over the old entry.
        if (!target.exists && linkUnnamed(temporary.handle.get(), dir, name))
            return committed();
        ok = nameUnnamed(temporary);
    }
    if (!ok)
        return failed(error && error->code ? error->code : errno);
    if (placed && target.exists) {
        // The two entries swap places, so that the old one can come back should a later
        // output of the file fail; it keeps the temporary's hidden name meanwhile.
        if (::renameat2(dir, temporary.name.constData(), dir, name.constData(), RENAME_EXCHANGE) ==
            0) {
            placed->previous = std::exchange(temporary.name, QByteArray());
            placed->slot = std::exchange(temporary.slot, -1);
            return committed();
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return failed(errno);
        // No swapping here (FAT, FUSE): the old entry steps aside under a hidden name first.
        placed->previous = setAside(dir, name, placed->slot);
        if (placed->previous.isEmpty())
            return failed(errno);
        if (::renameat(dir, temporary.name.constData(), dir, name.constData()) != 0) {
            const int code = errno;
            undo(folder, *placed);
            return failed(code);
        }
        return committed();
    }
    if (::renameat(dir, temporary.name.constData(), dir, name.constData()) != 0)
        return failed(errno);
    return committed();
}

void settle(const Handle& folder, Placed& placed)
{
    if (!placed.previous.isEmpty())
        ::unlinkat(folder.get(), placed.previous.constData(), 0);
    releaseName(placed.slot);
    placed = Placed{};
}

void undo(const Handle& folder, Placed& placed)
{
    if (placed.previous.isEmpty())
        ::unlinkat(folder.get(), placed.name.constData(), 0);
    else
        ::renameat(folder.get(), placed.previous.constData(), folder.get(),
                   placed.name.constData());
    releaseName(placed.slot);
    placed = Placed{};
}

FolderLock::~FolderLock() = default;

FolderLock lockFolder(const Handle& folder)
{
    FolderLock lock;
    Handle handle(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.isOpen())
        return lock;
    int result = 0;
    do {
        result = ::flock(handle.get(), LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        lock.m_handle = std::move(handle); // closing it lets the lock go
    return lock;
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

void removeDeadTemporaries(const Handle& folder)
{
    const ProcessTag& own = processTag();
    if (own.id.isEmpty())
        return; // no /proc: no process can be told gone
#ifdef O_TMPFILE
    // Where unnamed temporaries can be made, named ones are few and short-lived: the
    // folder is not listed for them.
    const int probe = ::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0) {
        ::close(probe);
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return; // nothing can be written here anyway (a read-only folder, no right to)
#endif
    QList<QByteArray> dead;
    QHash<QByteArray, bool> gone; // by process id and start time
    forEachEntry(folder, [&](const QByteArray& entry) {
        if (!entry.startsWith(kHiddenPrefix))
            return;
        const QList<QByteArray> parts = entry.mid(qsizetype(sizeof kHiddenPrefix) - 1).split('-');
        bool valid = false;
        const qlonglong pid = parts.size() == 3 ? parts[0].toLongLong(&valid, 36) : 0;
        if (!valid || pid <= 0 || parts[1].isEmpty())
            return;
        const QByteArray process = parts[0] + '-' + parts[1];
        auto known = gone.find(process);
        if (known == gone.end()) {
            bool missing = false;
            const QByteArray start =
                parts[0] == own.id ? own.start : processStart(QByteArray::number(pid), &missing);
            // Gone: no such process, or one of that id that started at another time.
            known = gone.insert(process, missing || (!start.isEmpty() && start != parts[1]));
        }
        if (*known)
            dead.append(entry);
    });
    for (const QByteArray& name : std::as_const(dead))
        ::unlinkat(folder.get(), name.constData(), 0);
}

} // namespace ptcdrop::fs
