// SPDX-License-Identifier: MIT
// Fuzz target: the gunzipper on arbitrary bytes, whole and in chunks, and round trips
// through both compressors (whole buffer and streaming).
#include "FuzzCheck.h"

#include "codec/Deflater.h"
#include "codec/GunzipStream.h"
#include "codec/Gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ptcdrop;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // Each further decoding of a large result costs as much as all the rest of a run, so
    // each input makes one of the checks that decode again, picked by its length (which the
    // fuzzer changes freely, whatever the bytes): the whole-buffer readers once more (0),
    // the stream in chunks with zero fill after the members (1) or without (2), none (3).
    const size_t pick = size % 4;

    const std::optional<Gunzipped> whole = gunzippedMembers(bytes);
    if (bytes.isEmpty())
        FUZZ_CHECK(!whole);
    if (whole) {
        FUZZ_CHECK(quint64(whole->bytes.size()) <= 1032 * quint64(bytes.size()) + 1032);
        if (pick == 0) {
            FUZZ_CHECK(gunzippedData(bytes) == whole->bytes);
            // Zero fill after the members changes nothing.
            const std::optional<Gunzipped> filled = gunzippedMembers(bytes + QByteArray(16, '\0'));
            FUZZ_CHECK(filled && filled->bytes == whole->bytes &&
                       filled->trailingBytes == whole->trailingBytes);
        }
    }

    // The stream decodes the same whatever the chunks, and whatever zero fill follows the
    // members; the first byte picks the chunks' size. Its output is compared as it comes,
    // without a copy.
    if (pick == 1 || pick == 2) {
        const qsizetype chunk = 1 + data[0] % 61;
        const QByteArrayView expected = whole ? QByteArrayView(whole->bytes) : QByteArrayView();
        qsizetype matched = 0;
        bool same = true;
        GunzipStream stream([&](QByteArrayView decoded) {
            same = same && decoded.size() <= expected.size() - matched &&
                   decoded == expected.sliced(matched, decoded.size());
            matched += decoded.size();
            return true;
        });
        // Only after a stream that decodes: zeros after a member cut short in its trailer
        // may complete it (an empty member's check value and length are zeros).
        static const char kFill[16] = {};
        const QByteArrayView fill =
            pick == 1 && whole ? QByteArrayView(kFill, 16) : QByteArrayView();
        bool ok = true;
        for (const QByteArrayView part : {QByteArrayView(bytes), fill}) {
            for (qsizetype at = 0; ok && at < part.size(); at += chunk)
                ok = stream.feed(part.sliced(at, std::min(chunk, part.size() - at)));
        }
        ok = ok && stream.finish();
        FUZZ_CHECK(ok == whole.has_value());
        if (ok)
            FUZZ_CHECK(same && matched == expected.size() &&
                       stream.trailingBytes() == whole->trailingBytes);
    }

    // Packing with the switch on compresses a whole file; unpacking must give it back, also
    // with the zero fill of a container behind it and as one of several members. Compressing
    // costs far more than reading, so only short inputs make the round trip, and only those
    // whose first byte is even (the fuzzer flips it freely, so every input shape still gets
    // there): framing, the zero fill and truncation show at any length.
    if (size > 0 && size <= 1024 && data[0] % 2 == 0) {
        const std::optional<QByteArray> packed = gzippedData(bytes);
        FUZZ_CHECK(packed.has_value());
        // Packing streams the source through the deflater in slices: the same member.
        Deflater deflater;
        QByteArray streamed;
        const qsizetype slice = 1 + data[0] % 257;
        for (qsizetype at = 0; at < bytes.size(); at += slice)
            FUZZ_CHECK(deflater.append(
                QByteArrayView(bytes).sliced(at, std::min(slice, bytes.size() - at)), streamed));
        FUZZ_CHECK(deflater.finish(streamed) && streamed == *packed);
        // With zero fill behind it (zero fill changes nothing, as checked above, so this
        // also covers the member alone).
        FUZZ_CHECK(gunzippedData(*packed + QByteArray(64, '\0')) == bytes);
        FUZZ_CHECK(gunzippedData(*packed + *packed) == bytes + bytes);
        // A stream or a second member cut short is never a result.
        FUZZ_CHECK(!gunzippedData(packed->first(packed->size() - 1)));
        FUZZ_CHECK(!gunzippedData(*packed + packed->first(packed->size() - 1)));
    }
    return 0;
}
