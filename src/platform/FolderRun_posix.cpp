// SPDX-License-Identifier: MIT
// A run's file in each folder it writes into, the journal it holds, the recovery of what a
// killed run left, and the per-user commit lock, on POSIX.
#include "platform/FolderRun.h"

#include "platform/CleanupList_posix.h"
#include "platform/Trash.h"

#include <QFile>

#include <QHash>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace ptcdrop::fs {
namespace {

constexpr char kPrefix[] = ".ptcdrop-";
constexpr char kRunPrefix[] = ".ptcdrop-run-";
constexpr qsizetype kPrefixLength = qsizetype(sizeof kPrefix) - 1;
constexpr qsizetype kRunPrefixLength = qsizetype(sizeof kRunPrefix) - 1;
constexpr qsizetype kTokenLength = 13; // 64 random bits in base 36
// The first line of every run file: a file without it is no run file of ours (or one being
// made), and is never taken for a dead run's.
constexpr char kMagic[] = "ptcdrop run file 1\n";
constexpr qsizetype kMagicLength = qsizetype(sizeof kMagic) - 1;
constexpr char kJournalEnd[] = "end\n";

// This run's file in a folder, by the folder's descriptor.
struct RunFile
{
    int fd = -1;
    QByteArray token;
    QByteArray name;
    qint32 slot = -1;   // the interrupt clean-up removes it with the temporaries
    qint64 holders = 0; // hidden entries and holds that need it
    quint64 counter = 0;
};

// The run files of this process. Process-wide like the interrupt clean-up list, as the
// hidden names that need them are made wherever a temporary is.
struct Runs
{
    std::mutex mutex;
    std::unordered_map<int, RunFile> byFolder;
};

Runs& runs()
{
    static Runs* instance = new Runs; // never destroyed: temporaries may outlive statics
    return *instance;
}

QByteArray randomToken()
{
    const quint64 value = QRandomGenerator::system()->generate64();
    return QByteArray::number(value, 36).rightJustified(kTokenLength, '0');
}

bool lockWhole(int fd, int how)
{
    int result = 0;
    do {
        result = ::flock(fd, how);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool writeAt(int fd, const QByteArray& bytes, off_t offset)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done),
                                       offset + off_t(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// Makes this run's file in `folder`, locked before it says what it is; false when none can
// be made (a read-only folder: nothing else can be written there either).
bool makeRunFile(int folder, RunFile& run)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray token = randomToken();
        const QByteArray name = kRunPrefix + token;
        const detail::NameCreation creation;
        if (!creation.isValid())
            return false;
        const qint32 slot = detail::registerName(folder, name);
        const int fd = ::openat(folder, name.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int code = errno;
            detail::releaseName(slot);
            if (code == EEXIST)
                continue;
            return false;
        }
        // A sweep that opened it meanwhile holds the lock only for a moment, and gives an
        // empty one time to be written. Still named once written, or this run goes on
        // without a run file (a sweep took it for a dead run's after a long wait).
        struct stat info = {};
        if (!lockWhole(fd, LOCK_EX) || !writeAt(fd, QByteArray(kMagic), 0) ||
            ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            ::unlinkat(folder, name.constData(), 0);
            ::close(fd);
            detail::releaseName(slot);
            return false;
        }
        run = RunFile{fd, token, name, slot, 0, 0};
        return true;
    }
    return false;
}

// Under the mutex: the run file of `folder`, made when missing; null when none can be.
RunFile* runFileOf(int folder)
{
    auto& byFolder = runs().byFolder;
    auto found = byFolder.find(folder);
    if (found != byFolder.end())
        return &found->second;
    RunFile run;
    if (!makeRunFile(folder, run))
        return nullptr;
    return &byFolder.emplace(folder, run).first->second;
}

// Under the mutex: one holder less; the last removes the file (before closing it, so that no
// sweep can take the lock of a file still named).
void dropHolder(int folder)
{
    auto& byFolder = runs().byFolder;
    const auto found = byFolder.find(folder);
    if (found == byFolder.end() || --found->second.holders > 0)
        return;
    RunFile& run = found->second;
    ::unlinkat(folder, run.name.constData(), 0);
    detail::releaseName(run.slot);
    ::close(run.fd);
    byFolder.erase(found);
}

bool exists(int folder, const QByteArray& name)
{
    struct stat info = {};
    return !name.isEmpty() && ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool sameFile(int folder, const QByteArray& one, const QByteArray& other)
{
    struct stat first = {};
    struct stat second = {};
    return ::fstatat(folder, one.constData(), &first, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(folder, other.constData(), &second, AT_SYMLINK_NOFOLLOW) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QByteArray journalText(const std::vector<JournalEntry>& entries, const QString& folderPath)
{
    QByteArray text = "folder " + folderPath.toUtf8().toHex() + '\n';
    for (const JournalEntry& entry : entries) {
        text += "entry " + entry.name.toHex() + ' ' +
                (entry.fresh.isEmpty() ? "-" : entry.fresh.toHex()) + ' ' +
                (entry.kept.isEmpty() ? "-" : entry.kept.toHex()) +
                (entry.toTrash ? " trash" : "") + '\n';
    }
    return text + kJournalEnd;
}

// The entries of a journal; none when it is empty or was cut short while being written
// (then nothing had changed yet).
std::vector<JournalEntry> parseJournal(const QByteArray& record, QString* folderPath)
{
    std::vector<JournalEntry> entries;
    constexpr qsizetype kHead = 12; // 'J', ten digits of length, a line's end
    if (record.size() < kHead || record[0] != 'J')
        return entries;
    bool valid = false;
    const qsizetype length = record.mid(1, 10).toLongLong(&valid);
    const QByteArray text = record.mid(kHead, length);
    if (!valid || text.size() != length || !text.endsWith(kJournalEnd))
        return entries;
    const auto field = [](const QByteArray& hex) {
        return hex == "-" ? QByteArray() : QByteArray::fromHex(hex);
    };
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if ((parts.size() == 4 || parts.size() == 5) && parts[0] == "entry")
            entries.push_back(JournalEntry{field(parts[1]), field(parts[2]), field(parts[3]),
                                           parts.size() == 5 && parts[4] == "trash"});
        else if (parts.size() == 2 && parts[0] == "folder")
            *folderPath = QString::fromUtf8(QByteArray::fromHex(parts[1]));
    }
    return entries;
}

// Whether the change an entry tells of was made: its new version is in place, or its name
// taken away.
bool entryDone(int folder, const JournalEntry& entry)
{
    return entry.fresh.isEmpty() ? !exists(folder, entry.name) : !exists(folder, entry.fresh);
}

// Takes back one entry of a commit cut short: the old version to its name, the new removed.
void rollBack(int folder, const JournalEntry& entry)
{
    const char* name = entry.name.constData();
    const bool placed = !entry.fresh.isEmpty() && !exists(folder, entry.fresh);
    if (placed && entry.kept.isEmpty()) {
        ::unlinkat(folder, name, 0); // the name was free before the commit
        return;
    }
    // A new version linked to a free name, its hidden name not yet removed.
    if (!placed && !entry.fresh.isEmpty() && entry.kept.isEmpty() &&
        sameFile(folder, entry.name, entry.fresh))
        ::unlinkat(folder, name, 0);
    if (exists(folder, entry.kept)) {
        // The old version is back at its name, or it is still there too (set aside by a link).
        if (placed || !exists(folder, entry.name))
            ::renameat(folder, entry.kept.constData(), folder, name);
        else
            ::unlinkat(folder, entry.kept.constData(), 0);
    }
    if (!entry.fresh.isEmpty())
        ::unlinkat(folder, entry.fresh.constData(), 0);
}

// A killed run's commit, rolled forward when every change was made (only the old versions
// remain to be dropped), else back.
void recover(const Handle& handle, const QString& folderPath,
             const std::vector<JournalEntry>& entries)
{
    const int folder = handle.get();
    bool allDone = true;
    for (const JournalEntry& entry : entries)
        allDone = allDone && entryDone(folder, entry);
    if (allDone) {
        // Old versions meant for the trash go there, as the killed run would have sent them.
        std::optional<TrashPlace> trash;
        for (const JournalEntry& entry : entries) {
            if (!entry.toTrash || !exists(folder, entry.kept) || folderPath.isEmpty())
                continue;
            if (!trash)
                trash = trashFor(handle, folderPath);
            if (trash)
                moveToTrash(*trash, handle, entry.kept,
                            folderPath + u'/' + QFile::decodeName(entry.name));
        }
        for (const JournalEntry& entry : entries) {
            if (!entry.kept.isEmpty())
                ::unlinkat(folder, entry.kept.constData(), 0);
        }
        return;
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        rollBack(folder, *entry);
}

// The content of a dead run's file, when it is one: this user's regular file, whose lock
// nobody holds (taken here, and held by `fd` until the caller closes it), still named.
std::optional<QByteArray> deadRunFile(int folder, const QByteArray& name, Handle& fd)
{
    fd = Handle(::openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid() || info.st_size > (qint64(1) << 28))
        return std::nullopt;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &info) != 0 ||
        info.st_nlink == 0)
        return std::nullopt; // alive, or swept by another run just now
    if (info.st_size == 0) {
        // Made but not yet written: a live run locks and writes it at once. Given a moment
        // to, and still empty and unlocked, it is a run killed right after making it.
        ::flock(fd.get(), LOCK_UN);
        const timespec pause{0, 200 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &info) != 0 ||
            info.st_nlink == 0 || info.st_size != 0)
            return std::nullopt;
        return QByteArray();
    }
    QByteArray content(qsizetype(info.st_size), Qt::Uninitialized);
    const ssize_t got = ::pread(fd.get(), content.data(), size_t(content.size()), 0);
    if (got < kMagicLength || !content.startsWith(kMagic))
        return std::nullopt; // being made, or no file of ours
    content.truncate(qsizetype(got));
    return content.mid(kMagicLength);
}

} // namespace

