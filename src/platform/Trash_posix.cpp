// SPDX-License-Identifier: MIT
// The desktop trash on POSIX systems.
#include "platform/Trash.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ptcdrop::fs {
namespace {

constexpr mode_t kPrivate = 0700;
// Names tried in the trash before giving up: each try is one exclusive create.
constexpr int kMaxTries = 10000;
constexpr qsizetype kInfoSuffixLength = 10; // ".trashinfo"
// Beyond this many entries moved at once, one flush of the file system costs less than one
// flush of each .trashinfo.
constexpr qsizetype kFlushedOneByOne = 8;

void setError(Error* error, int code)
{
    if (error)
        error->code = code;
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return QByteArray("/");
    return path.left(slash);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The canonical form of an absolute path whose last component may not exist yet; the
// path as given when its folder cannot be resolved.
QByteArray canonical(const QByteArray& path)
{
    char* resolved = ::realpath(parentOf(path).constData(), nullptr);
    if (!resolved)
        return path;
    const QByteArray folder(resolved);
    std::free(resolved);
    return joined(folder, path.mid(path.lastIndexOf('/') + 1));
}

// The device of `path`, or of its nearest existing folder above it: where a folder made
// there would be.
std::optional<dev_t> deviceAt(QByteArray path)
{
    struct stat info = {};
    while (::stat(path.constData(), &info) != 0) {
        if (errno != ENOENT || path == "/")
            return std::nullopt;
        path = parentOf(path);
    }
    return info.st_dev;
}

// `path` as a folder of this user's, made with `mode` where missing: never a link, and
// never a folder another user owns (they could read or swap what goes in).
bool ownFolder(const QByteArray& path, mode_t mode, Error* error, bool followLinks = false)
{
    if (::mkdir(path.constData(), mode) != 0 && errno != EEXIST) {
        setError(error, errno);
        return false;
    }
    struct stat info = {};
    if ((followLinks ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info)) != 0) {
        setError(error, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        setError(error, S_ISDIR(info.st_mode) ? EACCES : ENOTDIR);
        return false;
    }
    return true;
}

// Every folder of `path` from the first missing one down, made private. In the user's own
// home, links are followed: a data folder kept elsewhere through a link is theirs to choose.
bool makePath(const QByteArray& path, Error* error)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) == 0)
        return ownFolder(path, kPrivate, error, true);
    if (errno != ENOENT || path == "/") {
        setError(error, errno);
        return false;
    }
    return makePath(parentOf(path), error) && ownFolder(path, kPrivate, error, true);
}

// A trash folder ready for entries: itself, files/ and info/, all this user's and on
// `device` (a rename into it must not cross file systems).
std::optional<TrashPlace> readyTrash(const QByteArray& root, const QByteArray& top, dev_t device,
                                     Error* error)
{
    // The home trash may be a link the user made; a volume's never (anybody could make it).
    const bool home = top.isEmpty();
    if (!ownFolder(root, kPrivate, error, home) ||
        !ownFolder(root + "/files", kPrivate, error, home) ||
        !ownFolder(root + "/info", kPrivate, error, home))
        return std::nullopt;
    struct stat info = {};
    if (::stat((root + "/files").constData(), &info) != 0 || info.st_dev != device) {
        setError(error, EXDEV);
        return std::nullopt;
    }
    return TrashPlace{QFile::decodeName(root), QFile::decodeName(top), quint64(device)};
}

// The mount point of the file system `path` is on: the highest folder above it on the
// same device.
QByteArray topDirectory(QByteArray path, dev_t device)
{
    while (path != "/") {
        const QByteArray parent = parentOf(path);
        struct stat info = {};
        if (::stat(parent.constData(), &info) != 0 || info.st_dev != device)
            break;
        path = parent;
    }
    return path;
}

std::optional<TrashPlace> volumeTrash(const QByteArray& folder, dev_t device, Error* error)
{
    const QByteArray top = topDirectory(folder, device);
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    // An administrator's shared .Trash counts only as a real, sticky folder: a link or a
    // folder anybody may empty could send the entry where nobody expects it.
    const QByteArray shared = joined(top, ".Trash");
    struct stat info = {};
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX) != 0) {
        if (std::optional<TrashPlace> place = readyTrash(shared + '/' + uid, top, device, error))
            return place;
    }
    return readyTrash(joined(top, ".Trash-" + uid), top, device, error);
}

// The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash. Empty when there is
// no home to put it in.
QByteArray homeTrash()
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (dataHome.startsWith('/'))
        return joined(dataHome, "Trash");
    const QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/'))
        return {};
    return joined(home, ".local/share/Trash");
}

