// SPDX-License-Identifier: MIT
// A dry run's comparison of an output with the file already at its name.
#include "engine/PlannedSameBytes.h"

#include <algorithm>

namespace ptcdrop {

bool holdsBytes(const fs::Handle& folder, const QByteArray& name, QByteArrayView bytes)
{
    const std::optional<fs::Source> existing = fs::openSource(folder, name);
    if (!existing || existing->size != bytes.size())
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 got =
            fs::readSome(*existing, buffer.data(), std::min(kChunk, bytes.size() - done));
        if (got <= 0 || QByteArrayView(buffer.constData(), got) != bytes.sliced(done, got))
            return false;
        done += got;
    }
    return true;
}

} // namespace ptcdrop
