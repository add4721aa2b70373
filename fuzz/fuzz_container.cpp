// SPDX-License-Identifier: MIT
// Fuzz target: the container readers, classification and both extraction paths on arbitrary
// file bytes, as a dropped file would hand them over.
#include "FuzzCheck.h"

#include "format/Classification.h"
#include "format/Extraction.h"
#include "format/Naming.h"
#include "format/PtcFormat.h"

#include <QtEndian>

namespace {

// Byte `index` of the file as the readers see it: missing bytes read as zero.
uchar byteAt(const QByteArray& bytes, qsizetype index)
{
    return index < bytes.size() ? uchar(bytes[index]) : 0;
}

// A fixed-width text field up to its first zero byte, computed without the readers.
QByteArrayView expectedField(const QByteArray& bytes, qsizetype offset, qsizetype width)
{
    const QByteArrayView field = QByteArrayView(bytes).sliced(
        std::min(offset, bytes.size()), std::clamp<qsizetype>(bytes.size() - offset, 0, width));
    const qsizetype zero = field.indexOf('\0');
    return zero < 0 ? field : field.first(zero);
}

// The bytes of the file from `offset` on, at most `length` of them (a view, no copy).
QByteArrayView tail(const QByteArray& bytes, qsizetype offset, qsizetype length)
{
    const QByteArrayView rest = QByteArrayView(bytes).sliced(std::min(offset, bytes.size()));
    return rest.first(std::min(length, rest.size()));
}

void checkFileName(const QString& fileName, const QByteArray& nameField, const char* suffix)
{
    FUZZ_CHECK(fuzz::isSafeFileName(fileName));
    FUZZ_CHECK(fileName.endsWith(QLatin1StringView(suffix)));
    FUZZ_CHECK(fileName == ptcdrop::fileNameFromNameField(nameField) + QLatin1StringView(suffix));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ptcdrop;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype available = std::max<qsizetype>(0, bytes.size() - ptc::kHeaderSize);

    const ptc::ContainerFields fields = ptc::readContainerFields(bytes);
    FUZZ_CHECK(fields.signature == expectedField(bytes, ptc::kSignatureOffset, 4));
    FUZZ_CHECK(fields.tag == expectedField(bytes, ptc::kTagOffset, 3));
    FUZZ_CHECK(fields.name == expectedField(bytes, ptc::kNameOffset, 8));
    FUZZ_CHECK(fields.dataSize == (quint32(byteAt(bytes, 4)) | quint32(byteAt(bytes, 5)) << 8));
    // Classification reads only the header, so the header alone must give the same fields.
    const ptc::ContainerFields headFields = ptc::readContainerFields(bytes.left(ptc::kHeaderSize));
    FUZZ_CHECK(headFields.tag == fields.tag && headFields.signature == fields.signature);

    const bool container = fields.signature == ptc::kSignature;
    const QString tag = containerTag(QStringLiteral("/in/drop.ptc"), bytes).value_or(QString());
    FUZZ_CHECK(tag == (container ? QString::fromLatin1(fields.tag) : QString()));
    FUZZ_CHECK(containerTag(QStringLiteral("/in/DROP.PtC"), bytes).value_or(QString()) == tag);
    FUZZ_CHECK(containerTag(QStringLiteral("/in/drop.bin"), bytes).value_or(QString()).isEmpty());
    FUZZ_CHECK(containerTag(QStringLiteral("/in/drop.ptc"), bytes.left(ptc::kHeaderSize))
                   .value_or(QString()) == tag);

    const quint64 length = ptc::payloadLength(fields.dataSize);
    FUZZ_CHECK(length <= 0xFFFF);

    // The trimmer: a prefix of what follows the header, never longer than the file allows,
    // and only zero bytes of the payload left behind.
    const QByteArray trimmed = gzipData(bytes, length);
    FUZZ_CHECK(trimmed.size() <= available);
    FUZZ_CHECK(tail(bytes, ptc::kHeaderSize, available).startsWith(trimmed));
    const QByteArrayView payload = tail(bytes, ptc::kHeaderSize, qsizetype(length));
    if (trimmed.size() < payload.size())
        FUZZ_CHECK(payload.sliced(trimmed.size()).count('\0') == payload.size() - trimmed.size());

    // Any length beyond the file's end, however large, means "up to the file's end". One
    // such length per input, picked by its size: each costs a scan of the whole payload.
    const quint64 beyond[] = {quint64(available) + 1, quint64(1) << 63, ~quint64(0) - 47,
                              ~quint64(0)};
    FUZZ_CHECK(gzipData(bytes, beyond[size % 4]) == gzipData(bytes, quint64(available)));

    const Extracted raw = extractGRP(bytes, false);
    checkFileName(raw.fileName, fields.name, ptc::kDataSuffix);
    FUZZ_CHECK(raw.content.has_value());
    FUZZ_CHECK(*raw.content == payload);

    // Decoding the payload costs far more than all the rest when it inflates to megabytes,
    // so a quarter of the inputs take this path, picked by the first byte of the digest,
    // which no reader looks at and the fuzzer changes freely (the gunzipper has a target of
    // its own).
    if (byteAt(bytes, ptc::kDigestOffset) % 4 == 0) {
        const Extracted text = extractGRP(bytes, true);
        checkFileName(text.fileName, fields.name, ptc::kTextSuffix);
        // Deflate expands at most about 1032 times, so a result far larger than the file
        // would mean bytes that were never read.
        if (text.content)
            FUZZ_CHECK(quint64(text.content->size()) <= 1032 * quint64(bytes.size()) + 1032);
    }

    const Extracted program = extractPRG(bytes);
    checkFileName(program.fileName, fields.name, ptc::kTextSuffix);
    FUZZ_CHECK(program.content.has_value());
    FUZZ_CHECK(*program.content == tail(bytes, ptc::kProgramTextOffset, qsizetype(length)));
    FUZZ_CHECK(program.content->size() <= std::max<qsizetype>(0, bytes.size() - 60));
    return 0;
}
