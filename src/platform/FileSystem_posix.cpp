// SPDX-License-Identifier: MIT
// The file layer on POSIX (Linux first, macOS where noted): every system call the conversion makes.
#include "platform/FileSystem.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ptcdrop::fs {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(sizeof(sigset_t) <= 128, "InterruptHold keeps a sigset_t in 128 bytes");

// The names of temporaries that exist under a name, for the interrupt handler. This is the
// one piece of process-wide state of the core: a signal handler has nothing else to reach.
// Slots live in blocks that are never freed, so the handler can walk them without a lock;
// a slot is published by its state, written last.
constexpr int kSlotsPerBlock = 1024;
constexpr int kMaxBlocks = 4096;
constexpr size_t kNameRoom = 32;

struct Slot
{
    std::atomic<int> live{0};
    int folder = -1;
    char name[kNameRoom] = {};
};

struct Block
{
    Slot entries[kSlotsPerBlock];
};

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

struct Registry
{
    std::array<std::atomic<Block*>, kMaxBlocks> blocks{};
    ProcessTag tag = ownTag();
    // An interrupt is being handled: no new name may appear. Together with `creating`, the
    // count of names being made right now, this lets the handler wait until every name
    // that can still appear has, before it removes them (another thread may be making one
    // while the handler runs; the process ends as soon as the handler is done).
    std::atomic<bool> dying{false};
    std::atomic<int> creating{0};
    // Threads inside an InterruptHold: a file's outputs going into place together. The
    // handler, on whichever thread the signal lands, waits for them before it removes names.
    std::atomic<int> holding{0};
    std::mutex mutex; // allocation only; the handler never takes it
    std::vector<qint32> freeSlots;
    qint32 nextSlot = 0;
};

Registry& registry()
{
    static Registry* instance = new Registry; // never destroyed: a handler may run at exit
    return *instance;
}

Slot* slotAt(qint32 index)
{
    Block* block =
        registry().blocks[size_t(index / kSlotsPerBlock)].load(std::memory_order_acquire);
    return block ? &block->entries[index % kSlotsPerBlock] : nullptr;
}

// A slot naming `name` in `folder`; -1 when the list is full (the temporary is then only
// removed by its owner).
qint32 registerName(int folder, const QByteArray& name)
{
    Registry& list = registry();
    qint32 index = -1;
    {
        const std::lock_guard lock(list.mutex);
        if (!list.freeSlots.empty()) {
            index = list.freeSlots.back();
            list.freeSlots.pop_back();
        } else if (list.nextSlot < kSlotsPerBlock * kMaxBlocks) {
            index = list.nextSlot++;
            auto& block = list.blocks[size_t(index / kSlotsPerBlock)];
            if (!block.load(std::memory_order_relaxed))
                block.store(new Block, std::memory_order_release);
        }
    }
    if (index < 0 || name.size() >= qsizetype(kNameRoom))
        return -1;
    Slot* slot = slotAt(index);
    slot->folder = folder;
    std::memcpy(slot->name, name.constData(), size_t(name.size()) + 1);
    slot->live.store(1, std::memory_order_release);
    return index;
}

void releaseName(qint32 index)
{
    if (index < 0)
        return;
    slotAt(index)->live.store(0, std::memory_order_release);
    Registry& list = registry();
    const std::lock_guard lock(list.mutex);
    list.freeSlots.push_back(index);
}

// Brackets the making of one hidden name (registration and the call that creates it). Not
// valid when an interrupt is being handled: the caller then makes no name.
class NameCreation
{
public:
    NameCreation() : m_list(registry())
    {
        m_list.creating.fetch_add(1);
        m_valid = !m_list.dying.load();
        if (!m_valid)
            m_list.creating.fetch_sub(1);
    }
    ~NameCreation()
    {
        if (m_valid)
            m_list.creating.fetch_sub(1);
    }
    NameCreation(const NameCreation&) = delete;
    NameCreation& operator=(const NameCreation&) = delete;
    bool isValid() const { return m_valid; }

private:
    Registry& m_list;
    bool m_valid = false;
};