namespace detail {

QByteArray runEntryName(int folder, char kind)
{
    Runs& all = runs();
    const std::lock_guard lock(all.mutex);
    RunFile* run = runFileOf(folder);
    if (!run)
        return ".ptcdrop~" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    ++run->holders;
    return kPrefix + run->token + kind + QByteArray::number(run->counter++, 36);
}

void releaseRunEntry(int folder, const QByteArray& name)
{
    Runs& all = runs();
    const std::lock_guard lock(all.mutex);
    const auto found = all.byFolder.find(folder);
    if (found != all.byFolder.end() && name.startsWith(kPrefix + found->second.token))
        dropHolder(folder);
}

} // namespace detail

RunHold::RunHold(const Handle& folder) : m_folder(folder.get())
{
    Runs& all = runs();
    const std::lock_guard lock(all.mutex);
    if (RunFile* run = runFileOf(m_folder)) {
        ++run->holders;
        m_held = true;
    }
}

RunHold::~RunHold()
{
    if (!m_held)
        return;
    Runs& all = runs();
    const std::lock_guard lock(all.mutex);
    dropHolder(m_folder);
}

bool writeJournal(const Handle& folder, const std::vector<JournalEntry>& entries, Error* error,
                  const QString& folderPath)
{
    int fd = -1;
    {
        Runs& all = runs();
        const std::lock_guard lock(all.mutex);
        const auto found = all.byFolder.find(folder.get());
        if (found != all.byFolder.end())
            fd = found->second.fd;
    }
    // Its length first: a file system without ftruncate (FAT through FUSE) keeps the tail of
    // a longer journal written before, which the length leaves out.
    const QByteArray text = journalText(entries, folderPath);
    const QByteArray record =
        'J' + QByteArray::number(text.size()).rightJustified(10, '0') + '\n' + text;
    // The entries it names hold the run file: it stays open while this runs.
    if (fd >= 0 && writeAt(fd, record, kMagicLength) && ::fdatasync(fd) == 0)
        return true;
    if (error)
        error->code = fd < 0 ? EIO : errno;
    return false;
}

