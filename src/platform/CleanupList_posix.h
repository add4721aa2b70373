// SPDX-License-Identifier: MIT
// Inside the POSIX file layer: the list of hidden names an interrupt removes, and what the
// sources of this layer share (fields of a stat, the set of interrupts).
#pragma once

#include "platform/FileReading.h"

#include <QByteArray>

#include <csignal>
#include <sys/stat.h>

namespace ptcdrop::fs::detail {

// A slot naming `name` in `folder` in the interrupt clean-up list; -1 when the list is full
// (the entry is then only removed by its owner).
qint32 registerName(int folder, const QByteArray& name);
void releaseName(qint32 index);

// Brackets the making of one hidden name (registration and the call that creates it). Not
// valid when an interrupt is being handled: the caller then makes no name.
class NameCreation
{
public:
    NameCreation();
    ~NameCreation();
    NameCreation(const NameCreation&) = delete;
    NameCreation& operator=(const NameCreation&) = delete;
    bool isValid() const { return m_valid; }

private:
    bool m_valid = false;
};

// A new hidden name of this run in `folder`: ".ptcdrop-" TOKEN `kind` COUNTER, where TOKEN is
// the one of this run's file there (made, and locked, when the folder gets its first such
// name). Each name holds the run file until releaseRunEntry(); without a run file (none
// could be made) a random name that no later run will ever sweep.
QByteArray runEntryName(int folder, char kind);
// The entry `name` is gone, or has become a name of the user's: the last of a folder's
// entries to go removes the run file and lets its lock go.
void releaseRunEntry(int folder, const QByteArray& name);

// INT, TERM and HUP.
sigset_t interruptSet();

inline FileIdentity identityFrom(const struct stat& info)
{
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

inline qint64 modifiedFrom(const struct stat& info)
{
#ifdef __APPLE__
    return qint64(info.st_mtimespec.tv_sec) * 1000000000 + info.st_mtimespec.tv_nsec;
#else
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
}

} // namespace ptcdrop::fs::detail