// Only async-signal-safe calls from here on.
void removeRegisteredNames()
{
    Registry& list = registry();
    list.dying.store(true);
    // Names other threads are making now are waited for (briefly: one open or link call),
    // and so are commits under way (a long series' renames: tens of milliseconds).
    for (int round = 0; round < 2000 && list.creating.load() > 0; ++round) {
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    for (int round = 0; round < 100000 && list.holding.load() > 0; ++round) {
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    for (auto& entry : list.blocks) {
        Block* block = entry.load(std::memory_order_acquire);
        if (!block)
            break;
        for (Slot& slot : block->entries) {
            if (slot.live.load(std::memory_order_acquire))
                ::unlinkat(slot.folder, slot.name, 0);
        }
    }
}

void onInterrupt(int signal)
{
    const int saved = errno;
    removeRegisteredNames();
    // The usual status: end as if the signal had not been caught.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

sigset_t interruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts)
        sigaddset(&set, signal);
    return set;
}

FileIdentity identityFrom(const struct stat& info)
{
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

qint64 modifiedFrom(const struct stat& info)
{
#ifdef __APPLE__
    return qint64(info.st_mtimespec.tv_sec) * 1000000000 + info.st_mtimespec.tv_nsec;
#else
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
}

constexpr char kHiddenPrefix[] = ".ptcdrop-";

// A temporary's name: ".ptcdrop-ID-START-RANDOM" with this process's id and start time, so
// that a later run can remove what a killed process left (removeDeadTemporaries); a random
// one alone without /proc. Short enough for the clean-up list.
QByteArray hiddenName()
{
    const ProcessTag& tag = registry().tag;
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

QString Error::text() const
{
    if (code == 0)
        return {};
    char buffer[256] = {};
    // The GNU form may hand back a text of its own instead of filling the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return QString::fromLocal8Bit(::strerror_r(code, buffer, sizeof buffer));
#else
    if (::strerror_r(code, buffer, sizeof buffer) != 0)
        return {};
    return QString::fromLocal8Bit(buffer);
#endif
}

Handle::~Handle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Handle& Handle::operator=(Handle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int Handle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

std::optional<PathInfo> pathInfo(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return PathInfo{S_ISDIR(info.st_mode), identityFrom(info), qint64(info.st_size),
                    S_ISREG(info.st_mode)};
}

std::optional<Handle> openFolder(const QString& path)
{
    const QByteArray native = path.isEmpty() ? QByteArray(".") : QFile::encodeName(path);
#ifdef O_PATH
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    Handle folder(::open(native.constData(), flags));
    if (!folder.isOpen())
        return std::nullopt;
    return folder;
}

bool forEachEntry(const Handle& folder, const std::function<void(const QByteArray&)>& visit)
{
    // The folder may be open for paths only; listing needs a descriptor of its own, which
    // the directory stream then owns.
    const int fd = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        ::close(fd);
        return false;
    }
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(stream);
        if (entry == nullptr)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name))));
    }
    const bool complete = errno == 0;
    ::closedir(stream);
    return complete;
}

std::optional<Source> openSource(const Handle& folder, const QByteArray& name)
{
    // O_NONBLOCK: a FIFO without a writer must not stall the batch; fstat then refuses it.
    Handle handle(
        ::openat(folder.get(), name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!handle.isOpen())
        return std::nullopt;
    struct stat info = {};
    if (::fstat(handle.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Source{std::move(handle), qint64(info.st_size), modifiedFrom(info), identityFrom(info)};
}

qint64 readSome(const Source& source, char* into, qint64 length)
{
    for (;;) {
        const ssize_t got = ::read(source.handle.get(), into, size_t(length));
        if (got >= 0 || errno != EINTR)
            return qint64(got);
    }
}

qint64 readAt(const Source& source, char* into, qint64 length, qint64 offset)
{
    qint64 got = 0;
    while (got < length) {
        const ssize_t step =
            ::pread(source.handle.get(), into + got, size_t(length - got), off_t(offset + got));
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return -1;
        if (step == 0)
            break;
        got += step;
    }
    return got;
}

bool unchanged(const Source& source)
{
    struct stat info = {};
    return ::fstat(source.handle.get(), &info) == 0 && qint64(info.st_size) == source.size &&
           modifiedFrom(info) == source.modified;
}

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

struct Thread::State
{
    std::function<void()> run;
    pthread_t thread{};
};

Thread::Thread(Thread&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)) {}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        join();
        m_state = std::exchange(other.m_state, nullptr);
    }
    return *this;
}

Thread::~Thread()
{
    join();
}

void Thread::join()
{
    if (!m_state)
        return;
    ::pthread_join(m_state->thread, nullptr);
    delete m_state;
    m_state = nullptr;
}

