// SPDX-License-Identifier: MIT
// File inspection: the classification and the field reads of the conversion, without writing.
#include "FileInspection.h"

#include "Classification.h"
#include "FileSystem.h"
#include "PathBytes.h"
#include "PtcFormat.h"
#include "SeriesJoin.h"

#include <algorithm>

namespace ptcdrop {
namespace {

QString unreadableReason(const QString& path)
{
    const std::optional<fs::PathInfo> info = fs::pathInfo(path);
    if (!info)
        return QStringLiteral("no such file");
    if (info->isDirectory)
        return QStringLiteral("it is a folder");
    if (!info->isRegularFile)
        return QStringLiteral("not a regular file");
    return QStringLiteral("read error");
}

} // namespace

Inspection inspectFile(const QString& path, const QString& shownPath)
{
    Inspection result;
    result.path = shownPath;

    // The conversion decides from the header alone; a plain file is not read further, so
    // inspecting a large plain file costs no more than its first bytes.
    const std::optional<QByteArray> head = fs::readRegularFile(path, ptc::kHeaderSize);
    if (!head) {
        result.problem = unreadableReason(path);
        return result;
    }
    const std::optional<QString> tag = containerTag(path, *head);
    if (!tag) {
        result.kind = Inspection::Kind::Plain;
        if (!hasContainerExtension(path))
            result.problem = QStringLiteral("the name does not end in .ptc");
        else
            result.problem =
                QStringLiteral("no \"%1\" signature").arg(QLatin1StringView(ptc::kSignature));
        const std::optional<fs::PathInfo> info = fs::pathInfo(path);
        result.fileLength = quint64(std::max<qint64>(info ? info->size : 0, head->size()));
        return result;
    }

    const std::optional<QByteArray> bytes = fs::readRegularFile(path);
    if (!bytes) {
        result.problem = unreadableReason(path);
        return result;
    }
    describeContainer(result, *bytes, quint64(bytes->size()), *tag);
    if (*tag == QLatin1StringView(ptc::kTagGRP))
        result.series = seriesOfPiece(path);
    return result;
}

Inspection inspectUnnamable(const QByteArray& nameBytes)
{
    Inspection result;
    result.path = textOfBytes(nameBytes);
    result.problem = QStringLiteral("the name is not valid UTF-8");
    return result;
}

} // namespace ptcdrop