void clearJournal(const Handle& folder)
{
    Runs& all = runs();
    const std::lock_guard lock(all.mutex);
    const auto found = all.byFolder.find(folder.get());
    if (found != all.byFolder.end())
        writeAt(found->second.fd, QByteArray("-"), kMagicLength);
}

void removeDeadTemporaries(const Handle& folder)
{
    QList<QByteArray> runTokens;
    QHash<QByteArray, QList<QByteArray>> entriesByToken;
    forEachEntry(folder, [&](const QByteArray& entry) {
        if (entry.startsWith(kRunPrefix)) {
            if (entry.size() == kRunPrefixLength + kTokenLength)
                runTokens.append(QByteArray(entry.constData() + kRunPrefixLength, kTokenLength));
        } else if (entry.startsWith(kPrefix) && entry.size() > kPrefixLength + kTokenLength + 1) {
            const char kind = entry[kPrefixLength + kTokenLength];
            if (kind == '-' || kind == '~')
                // Copies: the listing's bytes are gone with its next entry.
                entriesByToken[QByteArray(entry.constData() + kPrefixLength, kTokenLength)].append(
                    QByteArray(entry.constData(), entry.size()));
        }
    });
    for (const QByteArray& token : std::as_const(runTokens)) {
        const QByteArray runName = kRunPrefix + token;
        Handle held;
        const std::optional<QByteArray> journal = deadRunFile(folder.get(), runName, held);
        if (!journal)
            continue;
        QString folderPath;
        const std::vector<JournalEntry> entries = parseJournal(*journal, &folderPath);
        recover(folder, folderPath, entries);
        for (const QByteArray& entry : entriesByToken.value(token))
            ::unlinkat(folder.get(), entry.constData(), 0);
        ::unlinkat(folder.get(), runName.constData(), 0);
    }
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : m_handle(std::move(other.m_handle)), m_kept(std::exchange(other.m_kept, -1)),
      m_cancelled(other.m_cancelled)
{
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        if (m_kept >= 0)
            ::flock(m_kept, LOCK_UN);
        m_handle = std::move(other.m_handle);
        m_kept = std::exchange(other.m_kept, -1);
        m_cancelled = other.m_cancelled;
    }
    return *this;
}