std::optional<Thread> startThread(std::function<void()> run)
{
    auto* state = new (std::nothrow) Thread::State{std::move(run), {}};
    if (!state)
        return std::nullopt;
    // The new thread inherits the creating thread's mask: blocked around its creation.
    const sigset_t set = interruptSet();
    sigset_t saved;
    ::pthread_sigmask(SIG_BLOCK, &set, &saved);
    const int error = ::pthread_create(
        &state->thread, nullptr,
        [](void* argument) -> void* {
            static_cast<Thread::State*>(argument)->run();
            return nullptr;
        },
        state);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (error != 0) {
        delete state;
        return std::nullopt;
    }
    Thread thread;
    thread.m_state = state;
    return thread;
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
    const ProcessTag& own = registry().tag;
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

InterruptHold::InterruptHold()
{
    const sigset_t set = interruptSet();
    sigset_t saved;
    m_active = ::pthread_sigmask(SIG_BLOCK, &set, &saved) == 0;
    std::memcpy(m_saved, &saved, sizeof saved);
    Registry& list = registry();
    list.holding.fetch_add(1);
    // An interrupt taken on another thread is already removing names: nothing more may go
    // into place, and the process ends in a moment.
    if (list.dying.load()) {
        list.holding.fetch_sub(1);
        for (;;) {
            const timespec pause{1, 0};
            ::nanosleep(&pause, nullptr);
        }
    }
}

InterruptHold::~InterruptHold()
{
    registry().holding.fetch_sub(1);
    if (!m_active)
        return;
    sigset_t saved;
    std::memcpy(&saved, m_saved, sizeof saved);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

static void installInterruptCleanup()
{
    registry(); // made now, not inside a handler
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterrupts)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kInterrupts)
        ::sigaction(signal, &action, nullptr);
}

void blockInterrupts()
{
    const sigset_t set = interruptSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

static void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t(1) << 20);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void setUpProcess()
{
    // A write beyond the file size limit must fail with EFBIG, which the conversion reports
    // ("Save") and cleans up after, rather than kill the process in the middle of a batch.
    ::signal(SIGXFSZ, SIG_IGN);
    installInterruptCleanup();
    raiseDescriptorLimit();
}

static qint64 descriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return qint64(std::min<rlim_t>(limit.rlim_cur, rlim_t(1) << 30));
}

// How many descriptors are open now: the entries of /proc/self/fd (the listing's own one
// left out), else a probe of the lowest ones, where a process's descriptors are.
static qint64 descriptorsOpen(qint64 limit)
{
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        qint64 count = -1; // the listing's own descriptor
        while (const dirent* entry = ::readdir(listing)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        ::closedir(listing);
        if (count >= 0)
            return count;
    }
    qint64 count = 0;
    for (int fd = 0; fd < std::min<qint64>(limit, 4096); ++fd)
        count += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
}

qint64 descriptorBudget()
{
    const qint64 limit = descriptorLimit();
    return std::max<qint64>(0, limit - descriptorsOpen(limit));
}

void reserveDescriptors(qint64 count)
{
    count = std::min(count, descriptorLimit());
    if (count <= 64)
        return; // the table starts this large
    // The table never shrinks: a descriptor opened at the highest slot and closed again
    // leaves it grown.
    Handle root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen())
        return;
    const int high = ::fcntl(root.get(), F_DUPFD_CLOEXEC, int(count - 1));
    if (high >= 0)
        ::close(high);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit)
{
    // A file larger than the memory we can get is a file we cannot read: the batch goes on
    // with a "Read" alert instead of the allocation failure ending the program.
    try {
        const QByteArray native = QFile::encodeName(path);
        const Handle fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!fd.isOpen())
            return std::nullopt;
        struct stat info = {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;

        QByteArray bytes;
        const qint64 expected =
            limit < 0 ? qint64(info.st_size) : std::min<qint64>(limit, info.st_size);
        bytes.reserve(qsizetype(expected) + 1);
        constexpr qsizetype kChunk = qsizetype(1) << 20;
        for (;;) {
            qsizetype want = kChunk;
            if (limit >= 0)
                want = std::min<qsizetype>(want, qsizetype(limit) - bytes.size());
            if (want <= 0)
                break;
            const qsizetype before = bytes.size();
            bytes.resize(before + want);
            const ssize_t got = ::read(fd.get(), bytes.data() + before, size_t(want));
            if (got < 0) {
                if (errno == EINTR) {
                    bytes.resize(before);
                    continue;
                }
                return std::nullopt; // an I/O error is a failed read, never a shorter file
            }
            bytes.resize(before + got);
            if (got == 0)
                break;
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace ptcdrop::fs
