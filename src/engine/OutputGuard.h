// SPDX-License-Identifier: MIT
// The files no output of a batch may replace: its own files and what it has written.
#pragma once

#include "platform/FileSystem.h"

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
//
// Identity is not enough where a file system folds letter case and gives each spelling of
// a name an identity of its own (FAT through FUSE): there, an output whose name differs
// from a file of the batch only in case is that file, and is refused all the same.
class OutputGuard
{
public:
    void protect(const fs::FileIdentity& identity) { m_protected.insert(identity); }
    // A file of the batch, at `path`, by its name as well.
    void protectName(const QString& path, const fs::FileIdentity& identity)
    {
        m_names.append(NamedFile{path, identity});
    }
    void reserve(qsizetype count) { m_protected.reserve(count); }
    // `name` in `folder` was written by the batch.
    void noteWritten(const std::shared_ptr<const fs::Handle>& folder, const QByteArray& name);
    // True when the file `target` names is one no output may replace.
    bool isProtected(const fs::Target& target);
    // True when `name`, which stands in `folder`, is a file of the batch under another
    // spelling of its name, on a file system that folds case.
    bool isProtectedSpelling(const fs::Handle& folder, const QByteArray& name);
    // Why a name was refused, for the user: the file at it is one of the batch's own, or
    // an output an earlier file of the batch wrote.
    enum class Reason
    {
        FileOfBatch,
        WrittenByBatch,
    };
    // Asked of a name isProtected() or isProtectedSpelling() refused.
    Reason reasonFor(const fs::Target& target);

private:
    void resolve();
    struct NamedFile
    {
        QString path;
        fs::FileIdentity identity;
    };
    // Every file of the batch by name; by folded name once a commit first needs them.
    QList<NamedFile> m_names;
    QHash<QString, QList<qsizetype>> m_byFoldedName;
    qsizetype m_namesFolded = 0;
    static constexpr qsizetype kUnresolvedFolders = 32;
    QSet<fs::FileIdentity> m_protected;
    QSet<fs::FileIdentity> m_written; // the outputs among m_protected
    struct WrittenNames
    {
        std::shared_ptr<const fs::Handle> folder;
        QList<QByteArray> names;
    };
    QHash<const fs::Handle*, WrittenNames> m_unresolved;
};

} // namespace ptcdrop
