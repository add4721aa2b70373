// SPDX-License-Identifier: MIT
// Fuzz target: packing as the preparation streams it (the packed stream in slices of any
// size, pieces cut as they complete, whole pieces cut unread and read by position) against
// the rule for the whole packed buffer at once. The cutter sees bytes only, so gzipped
// streams need no case of their own; fuzz_gunzip checks that the streaming deflater makes
// the bytes of gzippedData.
//
// Input: a mode byte (bit 0: by position; bits 1-2: k; bits 3 to 5 all set: build a
// container), a little-endian 16-bit length adjustment (within 4096 either way), a slicing
// seed, then the content. The stream is the content repeated to k * 49152 + adjustment
// bytes (k up to 2), so that a few bytes of input reach every piece boundary.
#include "FuzzCheck.h"

#include "format/ContainerBuilder.h"
#include "format/Naming.h"
#include "format/Packing.h"
#include "format/PtcFormat.h"

#include <QList>

namespace {

using ptcdrop::Piece;

// The slice lengths: a small generator, so that one seed byte gives a whole sequence that
// mixes single bytes, short runs and runs longer than a piece.
class Slicer
{
public:
    explicit Slicer(quint32 seed) : m_state(seed * 2654435761u + 1) {}
    qsizetype next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        switch (m_state % 4) {
        case 0:
            return 1 + qsizetype(m_state >> 8) % 16;
        case 1:
            return 1 + qsizetype(m_state >> 8) % 4096;
        case 2:
            return ptcdrop::ptc::kPayloadSize;
        default:
            return 1 + qsizetype(m_state >> 8) % (2 * ptcdrop::ptc::kPayloadSize);
        }
    }
    bool coin() { return (next() & 1) != 0; }

private:
    quint32 m_state;
};

// `content` repeated to `length` bytes.
QByteArray repeatedTo(const QByteArray& content, qsizetype length)
{
    if (content.isEmpty() || length <= 0)
        return QByteArray();
    QByteArray stream = content.repeated(length / content.size() + 1);
    stream.truncate(length);
    return stream;
}

// Feeds `packed` to `cutter` in slices, moving a whole piece that starts a piece in as an
// array of its own when the coin says so, as the preparation does with what it reads (any
// other array is taken as a view, so only those are worth a copy).
void appendInSlices(ptcdrop::PieceCutter& cutter, QByteArrayView packed, Slicer& slicer,
                    const ptcdrop::PieceCutter::Emit& sink)
{
    while (!packed.isEmpty()) {
        const qsizetype length = std::min(slicer.next(), packed.size());
        if (length == ptcdrop::ptc::kPayloadSize && cutter.room() == length && slicer.coin())
            cutter.append(packed.first(length).toByteArray(), sink);
        else
            cutter.append(packed.first(length), sink);
        packed = packed.sliced(length);
    }
}

void checkPieces(const QList<Piece>& streamed, const QList<Piece>& whole, const QString& path,
                 qsizetype packedLength)
{
    const qsizetype count = packedLength / ptcdrop::ptc::kPayloadSize + 1;
    FUZZ_CHECK(whole.size() == count);
    FUZZ_CHECK(streamed.size() == count);
    const QString baseName = ptcdrop::name(path, count == 1);
    for (qsizetype i = 0; i < count; ++i) {
        const Piece& expected = whole[i];
        const Piece& piece = streamed[i];
        FUZZ_CHECK(piece.index == quint64(i) && expected.index == quint64(i));
        FUZZ_CHECK(expected.pieceName == ptcdrop::pieceName(baseName, quint64(i), count > 1));
        FUZZ_CHECK(piece.pieceName == expected.pieceName);
        FUZZ_CHECK(piece.fileName ==
                   expected.pieceName + QLatin1StringView(ptcdrop::ptc::kContainerSuffix));
        FUZZ_CHECK(piece.fileName == expected.fileName);
        FUZZ_CHECK(piece.payload == expected.payload);
        FUZZ_CHECK(expected.payload.size() == (i + 1 < count
                                                   ? ptcdrop::ptc::kPayloadSize
                                                   : packedLength % ptcdrop::ptc::kPayloadSize));
    }
}

