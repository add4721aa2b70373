// SPDX-License-Identifier: MIT
// The batch's own files and outputs, kept from being replaced.
#include "OutputGuard.h"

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

void OutputGuard::resolve()
{
    for (const WrittenNames& written : std::as_const(m_unresolved)) {
        for (const QByteArray& name : written.names) {
            if (const std::optional<fs::FileIdentity> identity =
                    fs::identityAt(*written.folder, name))
                m_protected.insert(*identity);
        }
    }
    m_unresolved.clear();
}

} // namespace ptcdrop
