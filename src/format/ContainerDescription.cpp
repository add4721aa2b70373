// SPDX-License-Identifier: MIT
// What inspecting a file says of it, from the bytes the engine read.
#include "format/ContainerDescription.h"

#include "format/PathBytes.h"
#include "format/PtcFormat.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>

namespace ptcdrop {
namespace {

// The quotes delimit the text without ambiguity, since escapedBytes() escapes any quote inside it.
QString quoted(const QByteArray& bytes)
{
    return QLatin1Char('"') + escapedBytes(bytes) + QLatin1Char('"');
}

// Each byte gives two lowercase hex digits, e.g. bytes 0x0A 0xFF give "0aff"; an empty array gives
// an empty string.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// A plain file is never a fault, and a container is one only through its digest: one with an
// unknown tag but a matching digest passes.
bool Inspection::isFault() const
{
    return kind == Kind::Unreadable || (kind == Kind::Container && !digestMatches);
}

// Fills the container half of `inspection`: header fields from `head`, the payload range from the
// tag and file length, and the digest verdict from the stored bytes against `computedDigest`;
// path, problem and series are not touched here.
void describeContainer(Inspection& inspection, const QByteArray& head, quint64 fileLength,
                       const QString& tag, const QByteArray& computedDigest)
{
    inspection.kind = Inspection::Kind::Container;
    inspection.fileLength = fileLength;

    const ptc::ContainerFields fields = ptc::readContainerFields(head);
    inspection.signature = fields.signature;
    inspection.tag = fields.tag;
    inspection.name = fields.name;
    inspection.dataSize = fields.dataSize;
    inspection.fixedByte = fields.fixedByte;

    // The choice rests on the `tag` argument, not on fields.tag; any other tag leaves
    // payloadOffset as it was, which is no value on a fresh Inspection.
    if (tag == QLatin1StringView(ptc::kTagGRP))
        inspection.payloadOffset = quint64(ptc::kHeaderSize);
    else if (tag == QLatin1StringView(ptc::kTagPRG))
        inspection.payloadOffset = quint64(ptc::kProgramTextOffset);
    // The length is bounded by fileLength, so a data size beyond the file reports only the bytes
    // there; without an offset payloadLength stays 0.
    if (inspection.payloadOffset)
        inspection.payloadLength =
            ptc::payloadRange(*inspection.payloadOffset, fields.dataSize, fileLength).length;

    // mid() stops at the end of `head`, so a head ending before byte 36 gives fewer than 16 digest
    // bytes, which cannot equal the 16-byte MD5.
    inspection.storedDigest = head.mid(ptc::kDigestOffset, ptc::kDigestLength);
    inspection.computedDigest = computedDigest;
    inspection.digestMatches = inspection.storedDigest == inspection.computedDigest;
}

QString escapedBytes(const QByteArray& bytes)
{
    // Byte for byte, as the container holds them: every byte above ASCII stands for itself
    // (an undecodable byte to readableText), so that a name field shows its exact bytes.
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += uchar(byte) < 0x80 ? QChar(char16_t(byte)) : QChar(char16_t(0xdc00 + uchar(byte)));
    // readableText() never writes a double quote of its own.
    return readableText(text).replace(QLatin1Char('"'), QLatin1StringView("\\\""));
}

QString inspectionText(const Inspection& inspection)
{
    // One arg() call per text: a path holding "%5" must not be taken for a placeholder.
    const QString path = readableText(inspection.path);
    // Unreadable and plain files return with their own short lines; only a container falls through
    // to the field listing.
    switch (inspection.kind) {
    case Inspection::Kind::Unreadable:
        return QStringLiteral("%1: cannot be read (%2)\n").arg(path, inspection.problem);
    case Inspection::Kind::Plain:
        return QStringLiteral("%1: plain file (%2)\n"
                              "  file length:  %3 bytes\n")
            .arg(path, inspection.problem, QString::number(inspection.fileLength));
    case Inspection::Kind::Container:
        break;
    }

    // Chained arg() does no harm here: the first call inserts only digits, which cannot form a
    // placeholder.
    const QString payload = inspection.payloadOffset
                                ? QStringLiteral("%1 bytes from offset %2")
                                      .arg(inspection.payloadLength)
                                      .arg(*inspection.payloadOffset)
                                : QStringLiteral("not extracted (unknown resource tag)");
    const QString digest =
        inspection.digestMatches
            ? QStringLiteral("matches")
            : QStringLiteral("does not match (stored %1, computed %2)")
                  .arg(hex(inspection.storedDigest), hex(inspection.computedDigest));
    // The series text stays empty, and adds nothing, when no series is known. An index shows the
    // piece, and no index means a series of one. The base name goes through UTF-8, so a non-ASCII
    // letter shows as its escaped bytes.
    QString series;
    if (inspection.series)
        series = inspection.series->index ? QStringLiteral("  series:       %1, piece %2\n")
                                                .arg(quoted(inspection.series->baseName.toUtf8()))
                                                .arg(*inspection.series->index)
                                          : QStringLiteral("  series:       %1, a series of one\n")
                                                .arg(quoted(inspection.series->baseName.toUtf8()));
    // The series line is appended after arg(), so its text is never scanned for placeholders.
    return QStringLiteral("%1: container\n"
                          "  signature:    %2\n"
                          "  resource tag: %3\n"
                          "  name field:   %4\n"
                          "  data size:    %5\n"
                          "  fixed byte:   %6\n"
                          "  payload:      %7\n"
                          "  file length:  %8 bytes\n"
                          "  digest:       %9\n")
               .arg(path, quoted(inspection.signature), quoted(inspection.tag),
                    quoted(inspection.name), QString::number(inspection.dataSize),
                    QString::number(inspection.fixedByte), payload,
                    QString::number(inspection.fileLength), digest) +
           series;
}

// The classification matches the text form: an unreadable or plain object carries only kind,
// problem and, for a plain file, fileLength. Lengths go as JSON doubles.
QJsonObject inspectionJson(const Inspection& inspection)
{
    QJsonObject object;
    // A name that is not text (its bytes kept as lone surrogates) goes as it is shown.
    object.insert(QStringLiteral("path"),
                  inspection.path.isValidUtf16() ? inspection.path : readableText(inspection.path));
    switch (inspection.kind) {
    case Inspection::Kind::Unreadable:
        object.insert(QStringLiteral("kind"), QStringLiteral("unreadable"));
        object.insert(QStringLiteral("problem"), inspection.problem);
        return object;
    case Inspection::Kind::Plain:
        object.insert(QStringLiteral("kind"), QStringLiteral("plain"));
        object.insert(QStringLiteral("problem"), inspection.problem);
        object.insert(QStringLiteral("fileLength"), double(inspection.fileLength));
        return object;
    case Inspection::Kind::Container:
        break;
    }
    object.insert(QStringLiteral("kind"), QStringLiteral("container"));
    object.insert(QStringLiteral("fileLength"), double(inspection.fileLength));
    object.insert(QStringLiteral("signature"), escapedBytes(inspection.signature));
    object.insert(QStringLiteral("tag"), escapedBytes(inspection.tag));
    object.insert(QStringLiteral("name"), escapedBytes(inspection.name));
    // The name also goes as hex, so a script can recover its exact bytes.
    object.insert(QStringLiteral("nameHex"), hex(inspection.name));
    object.insert(QStringLiteral("dataSize"), double(inspection.dataSize));
    object.insert(QStringLiteral("fixedByte"), int(inspection.fixedByte));
    // The value is null rather than absent, so scripts find the key on every container;
    // payloadLength is then 0.
    object.insert(QStringLiteral("payloadOffset"),
                  inspection.payloadOffset ? QJsonValue(double(*inspection.payloadOffset))
                                           : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("payloadLength"), double(inspection.payloadLength));
    object.insert(QStringLiteral("storedDigest"), hex(inspection.storedDigest));
    object.insert(QStringLiteral("computedDigest"), hex(inspection.computedDigest));
    object.insert(QStringLiteral("digestMatches"), inspection.digestMatches);
    // The series keys appear only when a series is known; seriesIndex is null for a series of one.
    if (inspection.series) {
        object.insert(QStringLiteral("series"), inspection.series->baseName);
        object.insert(QStringLiteral("seriesIndex"),
                      inspection.series->index ? QJsonValue(double(*inspection.series->index))
                                               : QJsonValue(QJsonValue::Null));
    }
    return object;
}

QByteArray jsonLine(const QJsonObject& object)
{
    // Outside its strings JSON is ASCII, so these characters stand inside strings only.
    const QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QString safe;
    safe.reserve(json.size());
    for (const QChar c : json) {
        const char16_t unit = c.unicode();
        if (isTerminalControl(unit))
            safe += QStringLiteral("\\u%1").arg(uint(unit), 4, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    // The compact writer emits no newline of its own, so the added one ends exactly one object per
    // line.
    return safe.toUtf8() + '\n';
}

} // namespace ptcdrop