// The container the preparation builds in a streamed piece's own memory (the cutter's
// buffers keep room for the header in front) holds that piece as convertDataToPTC would
// hold it: the header fields, the payload (`payload`, the same bytes cut from the whole
// stream, in a buffer of their own), then zero fill. The digest, the costly part of a
// container, is computed once, by the builder itself, over those same bytes. The piece's
// buffer is held nowhere else, so the builder works in it as the preparation's does,
// without a copy.
void checkContainer(Piece&& piece, const QByteArray& payload)
{
    using namespace ptcdrop;
    const QByteArray name = piece.pieceName.toUtf8();
    FUZZ_CHECK(piece.payload == payload);
    const QByteArray container = convertDataToPTCInPlace(std::move(piece.payload), name);
    FUZZ_CHECK(container.size() == ptc::kContainerSize);
    const ptc::ContainerFields fields = ptc::readContainerFields(container);
    FUZZ_CHECK(fields.signature == ptc::kSignature && fields.tag == ptc::kTagGRP);
    FUZZ_CHECK(fields.dataSize == ptc::kDataSize);
    // The name field holds the name's first 8 bytes, up to a zero byte among them.
    QByteArray field = name.left(8);
    field.truncate(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0'));
    FUZZ_CHECK(fields.name == field);
    const QByteArrayView stored = QByteArrayView(container).sliced(ptc::kHeaderSize);
    FUZZ_CHECK(stored.first(payload.size()) == payload);
    const QByteArrayView fill = stored.sliced(payload.size());
    FUZZ_CHECK(fill.size() == ptc::kPayloadSize - payload.size() &&
               fill.count('\0') == fill.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ptcdrop;
    if (size < 4)
        return 0;
    const uint8_t mode = data[0];
    // At most 4 KiB either side of a boundary: what lies further from one adds copying,
    // not cases.
    const qsizetype adjustment =
        std::clamp<qsizetype>(qint16(quint16(data[1]) | quint16(data[2]) << 8), -4096, 4096);
    Slicer slicer(data[3] | quint32(size) << 8);
    const QByteArray content = fuzz::bytesOf(data + 4, size - 4);
    const bool byPosition = (mode & 1) != 0;
    const qsizetype wholePieces = ((mode >> 1) & 3) % 3;
    // Building a container digests 49 KiB, more than all the rest of a run costs; where its
    // bytes land depends on the piece's length and buffer, not on its content, so one
    // input in eight is enough.
    const bool buildContainer = (mode & 0x38) == 0x38;
    // A name taken from the content: any text, "/" and dots included.
    const QString path = QStringLiteral("/in/") +
                         QString::fromUtf8(content.first(std::min<qsizetype>(content.size(), 12)));

    QList<Piece> streamed;
    const PieceCutter::Emit keep = [&streamed](Piece&& piece) {
        streamed.append(std::move(piece));
    };
    PieceCutter cutter(path);
    const QByteArray packed = repeatedTo(content, wholePieces * ptc::kPayloadSize + adjustment);
    QByteArrayView rest(packed);
    // A first read of any length, then, between pieces, the rest may be cut unread and
    // read by position, as the preparation does for an unpacked source.
    const qsizetype first = std::min(slicer.next(), rest.size());
    appendInSlices(cutter, rest.first(first), slicer, keep);
    rest = rest.sliced(first);
    if (byPosition) {
        while (!rest.isEmpty() && cutter.room() != ptc::kPayloadSize) {
            const qsizetype length = std::min(cutter.room(), rest.size());
            appendInSlices(cutter, rest.first(length), slicer, keep);
            rest = rest.sliced(length);
        }
    }
    if (byPosition && cutter.room() == ptc::kPayloadSize) {
        for (;;) {
            const qsizetype length = std::min(ptc::kPayloadSize, rest.size());
            Piece piece = cutter.cutUnread(length);
            FUZZ_CHECK(piece.payload.isEmpty());
            piece.payload = payloadBuffer(length);
            piece.payload.append(rest.first(length));
            streamed.append(std::move(piece));
            rest = rest.sliced(length);
            if (length < ptc::kPayloadSize)
                break;
        }
    } else {
        appendInSlices(cutter, rest, slicer, keep);
        cutter.finish(keep);
    }

    FUZZ_CHECK(cutter.piecesCut() == quint64(streamed.size()));
    const QList<Piece> whole = cutPieces(path, packed);
    checkPieces(streamed, whole, path, packed.size());
    if (buildContainer)
        checkContainer(std::move(streamed.last()), whole.last().payload);
    return 0;
}
