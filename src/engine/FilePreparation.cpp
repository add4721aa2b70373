// SPDX-License-Identifier: MIT
// One file's way from its source to its temporaries: a streaming read, deflate, cut, build.
#include "engine/FilePreparation.h"

#include "format/Classification.h"
#include "format/ContainerBuilder.h"
#include "codec/Deflater.h"
#include "format/Extraction.h"
#include "format/Naming.h"
#include "format/Packing.h"
#include "format/PathRules.h"
#include "format/PtcFormat.h"
#include "engine/ExistingBytes.h"

#include <QFile>

#include <atomic>
#include <memory>
#include <new>

namespace ptcdrop {
namespace {

// Plain files are read in slices of this size: large enough that system calls cost little,
// small enough that memory stays bounded whatever the file's size.
constexpr qint64 kChunk = qint64(1) << 20;

// Reads a source up to the size it had when opened, and tells whether it stayed so.
class SourceReader
{
public:
    explicit SourceReader(const fs::Source& source) : m_source(source) {}

    qint64 done() const { return m_done; }
    bool atEnd() const { return m_done == m_source.size; }
    bool failed() const { return m_failed; }

    // Up to `length` more bytes, fewer only at the size's end; sets failed() when the file
    // ended early, grew, or could not be read. The bytes go into `reuse`'s memory when it
    // is large enough: a buffer allocated afresh for each slice costs more than the read.
    QByteArray read(qint64 length, QByteArray reuse = QByteArray())
    {
        const qint64 want = std::min(length, m_source.size - m_done);
        // A file read whole by one call is asked for one byte more: when none comes, the
        // file did not grow, and no second look at its size is needed.
        const bool probe = m_done == 0 && want == m_source.size;
        QByteArray bytes = std::move(reuse);
        try {
            bytes.resize(qsizetype(want + (probe ? 1 : 0)));
        } catch (const std::bad_alloc&) {
            m_failed = true;
            return {};
        }
        qint64 got = 0;
        int calls = 0;
        do {
            const qint64 step = fs::readSome(m_source, bytes.data() + got, bytes.size() - got);
            ++calls;
            if (step < 0 || (step == 0 && got < want)) {
                m_failed = true; // an I/O error, or the file is shorter than it was
                return {};
            }
            if (step == 0)
                break;
            got += step;
        } while (got < want);
        if (got > want) {
            m_failed = true; // more than the size at opening: it grew
            return {};
        }
        m_checked = probe && calls == 1;
        bytes.truncate(qsizetype(got));
        m_done += got;
        return bytes;
    }

    // True when every byte up to the size at opening was read and the file did not change.
    bool intact() const
    {
        if (m_failed || !atEnd())
            return false;
        return m_checked || fs::unchanged(m_source);
    }

private:
    const fs::Source& m_source;
    qint64 m_done = 0;
    bool m_failed = false;
    bool m_checked = false;
};

bool isCancelled(const PreparationContext& context)
{
    return ptcdrop::isCancelled(context.cancel);
}

PreparedFile failed(PreparedFile file, PieceWork& work, Alert alert)
{
    work.waitForAll();
    file.outputs.clear();
    file.action = FileOutcome::Action::None;
    file.alert = std::move(alert);
    return file;
}

PreparedFile cancelled(PreparedFile file, PieceWork& work)
{
    work.waitForAll();
    file.outputs.clear();
    file.cancelled = true;
    return file;
}

// Writes one output's bytes into a new temporary (in a dry run, only measures them).
void writeOutput(PreparedOutput& output, const fs::Handle& folder, QByteArrayView bytes,
                 bool keepOpen, bool dryRun)
{
    // Compared here, on the preparing thread, not at the commit, which is one thread for
    // the whole batch.
    const ExistingBytes existing =
        compareExisting(folder, QFile::encodeName(output.fileName), bytes);
    output.sameAsExisting = existing.same;
    output.compared = true;
    if (dryRun) {
        output.size = bytes.size();
        return;
    }
    // One that replaces a file has a name from the start: renamed over that file at the
    // commit, with no link made first.
    const bool replaces = existing.exists && !existing.same;
    std::optional<fs::Temporary> temporary = fs::createTemporary(folder, replaces, &output.error);
    // One that will replace a file is flushed before its rename: its writing to the disk
    // starts now, so that the flush of its group finds it done or under way.
    const bool written = temporary && fs::writeAll(*temporary, bytes, &output.error);
    if (written && replaces)
        fs::startWriteback(*temporary);
    if (written && fs::finishWriting(*temporary, keepOpen, &output.error)) {
        output.temporary = std::move(temporary);
        output.size = bytes.size();
    }
}

// One piece's container, built and written by whichever thread runs it. Its payload is
// either cut already or, with `at` set, read by the work itself from that offset of the
// source, so that reading is shared as building is.
struct PieceBuild
{
    PreparedOutput* output; // its place among the file's outputs (a deque: it never moves)
    std::shared_ptr<const fs::Handle> folder;
    Piece piece;
    std::optional<qint64> at;
    qsizetype length = 0;
    const fs::Source* source = nullptr;
    // Set when the source turns out shorter than it was. Like the source, it outlives every
    // piece's work: each way out of the packing waits for all of it.
    std::atomic<bool>* readFailed = nullptr;
    bool keepOpen = false; // held open unnamed, within the file's share
    bool dryRun = false;

