// SPDX-License-Identifier: MIT
// Reading on POSIX: handles, folders, sources and whole small files.
#include "platform/FileReading.h"

#include "platform/CleanupList_posix.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace ptcdrop::fs {

using detail::identityFrom;
using detail::modifiedFrom;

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
