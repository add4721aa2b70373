// SPDX-License-Identifier: MIT
// File inspection: the classification and the field reads of the conversion, without writing.
// Why a file is plain or unreadable is told in the string table's words.
#include "engine/FileDescription.h"

#include "format/Classification.h"
#include "format/ContainerBuilder.h"
#include "platform/FileSystem.h"
#include "format/PathBytes.h"
#include "format/PathRules.h"
#include "format/PtcFormat.h"
#include "engine/SeriesJoin.h"

#include <QFile>

#include <algorithm>

namespace ptcdrop {
namespace {

QString unreadableReason(const QString& path)
{
    const std::optional<fs::PathInfo> info = fs::pathInfo(path);
    if (!info)
        return qtTrId("inspect.problem.noSuchFile");
    if (info->isDirectory)
        return qtTrId("inspect.problem.folder");
    if (!info->isRegularFile)
        return qtTrId("inspect.problem.notRegular");
    return qtTrId("inspect.problem.readError");
}

// What inspection needs of a container: its first bytes, as far as any reader reaches, and
// the length and digest of all of it.
struct ContainerRead
{
    QByteArray head;
    quint64 length = 0;
    QByteArray digest;
};

// Reads the container at `path` to its end in slices, so that a file of any size is
// inspected in the memory of one slice and the head. No result when it cannot be opened
// as a regular file or a read fails.
std::optional<ContainerRead> readContainer(const QString& path)
{
    constexpr qint64 kSlice = 1 << 20;
    const std::optional<fs::Handle> folder = fs::openFolder(paths::removeLastComponent(path));
    if (!folder)
        return std::nullopt;
    const std::optional<fs::Source> source =
        fs::openSource(*folder, QFile::encodeName(paths::lastComponent(path)));
    if (!source)
        return std::nullopt;
    ContainerRead read;
    ContainerDigester digester;
    QByteArray slice(qsizetype(std::min<qint64>(kSlice, std::max<qint64>(source->size, 1)) + 1),
                     Qt::Uninitialized);
    for (;;) {
        const qint64 got = fs::readSome(*source, slice.data(), slice.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        const QByteArrayView bytes(slice.constData(), qsizetype(got));
        const qsizetype wanted = std::max<qsizetype>(0, ptc::kContainerReach - read.head.size());
        read.head.append(bytes.first(std::min<qsizetype>(wanted, bytes.size())));
        digester.append(bytes);
        read.length += quint64(got);
    }
    read.digest = digester.result();
    return read;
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
            result.problem = qtTrId("inspect.problem.notPtcName");
        else
            result.problem =
                qtTrId("inspect.problem.noSignature").arg(QLatin1StringView(ptc::kSignature));
        const std::optional<fs::PathInfo> info = fs::pathInfo(path);
        result.fileLength = quint64(std::max<qint64>(info ? info->size : 0, head->size()));
        return result;
    }

    const std::optional<ContainerRead> read = readContainer(path);
    if (!read) {
        result.problem = unreadableReason(path);
        return result;
    }
    describeContainer(result, read->head, read->length, *tag, read->digest);
    if (*tag == QLatin1StringView(ptc::kTagGRP))
        result.series = seriesOfPiece(path);
    return result;
}

Inspection inspectUnnamable(const QByteArray& nameBytes)
{
    Inspection result;
    result.path = textOfBytes(nameBytes);
    result.problem = qtTrId("inspect.problem.nameNotText");
    return result;
}

} // namespace ptcdrop
