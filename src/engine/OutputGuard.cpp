// SPDX-License-Identifier: MIT
// The batch's own files and outputs, kept from being replaced.
#include "engine/OutputGuard.h"

#include "format/PathRules.h"

#include <QFile>

namespace ptcdrop {

void OutputGuard::noteWritten(const std::shared_ptr<const fs::Handle>& folder,
                              const QByteArray& name)
{
    // Each folder listed keeps its descriptor open; beyond a few, they are looked up now.
    if (!m_unresolved.contains(folder.get()) && m_unresolved.size() >= kUnresolvedFolders)
        resolve();
    WrittenNames& written = m_unresolved[folder.get()];
    written.folder = folder;
    written.names.append(name);
}

bool OutputGuard::isProtected(const fs::Target& target)
{
    if (!target.identity)
        return false;
    resolve();
    return m_protected.contains(*target.identity);
}

bool OutputGuard::isProtectedSpelling(const fs::Handle& folder, const QByteArray& name)
{
    for (; m_namesFolded < m_names.size(); ++m_namesFolded) {
        const QString fileName = paths::lastComponent(m_names[m_namesFolded].path);
        m_byFoldedName[fileName.toCaseFolded()].append(m_namesFolded);
    }
    const QString spelling = QFile::decodeName(name);
    const auto found = m_byFoldedName.constFind(spelling.toCaseFolded());
    if (found == m_byFoldedName.cend())
        return false;
    for (const qsizetype index : *found) {
        const QByteArray own = QFile::encodeName(paths::lastComponent(m_names[index].path));
        // Only a file of the batch that is in this folder, under its own spelling, and
        // whose name takes the same entry as `name`: a folder that keeps both spellings
        // apart lists them both.
        if (own == name || fs::identityAt(folder, own) != m_names[index].identity)
            continue;
        bool listsOwn = false;
        bool listsName = false;
        fs::forEachEntry(folder, [&](const QByteArray& entry) {
            listsOwn = listsOwn || entry == own;
            listsName = listsName || entry == name;
        });
        if (!(listsOwn && listsName))
            return true;
    }
    return false;
}

OutputGuard::Reason OutputGuard::reasonFor(const fs::Target& target)
{
    resolve();
    return target.identity && m_written.contains(*target.identity) ? Reason::WrittenByBatch
                                                                   : Reason::FileOfBatch;
}

void OutputGuard::resolve()
{
    for (const WrittenNames& written : std::as_const(m_unresolved)) {
        for (const QByteArray& name : written.names) {
            if (const std::optional<fs::FileIdentity> identity =
                    fs::identityAt(*written.folder, name)) {
                m_protected.insert(*identity);
                m_written.insert(*identity);
            }
        }
    }
    m_unresolved.clear();
}

} // namespace ptcdrop