    void operator()()
    {
        if (at) {
            piece.payload = payloadBuffer(length);
            piece.payload.resize(length);
            if (fs::readAt(*source, piece.payload.data(), length, *at) != length) {
                readFailed->store(true, std::memory_order_relaxed);
                return;
            }
        }
        const QByteArray container =
            convertDataToPTCInPlace(std::move(piece.payload), piece.pieceName.toUtf8());
        writeOutput(*output, *folder, container, keepOpen, dryRun);
    }
};

// The rest of an unpacked source from `offset`, a piece boundary: every piece is cut
// unread and reads its own bytes. The file is whole when every piece got all its bytes and
// the size and modification time are still those of the opening.
enum class PositionalEnd
{
    Whole,
    Cancelled,
    ReadFailed
};

template <typename Build>
PositionalEnd packByPosition(qint64 offset, const fs::Source& source, PieceCutter& cutter,
                             const Build& build, bool& lastPiece,
                             const std::atomic<bool>& readFailed, const PreparationContext& context,
                             PieceWork& work)
{
    for (;;) {
        const auto length = qsizetype(std::min<qint64>(ptc::kPayloadSize, source.size - offset));
        lastPiece = length < ptc::kPayloadSize;
        build(cutter.cutUnread(length), offset, length);
        offset += length;
        if (context.progress)
            context.progress(offset, source.size, qint64(cutter.piecesCut()));
        if (lastPiece)
            break;
        if (isCancelled(context)) {
            work.waitForAll();
            return PositionalEnd::Cancelled;
        }
        if (readFailed.load(std::memory_order_relaxed))
            break;
    }
    work.waitForAll();
    return readFailed.load(std::memory_order_relaxed) || !fs::unchanged(source)
               ? PositionalEnd::ReadFailed
               : PositionalEnd::Whole;
}

// One plain file packed: its bytes read (and deflated) slice by slice and cut into pieces,
// whose containers are built by the piece work. Every way out waits for all of that work:
// the pieces hold the source, the file's outputs and readFailed.
class Packing
{
public:
    Packing(PreparedFile file, const QString& path, SourceReader& reader, const fs::Source& source,
            const PreparationContext& context, PieceWork& work)
        : m_file(std::move(file)), m_path(path), m_reader(reader), m_source(source),
          m_context(context), m_work(work), m_gzip(context.gzipSwitch()), m_cutter(path),
          m_compressionFailed(
              Alert::of(keys::kSave, name(path, true) + QLatin1StringView(ptc::kContainerSuffix)))
    {
    }

    // Packs the file, of which `chunk` is read already.
    PreparedFile run(QByteArray chunk);

private:
    // Hands `piece` to the piece work; with `at` set, the work reads its payload there.
    void build(Piece&& piece, std::optional<qint64> at, qsizetype length);
    // Cuts `chunk` (deflated first, with gzip on) into pieces; false when deflate failed.
    // Deflated, the chunk is left as it is, for its memory to take the next slice.
    bool append(QByteArray& chunk);
    // The deflate stream ended and the last pieces cut.
    PreparedFile finish();
    PreparedFile byPosition();
    void progress() const
    {
        if (m_context.progress)
            m_context.progress(m_reader.done(), m_source.size, qint64(m_cutter.piecesCut()));
    }
    PreparedFile readFailed()
    {
        return failed(std::move(m_file), m_work,
                      Alert::of(keys::kRead, paths::lastComponent(m_path)));
    }

