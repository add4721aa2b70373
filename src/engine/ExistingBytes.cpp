// SPDX-License-Identifier: MIT
// Comparing an output with the file already at its name, as it is prepared (a dry run too).
#include "engine/ExistingBytes.h"

#include <algorithm>

namespace ptcdrop {

ExistingBytes compareExisting(const fs::Handle& folder, const QByteArray& name,
                              QByteArrayView bytes)
{
    ExistingBytes result;
    const std::optional<fs::Source> existing = fs::openSource(folder, name);
    result.exists = existing.has_value();
    if (!existing || existing->size != bytes.size())
        return result;
    // A small first read: a container that differs does so in its header's digest, and
    // most files that differ do so early.
    constexpr qint64 kFirst = 4096;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 got = fs::readSome(
            *existing, buffer.data(), std::min(done == 0 ? kFirst : kChunk, bytes.size() - done));
        if (got <= 0 || QByteArrayView(buffer.constData(), got) != bytes.sliced(done, got))
            return result;
        done += got;
    }
    result.same = fs::FileStamp{existing->identity, existing->modified};
    return result;
}

} // namespace ptcdrop
