// SPDX-License-Identifier: MIT
// Payload extraction from a container in memory. Every range stops at the end of the bytes
// that were read, so a short or lying container never makes us read or write beyond it.
#include "format/Extraction.h"

#include "codec/Gzip.h"
#include "format/Naming.h"
#include "format/PtcFormat.h"

#include <algorithm>
#include <cstring>

namespace ptcdrop {
namespace {

// The length of `bytes` without its trailing zero bytes. A payload area is mostly zero fill
// (49152 bytes of it after a short stream), so whole blocks are compared first.
qsizetype lengthWithoutZeroFill(QByteArrayView bytes)
{
    static constexpr char kZeros[256] = {};
    qsizetype length = bytes.size();
    while (length >= qsizetype(sizeof kZeros) &&
           std::memcmp(bytes.data() + length - sizeof kZeros, kZeros, sizeof kZeros) == 0)
        length -= qsizetype(sizeof kZeros);
    while (length > 0 && bytes[length - 1] == '\0')
        --length;
    return length;
}

} // namespace

QByteArray gzipData(const QByteArray& container, quint64 length)
{
    const qint64 size = container.size();
    if (size <= ptc::kHeaderSize)
        return QByteArray();
    // The payload's end, bounded by the file's end before adding, so that no length can
    // wrap the sum around.
    const quint64 available = quint64(size - ptc::kHeaderSize);
    const qsizetype kept = lengthWithoutZeroFill(
        QByteArrayView(container).sliced(ptc::kHeaderSize, qsizetype(std::min(length, available))));
    // The format's trimmer keeps two bytes past the last non-zero byte.
    const qint64 end = std::min<qint64>(ptc::kHeaderSize + kept + 2, size);
    return container.sliced(ptc::kHeaderSize, qsizetype(end - ptc::kHeaderSize));
}

Extracted extractGRP(const QByteArray& container, bool gzip)
{
    const ptc::ContainerFields fields = ptc::readContainerFields(container);
    const QString name = fileNameFromNameField(fields.name);
    const quint64 length = ptc::payloadLength(fields.dataSize);
    const QByteArray payload = ptc::payloadOf(container).toByteArray();
    if (!gzip)
        return {name + QLatin1StringView(ptc::kDataSuffix), payload, false, decodesAsGzip(payload)};

    std::optional<Gunzipped> decoded = gunzippedMembers(gzipData(container, length));
    // Keeping only two bytes of the zero run cuts off the end of a stream whose length
    // field ends in three zero bytes (every source of 1 to 255 bytes); the whole payload
    // area then still holds the complete stream.
    if (!decoded)
        decoded = gunzippedMembers(payload);
    const QString fileName = name + QLatin1StringView(ptc::kTextSuffix);
    if (!decoded)
        return {fileName, std::nullopt};
    return {fileName, std::move(decoded->bytes), decoded->trailingBytes};
}

Extracted extractPRG(const QByteArray& container)
{
    const ptc::ContainerFields fields = ptc::readContainerFields(container);
    return {fileNameFromNameField(fields.name) + QLatin1StringView(ptc::kTextSuffix),
            ptc::payloadOf(container, ptc::kProgramTextOffset).toByteArray()};
}

} // namespace ptcdrop
