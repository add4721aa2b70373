// SPDX-License-Identifier: MIT
// Reading a container's fields; short files read their missing bytes as zero.
#include "format/PtcFormat.h"

#include "codec/Pack.h"

namespace ptcdrop::ptc {
namespace {

// A fixed-width text field up to its first zero byte.
QByteArray textField(const QByteArray& bytes, qsizetype offset, qsizetype length)
{
    QByteArray field(length + 1, Qt::Uninitialized);
    pack_a(bytes, quint64(offset), field.data(), quint64(length));
    field.truncate(qsizetype(qstrlen(field.constData())));
    return field;
}

} // namespace

ContainerFields readContainerFields(const QByteArray& bytes)
{
    ContainerFields fields;
    fields.signature = textField(bytes, kSignatureOffset, kSignatureLength);
    fields.tag = textField(bytes, kTagOffset, kTagLength);
    fields.name = textField(bytes, kNameOffset, kNameLength);
    fields.dataSize = pack_v2(bytes, kDataSizeOffset);
    fields.fixedByte = quint8(bytes.size() > kFixedByteOffset ? bytes[kFixedByteOffset] : 0);
    return fields;
}

bool hasSignature(const QByteArray& bytes)
{
    return textField(bytes, kSignatureOffset, kSignatureLength) == kSignature;
}

quint64 payloadLength(quint32 dataSize)
{
    return dataSize > kDataSizeOverhead ? dataSize - kDataSizeOverhead : 0;
}

ByteRange payloadRange(quint64 offset, quint32 dataSize, quint64 fileLength)
{
    if (offset >= fileLength)
        return ByteRange{offset, 0};
    // Bounded by the file's end before adding, so that no length can wrap the sum around.
    return ByteRange{offset, std::min(payloadLength(dataSize), fileLength - offset)};
}

QByteArrayView payloadOf(const QByteArray& bytes, quint64 offset)
{
    const ByteRange range =
        payloadRange(offset, readContainerFields(bytes).dataSize, quint64(bytes.size()));
    if (range.length == 0)
        return {};
    return QByteArrayView(bytes).sliced(qsizetype(range.offset), qsizetype(range.length));
}

} // namespace ptcdrop::ptc