FolderLock::~FolderLock()
{
    if (m_kept >= 0)
        ::flock(m_kept, LOCK_UN);
}

namespace {

// This user's own folder for commit locks: $XDG_RUNTIME_DIR when it is this user's and
// private, else /tmp/ptcdrop-UID made private; empty when neither can be trusted.
QByteArray lockDirectory()
{
    const auto isPrivate = [](const QByteArray& path) {
        struct stat info = {};
        return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
               info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && isPrivate(runtime))
        return runtime;
    const QByteArray own = "/tmp/ptcdrop-" + QByteArray::number(qulonglong(::geteuid()));
    ::mkdir(own.constData(), 0700);
    return isPrivate(own) ? own : QByteArray();
}

// The lock file of `folder`'s commits, named by its device and inode; not open when none
// can be had.
Handle openLockFile(const Handle& folder)
{
    struct stat info = {};
    const QByteArray directory = lockDirectory();
    if (directory.isEmpty() || ::fstat(folder.get(), &info) != 0)
        return Handle();
    const QByteArray path = directory + "/ptcdrop-" + QByteArray::number(qulonglong(info.st_dev)) +
                            '-' + QByteArray::number(qulonglong(info.st_ino)) + ".lock";
    return Handle(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
}

} // namespace

// Waits for the lock on `fd`, within the limit and until cancelled; true once it is held.
bool FolderLock::take(int fd, const LockWait& wait)
{
    bool told = false;
    for (int waited = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; waited += 20) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait.limitMs)
            return false;
        if (!told && wait.waiting)
            wait.waiting();
        told = true;
        if (wait.cancelled && wait.cancelled()) {
            m_cancelled = true;
            return false;
        }
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

FolderLock::FolderLock(RunHold& run, const Handle& folder, const LockWait& wait)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!run.m_lockOpened) {
            run.m_lockFile = openLockFile(folder);
            run.m_lockOpened = true;
        }
        if (!run.m_lockFile.isOpen() || !take(run.m_lockFile.get(), wait))
            return;
        // A lock file removed since it was opened (a clean-up of old files in /tmp) locks
        // nothing another run can see: it is opened again by its name.
        struct stat info = {};
        if (::fstat(run.m_lockFile.get(), &info) != 0 || info.st_nlink > 0) {
            m_kept = run.m_lockFile.get();
            return;
        }
        run.m_lockFile = Handle(); // closing it lets the lock go
        run.m_lockOpened = false;
    }
}

FolderLock lockFolder(const Handle& folder, const LockWait& wait)
{
    FolderLock lock;
    Handle handle = openLockFile(folder);
    if (handle.isOpen() && lock.take(handle.get(), wait))
        lock.m_handle = std::move(handle); // closing it lets the lock go
    return lock;
}

} // namespace ptcdrop::fs