    PreparedFile m_file;
    const QString& m_path;
    SourceReader& m_reader;
    const fs::Source& m_source;
    const PreparationContext& m_context;
    PieceWork& m_work;
    const bool m_gzip;
    std::optional<Deflater> m_deflater;
    QByteArray m_packed;
    PieceCutter m_cutter;
    const PieceCutter::Emit m_toPool = [this](Piece&& piece) { build(std::move(piece), {}, 0); };
    // Packing an uncompressed or an empty stream instead would look like success.
    const Alert m_compressionFailed;
    bool m_lastPiece = false;
    // Set by a piece that reads its own bytes and finds the file shorter than it was.
    std::atomic<bool> m_readFailed{false};
};

void Packing::build(Piece&& piece, std::optional<qint64> at, qsizetype length)
{
    if (m_context.beforeOutput)
        m_context.beforeOutput(qint64(m_file.outputs.size()));
    PreparedOutput* output = &m_file.outputs.emplace_back(PreparedOutput{piece.fileName, {}});
    const bool keepOpen = qint64(piece.index) < m_context.openOutputs;
    PieceBuild task{output,        m_file.folder, std::move(piece), at, length, &m_source,
                    &m_readFailed, keepOpen,      m_context.dryRun};
    // The last piece is built here: this thread would only wait for it otherwise.
    if (m_lastPiece)
        task();
    else
        m_work.submit(std::move(task));
}

bool Packing::append(QByteArray& chunk)
{
    if (!m_gzip) {
        m_cutter.append(std::move(chunk), m_toPool);
        return true;
    }
    // An empty source packs as an empty stream, never as an empty gzip member.
    if (!m_deflater)
        m_deflater.emplace();
    m_packed.resize(0);
    if (!m_deflater->append(chunk, m_packed))
        return false;
    m_cutter.append(m_packed, m_toPool);
    return true;
}

PreparedFile Packing::run(QByteArray chunk)
{
    for (;;) {
        if (!chunk.isEmpty() && !append(chunk))
            return failed(std::move(m_file), m_work, m_compressionFailed);
        progress();
        if (m_reader.atEnd())
            break;
        if (isCancelled(m_context))
            return cancelled(std::move(m_file), m_work);
        // Unpacked, the source is cut as it is, so each piece's place in it is known: once
        // the pieces are whole, each one reads its own bytes where its container is built,
        // on whichever thread builds it, and reading is shared as building is.
        if (!m_gzip && m_cutter.room() == ptc::kPayloadSize)
            return byPosition();
        // Unpacked, read up to the next whole piece: each slice becomes a payload as it
        // stands, with no copy through a larger buffer.
        chunk = m_gzip ? m_reader.read(kChunk, std::move(chunk))
                       : m_reader.read(m_cutter.room(), payloadBuffer(m_cutter.room()));
        if (m_reader.failed())
            return readFailed();
    }
    if (!m_reader.intact())
        return readFailed();
    return finish();
}

PreparedFile Packing::byPosition()
{
    const auto build = [this](Piece&& piece, std::optional<qint64> at, qsizetype length) {
        this->build(std::move(piece), at, length);
    };
    switch (packByPosition(m_reader.done(), m_source, m_cutter, build, m_lastPiece, m_readFailed,
                           m_context, m_work)) {
    case PositionalEnd::Whole:
        break;
    case PositionalEnd::Cancelled:
        return cancelled(std::move(m_file), m_work);
    case PositionalEnd::ReadFailed:
        return readFailed();
    }
    return std::move(m_file);
}

PreparedFile Packing::finish()
{
    if (m_deflater) {
        m_packed.resize(0);
        if (!m_deflater->finish(m_packed))
            return failed(std::move(m_file), m_work, m_compressionFailed);
        m_cutter.append(m_packed, m_toPool);
    }
    m_lastPiece = true;
    m_cutter.finish(m_toPool);
    m_work.waitForAll();
    progress();
    return std::move(m_file);
}

// The tag the file is handled by; none for a plain file. A container whose tag is empty
// (zero bytes, or a file cut short before them) is damaged, not plain: packing it would
// replace an intact container of its name.
std::optional<QString> tagOf(const QString& path, Handling handling, bool maybeContainer,
                             const QByteArray& head)
{
    if (handling == Handling::ExtractGRP)
        return QLatin1StringView(ptc::kTagGRP);
    if (handling == Handling::ExtractPRG)
        return QLatin1StringView(ptc::kTagPRG);
    if (handling == Handling::Classify && maybeContainer)
        return containerTag(path, head);
    return std::nullopt;
}

// The payload of a container whose `head` was read, written out as its tag says.
PreparedFile extract(PreparedFile file, const QString& path, const QString& tag,
                     const QByteArray& head, const SourceReader& reader, const fs::Source& source,
                     const PreparationContext& context, PieceWork& work)
{
    const QString fileName = paths::lastComponent(path);
    const bool program = tag == QLatin1StringView(ptc::kTagPRG);
    if (!program && tag != QLatin1StringView(ptc::kTagGRP))
        return failed(std::move(file), work, Alert::of(keys::kResource, tag));
    // Bytes past the reach may change freely; those read must be the file's own.
    if (reader.atEnd() ? !reader.intact() : !fs::unchanged(source))
        return failed(std::move(file), work, Alert::of(keys::kRead, fileName));
    if (context.progress)
        context.progress(reader.done(), source.size, 0);
    const Extracted extracted = program ? extractPRG(head) : extractGRP(head, context.gzipSwitch());
    if (!extracted.content)
        return failed(std::move(file), work, Alert::of(keys::kUnzip, fileName));
    file.action = program ? FileOutcome::Action::ProgramText : FileOutcome::Action::Unpacked;
    if (context.beforeOutput)
        context.beforeOutput(0);
    writeOutput(file.outputs.emplace_back(PreparedOutput{extracted.fileName, {}}), *file.folder,
                *extracted.content, true, context.dryRun);
    // What decoded is complete and checked, so it is kept; that the payload held more than
    // it is said, since those bytes may be data the user expected to get.
    if (extracted.trailingBytes)
        file.afterCommit = Alert::of(keys::kTrailing, fileName);
    if (extracted.holdsGzip)
        file.hints.append(Alert::of(keys::kGzipData, extracted.fileName));
    return file;
}

} // namespace

PreparedFile prepareFile(const QString& path, Handling handling, const PreparationContext& context,
                         PieceWork& work)
{
    PreparedFile file;
    const QString fileName = paths::lastComponent(path);
    if (isCancelled(context)) {
        file.cancelled = true;
        return file;
    }
    const QString sourceFolderPath = paths::removeLastComponent(path);
    const std::shared_ptr<const fs::Handle> sourceFolder = context.folder(sourceFolderPath);
    if (!sourceFolder)
        return failed(std::move(file), work, Alert::of(keys::kRead, fileName));
    const std::optional<fs::Source> source =
        fs::openSource(*sourceFolder, QFile::encodeName(fileName));
    file.folderPath = context.outputFolder.isEmpty() ? sourceFolderPath : context.outputFolder;
    file.folder = context.outputFolder.isEmpty() ? sourceFolder : context.folder(file.folderPath);
    if (!file.folder) // the output folder is gone
        return failed(std::move(file), work,
                      Alert::of(keys::kSave, paths::lastComponent(file.folderPath)));
    if (!source)
        return failed(std::move(file), work, Alert::of(keys::kRead, fileName));

    SourceReader reader(*source);
    // A container is needed only as far as extraction can reach; a plain file goes on.
    const bool maybeContainer =
        handling == Handling::Classify ? hasContainerExtension(path) : handling != Handling::Pack;
    QByteArray head = reader.read(maybeContainer ? ptc::kContainerReach : kChunk);
    if (reader.failed())
        return failed(std::move(file), work, Alert::of(keys::kRead, fileName));

    const std::optional<QString> tag = tagOf(path, handling, maybeContainer, head);
    if (!tag) {
        file.action = FileOutcome::Action::Packed;
        return Packing(std::move(file), path, reader, *source, context, work).run(std::move(head));
    }
    return extract(std::move(file), path, *tag, head, reader, *source, context, work);
}

} // namespace ptcdrop
