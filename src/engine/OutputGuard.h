// SPDX-License-Identifier: MIT
// The files no output of a batch may replace: its own files and what it has written.
#pragma once

#include "FileSystem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

namespace ptcdrop {

// An output never replaces a file of the batch nor an output the batch wrote before, by
// whatever name it is reached (a link, another spelling). Files are told apart by identity;
// an output's identity is looked up only once some later output finds its name taken (most
// batches write only new names), so that writing costs no extra system call.
class OutputGuard
{
public:
    void protect(const fs::FileIdentity& identity) { m_protected.insert(identity); }
    void reserve(qsizetype count) { m_protected.reserve(count); }
    // `name` in `folder` was written by the batch.
    void noteWritten(const std::shared_ptr<const fs::Handle>& folder, const QByteArray& name);
    // True when the file `target` names is one no output may replace.
    bool isProtected(const fs::Target& target);

private:
    void resolve();
    static constexpr qsizetype kUnresolvedFolders = 32;
    QSet<fs::FileIdentity> m_protected;
    struct WrittenNames
    {
        std::shared_ptr<const fs::Handle> folder;
        QList<QByteArray> names;
    };
    QHash<const fs::Handle*, WrittenNames> m_unresolved;
};

} // namespace ptcdrop
