// SPDX-License-Identifier: MIT
// Name bytes to text and back. A name is taken only when it survives the way back that every
// file call makes (to the local 8-bit encoding, as the platform layer encodes names), so that
// no spelling can lead to another file.
#include "format/PathBytes.h"

#include <QStringDecoder>

namespace ptcdrop {
namespace {

// A file: URL of another machine: a host that is neither empty nor this one's own name.
bool isRemoteHost(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    return !host.isEmpty() &&
           host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) != 0;
}

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when there is none.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype at, char32_t& codePoint)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3f);
    }
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

} // namespace

std::optional<QString> pathFromBytes(QByteArrayView bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    // A leading byte order mark is part of the name; the default decoder would drop it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString path = decoder(bytes);
    if (decoder.hasError() || path.toLocal8Bit() != bytes)
        return std::nullopt;
    return path;
}

std::optional<QByteArray> localFileBytes(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    if (isRemoteHost(url))
        return url.toEncoded();
    // The encoded form keeps every byte as an escape; decoding it gives the bytes back.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

bool isRemoteFileName(QByteArrayView name)
{
    if (!name.startsWith("file://"))
        return false;
    const QUrl url = QUrl::fromEncoded(name.toByteArray(), QUrl::StrictMode);
    return url.isValid() && url.isLocalFile() && isRemoteHost(url);
}

bool isTerminalControl(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || (unit >= 0x2028 && unit <= 0x202e) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

QString readableText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    const auto escape = [&shown](const char* prefix, char16_t unit, int digits) {
        shown += QLatin1StringView(prefix);
        shown += QStringLiteral("%1").arg(uint(unit), digits, 16, QLatin1Char('0'));
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        const bool pair = QChar::isHighSurrogate(unit) && at + 1 < text.size() &&
                          QChar::isLowSurrogate(text[at + 1].unicode());
        if (pair) {
            shown += text.sliced(at, 2);
            ++at;
        } else if (unit == u'\\') {
            shown += QLatin1StringView("\\\\");
        } else if (unit < 0x20 || unit == 0x7f) {
            escape("\\x", unit, 2);
        } else if (unit >= 0xdc80 && unit <= 0xdcff) {
            escape("\\x", unit - 0xdc00, 2); // an undecodable byte
        } else if (isTerminalControl(unit) || QChar::isSurrogate(unit)) {
            escape("\\u", unit, 4);
        } else {
            shown += QChar(unit);
        }
    }
    return shown;
}

QString textOfBytes(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const qsizetype length = sequenceLength(bytes, at, codePoint);
        if (length == 0) {
            text += QChar(char16_t(0xdc00 + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        // Not QString::fromUcs4(), which drops a byte order mark at its start.
        if (QChar::requiresSurrogates(codePoint)) {
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        } else {
            text += QChar(char16_t(codePoint));
        }
        at += length;
    }
    return text;
}

QString readableBytes(QByteArrayView bytes)
{
    return readableText(textOfBytes(bytes));
}

} // namespace ptcdrop
