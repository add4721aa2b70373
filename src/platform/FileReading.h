// SPDX-License-Identifier: MIT
// Reading: handles, folders, sources and whole small files.
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// Names are native bytes (QFile::encodeName) relative to an open folder: a folder is resolved
// once, and a link swapped or a folder renamed afterwards cannot send one file's outputs
// elsewhere.
namespace ptcdrop::fs {

// Why a call of this layer failed, as the system said it at the failing call: the caller
// decides what to tell the user, and adds the system's words after it.
struct Error
{
    int code = 0; // the system's error number; 0 when it gave none
    // The system's own words for it ("No space left on device"); empty when it gave none.
    QString text() const;
};

// Owns one native handle; -1 when empty.
class Handle
{
public:
    Handle() = default;
    explicit Handle(int fd) : m_fd(fd) {}
    ~Handle();
    Handle(Handle&& other) noexcept : m_fd(other.release()) {}
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const { return m_fd; }
    int release();
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Device and inode (links followed): tells whether two names are one file whatever their
// spelling or the disk's case rules.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
inline size_t qHash(const FileIdentity& identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.device, identity.inode);
}

// What a stat of a path gives the batch: whether it is a folder, and its identity.
struct PathInfo
{
    bool isDirectory = false;
    FileIdentity identity;
    qint64 size = 0;
    bool isRegularFile = false;
};
std::optional<PathInfo> pathInfo(const QString& path);

// The content of a regular file, whole or its first `limit` bytes, for classification and
// inspection. No result when the path is missing, is not a regular file (a folder, FIFO,
// socket or device: opened without blocking and refused), or cannot be read that far.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit = -1);

// An open folder, the one every output of a source goes to.
std::optional<Handle> openFolder(const QString& path);

// Hands each name in a folder ("." and ".." left out) to `visit`, in no particular order,
// without holding the listing; false when the folder could not be listed to its end.
bool forEachEntry(const Handle& folder, const std::function<void(const QByteArray&)>& visit);

// A regular file opened for reading (without blocking on a FIFO), with what fstat said at
// opening. No result for a missing entry, a folder, a FIFO, a device or a socket.
struct Source
{
    Handle handle;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    FileIdentity identity;
};
std::optional<Source> openSource(const Handle& folder, const QByteArray& name);

// Reads up to `length` bytes at the current offset; -1 on an I/O error, 0 at the end.
qint64 readSome(const Source& source, char* into, qint64 length);

// Reads `length` bytes at `offset`, leaving the current offset alone, so that several
// threads may read one source; fewer only at its end, -1 on an I/O error.
qint64 readAt(const Source& source, char* into, qint64 length, qint64 offset);

// False when the source's size or modification time is no longer what it was at opening.
bool unchanged(const Source& source);

} // namespace ptcdrop::fs
