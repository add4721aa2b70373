// SPDX-License-Identifier: MIT
// What inspecting a file says of it: plain or container, its header fields, payload and
// digest, as text for a terminal and as JSON for scripts. Pure: the reading is the engine's.
#pragma once

#include "format/SeriesName.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace ptcdrop {

// What one file holds, classified exactly as the conversion classifies it.
struct Inspection
{
    enum class Kind
    {
        Unreadable,
        Plain,
        Container
    };

    QString path; // as the user gave it (bytes that are not text as in textOfBytes())
    Kind kind = Kind::Unreadable;
    QString problem; // why the file could not be read, or why it is plain
    quint64 fileLength = 0;

    // Container fields, as the extraction reads them (text fields up to their first zero).
    QByteArray signature;
    QByteArray tag;
    QByteArray name;
    quint32 dataSize = 0;
    quint8 fixedByte = 0;
    // Where the extraction takes the payload from and how many bytes it takes, bounded by
    // the file's end; no value for a tag the conversion does not extract.
    std::optional<quint64> payloadOffset;
    quint64 payloadLength = 0;
    QByteArray storedDigest;   // bytes 20-35, fewer when the file ends earlier
    QByteArray computedDigest; // the digest the format requires for these bytes
    bool digestMatches = false;
    // For a "GRP" container: the series a join would take it into, and its index there.
    std::optional<SeriesName> series;

    // True when the file deserves a non-zero exit status: unreadable, or a container whose
    // digest does not match its bytes.
    bool isFault() const;
};

// A container's fields, payload range and digest, from its first bytes (`head`: the whole
// file, or at least its first ptc::kContainerReach bytes, all that any reader takes of it),
// the file's length and `computedDigest`, what containerDigest() gives for the whole file;
// `tag` is its resource tag as the classification gave it.
void describeContainer(Inspection& inspection, const QByteArray& head, quint64 fileLength,
                       const QString& tag, const QByteArray& computedDigest);

// Bytes outside printable ASCII, and the backslash and double quote, as \xNN / \\ / \"
// (readableText() of the bytes, each byte above ASCII standing for itself).
QString escapedBytes(const QByteArray& bytes);

// Several lines: the path and its kind, then one indented line per field.
QString inspectionText(const Inspection& inspection);

// The same facts for scripts.
QJsonObject inspectionJson(const Inspection& inspection);

// `object` as one line of compact JSON, safe on a terminal: DEL, the C1 controls and the
// bidirectional controls that the JSON writer leaves raw inside strings are written as
// \uNNNN escapes, which a JSON reader turns back into the same characters.
QByteArray jsonLine(const QJsonObject& object);

} // namespace ptcdrop
