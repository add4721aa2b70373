// SPDX-License-Identifier: MIT
// Finding the pieces an older, longer series of the same name has beyond a new one.
#include "engine/OlderPieces.h"

#include "engine/FilePreparation.h"
#include "format/PtcFormat.h"
#include "format/SeriesName.h"

#include <QFile>

namespace ptcdrop {
namespace {

// True when `name` in `folder` is a container of ours: a regular file of a container's
// size whose header has our signature and a tag we write.
bool isOurContainer(const fs::Handle& folder, const QByteArray& name)
{
    const std::optional<fs::Source> source = fs::openSource(folder, name);
    if (!source || source->size != ptc::kContainerSize)
        return false;
    QByteArray head(ptc::kHeaderSize, Qt::Uninitialized);
    if (fs::readAt(*source, head.data(), head.size(), 0) != head.size() || !ptc::hasSignature(head))
        return false;
    const QByteArray tag = head.mid(ptc::kTagOffset, ptc::kTagLength);
    return tag == ptc::kTagGRP || tag == ptc::kTagPRG;
}

} // namespace

QList<QByteArray> olderHigherPieces(const fs::Handle& folder,
                                    const std::deque<PreparedOutput>& outputs)
{
    QList<QByteArray> older;
    if (outputs.size() < 2)
        return older; // a series of one has a name of its own, without an index
    std::optional<SeriesName> series;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::optional<SeriesName> piece = seriesNameOf(outputs[i].fileName);
        if (!piece || piece->index != i || (series && piece->baseName != series->baseName))
            return older;
        series = piece;
    }
    for (quint64 index = outputs.size();; ++index) {
        const QByteArray name = QFile::encodeName(seriesPieceFileName(*series, index));
        if (!isOurContainer(folder, name))
            return older;
        older.append(name);
    }
}

} // namespace ptcdrop