// "Path=" of an entry: the bytes of the name as the file system has them, escaped as in
// URLs, with "/" kept.
QByteArray infoText(const QByteArray& path)
{
    char date[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" + date + '\n';
}

// The `attempt`-th name for an entry named `name`: the name itself, then "stem.2.ext",
// "stem.3.ext"..., short enough that its .trashinfo fits a file name.
QByteArray candidate(const QByteArray& name, int attempt)
{
    QByteArray stem = name;
    QByteArray extension;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    const QByteArray number = attempt == 0 ? QByteArray() : '.' + QByteArray::number(attempt + 1);
    const qsizetype room = NAME_MAX - kInfoSuffixLength - number.size() - extension.size();
    if (stem.size() > room) {
        // Cut on a character's first byte, so that a UTF-8 name stays valid.
        qsizetype cut = std::max<qsizetype>(room, 1);
        while (cut > 1 && (uchar(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.truncate(cut);
    }
    return (stem + number + extension).left(NAME_MAX - kInfoSuffixLength);
}

// Creates info/NAME.trashinfo for a free NAME, exclusively, holding `text` (flushed with
// `flush`). Returns NAME; empty on failure.
QByteArray claimName(int info, int files, const QByteArray& name, const QByteArray& text,
                     bool flush, Error* error)
{
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        const QByteArray entry = candidate(name, attempt);
        const QByteArray infoName = entry + ".trashinfo";
        const int fd = ::openat(info, infoName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            setError(error, errno);
            return {};
        }
        struct stat present = {};
        // An entry in files/ without its .trashinfo (another program stopped half way) keeps
        // its name too.
        const bool taken = ::fstatat(files, entry.constData(), &present, AT_SYMLINK_NOFOLLOW) == 0;
        int code = 0;
        if (!taken && (::write(fd, text.constData(), size_t(text.size())) != ssize_t(text.size()) ||
                       (flush && ::fsync(fd) != 0)))
            code = errno == 0 ? EIO : errno;
        if (::close(fd) != 0 && code == 0)
            code = errno;
        if (!taken && code == 0)
            return entry;
        ::unlinkat(info, infoName.constData(), 0);
        if (!taken) {
            setError(error, code);
            return {};
        }
    }
    setError(error, EEXIST);
    return {};
}

// Renames without ever replacing what stands at the new name.
bool renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // Without it (some file systems), a link takes the name only if it is free.
    if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
        ::unlinkat(fromFolder, from, 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Without links either (FAT): the name is looked at, then taken by a rename. Another
    // program could take it in between; in the trash, the .trashinfo made first keeps every
    // other program that follows the shared rules off that name.
    struct stat info = {};
    if (::fstatat(toFolder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::renameat(fromFolder, from, toFolder, to) == 0;
}

// "Path=": absolute in the home trash, relative to the volume's top folder in its own.
QByteArray recordedPath(const QByteArray& original, const QByteArray& top)
{
    if (top.isEmpty())
        return original;
    const QByteArray prefix = top.endsWith('/') ? top : top + '/';
    return original.startsWith(prefix) ? original.mid(prefix.size()) : original;
}

// Everything written to the file system of `fd` reaches the disk.
bool flushFileSystem(int fd, Error* error)
{
#ifdef __linux__
    if (::syncfs(fd) == 0)
        return true;
    setError(error, errno);
    return false;
#else
    (void)fd;
    (void)error;
    ::sync();
    return true;
#endif
}

class FolderHandle
{
public:
    explicit FolderHandle(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~FolderHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<TrashPlace> trashFor(const Handle& folder, const QString& folderPath, Error* error)
{
    struct stat info = {};
    if (::fstat(folder.get(), &info) != 0) {
        setError(error, errno);
        return std::nullopt;
    }
    const QByteArray home = homeTrash();
    if (!home.isEmpty() && deviceAt(home) == info.st_dev) {
        Error made;
        if (makePath(parentOf(home), &made))
            return readyTrash(home, {}, info.st_dev, error);
        setError(error, made.code);
        return std::nullopt;
    }
    const QByteArray given = folderPath.isEmpty() ? QByteArray(".") : QFile::encodeName(folderPath);
    char* resolved = ::realpath(given.constData(), nullptr);
    if (!resolved) {
        setError(error, errno);
        return std::nullopt;
    }
    const QByteArray path(resolved);
    std::free(resolved);
    return volumeTrash(path, info.st_dev, error);
}

std::optional<TrashEntry> moveToTrash(const TrashPlace& trash, const Handle& folder,
                                      const QByteArray& entryName, const QString& originalPath,
                                      Error* error)
{
    std::vector<std::optional<TrashEntry>> moved =
        moveAllToTrash(trash, folder, {entryName}, {originalPath}, error);
    return moved.empty() ? std::nullopt : std::move(moved.front());
}

std::vector<std::optional<TrashEntry>> moveAllToTrash(const TrashPlace& trash, const Handle& folder,
                                                      const QList<QByteArray>& entryNames,
                                                      const QStringList& originalPaths,
                                                      Error* error)
{
    std::vector<std::optional<TrashEntry>> moved(size_t(entryNames.size()));
    const QByteArray root = QFile::encodeName(trash.root);
    const FolderHandle info(root + "/info");
    const FolderHandle files(root + "/files");
    if (info.get() < 0 || files.get() < 0 || originalPaths.size() != entryNames.size()) {
        setError(error, info.get() < 0 || files.get() < 0 ? errno : EINVAL);
        return moved;
    }
    // Each .trashinfo is on disk before its entry moves, so that a crash never leaves an
    // entry that no desktop lists: one flush per file for a few, one for the lot beyond.
    const bool flushEach = entryNames.size() <= kFlushedOneByOne;
    const QByteArray top = QFile::encodeName(trash.topDirectory);
    std::vector<QByteArray> claimed(moved.size());
    for (size_t i = 0; i < moved.size(); ++i) {
        const QByteArray original = canonical(QFile::encodeName(originalPaths[qsizetype(i)]));
        const QByteArray name = original.mid(original.lastIndexOf('/') + 1);
        claimed[i] = claimName(info.get(), files.get(), name, infoText(recordedPath(original, top)),
                               flushEach, error);
    }
    if (!flushEach && !flushFileSystem(info.get(), error)) {
        for (QByteArray& entry : claimed) {
            if (!entry.isEmpty())
                ::unlinkat(info.get(), (entry + ".trashinfo").constData(), 0);
            entry.clear();
        }
    }
    for (size_t i = 0; i < moved.size(); ++i) {
        if (claimed[i].isEmpty())
            continue;
        const QByteArray infoName = claimed[i] + ".trashinfo";
        if (!renameNoReplace(folder.get(), entryNames[qsizetype(i)].constData(), files.get(),
                             claimed[i].constData())) {
            setError(error, errno);
            ::unlinkat(info.get(), infoName.constData(), 0);
            continue;
        }
        moved[i] = TrashEntry{QFile::decodeName(root + "/files/" + claimed[i]),
                              QFile::decodeName(root + "/info/" + infoName)};
    }
    return moved;
}

bool restoreFromTrash(const TrashEntry& entry, const Handle& folder, const QByteArray& name,
                      Error* error, bool keepInfo)
{
    if (!renameNoReplace(AT_FDCWD, QFile::encodeName(entry.filePath).constData(), folder.get(),
                         name.constData())) {
        setError(error, errno);
        return false;
    }
    // The file is back: a .trashinfo that stays would only list an entry that is gone.
    if (!keepInfo)
        forgetTrashInfo(entry);
    return true;
}

std::optional<EntryState> entryState(const Handle& folder, const QByteArray& name)
{
    struct stat info = {};
    if (::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return EntryState{
        FileIdentity{quint64(info.st_dev), quint64(info.st_ino)}, qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, S_ISREG(info.st_mode)};
}

std::optional<QByteArray> setAside(const Handle& folder, const QByteArray& name, Error* error)
{
    // Of the form a commit keeps a replaced entry under: no clean-up of dead temporaries
    // removes it, as it may be the only copy of a file until the undo is over.
    const QByteArray prefix = ".ptcdrop~undo-" + QByteArray::number(qlonglong(::getpid())) + '-';
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        const QByteArray hidden = prefix + QByteArray::number(attempt);
        if (renameNoReplace(folder.get(), name.constData(), folder.get(), hidden.constData()))
            return hidden;
        if (errno != EEXIST) {
            setError(error, errno);
            return std::nullopt;
        }
    }
    setError(error, EEXIST);
    return std::nullopt;
}

bool putBack(const Handle& folder, const QByteArray& hidden, const QByteArray& name, Error* error)
{
    if (renameNoReplace(folder.get(), hidden.constData(), folder.get(), name.constData()))
        return true;
    setError(error, errno);
    return false;
}

bool removeEntry(const Handle& folder, const QByteArray& name, Error* error)
{
    if (::unlinkat(folder.get(), name.constData(), 0) == 0)
        return true;
    setError(error, errno);
    return false;
}

bool returnToTrash(const TrashEntry& entry, const Handle& folder, const QByteArray& name,
                   Error* error)
{
    if (renameNoReplace(folder.get(), name.constData(), AT_FDCWD,
                        QFile::encodeName(entry.filePath).constData()))
        return true;
    setError(error, errno);
    return false;
}

void forgetTrashInfo(const TrashEntry& entry)
{
    ::unlink(QFile::encodeName(entry.infoPath).constData());
}

} // namespace ptcdrop::fs
