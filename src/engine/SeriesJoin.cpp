// SPDX-License-Identifier: MIT
// The join: finds a piece's series in its folder and streams the payloads (gunzipped or
// not) into one temporary, which the batch commits only when every piece was sound.
#include "engine/SeriesJoin.h"

#include "codec/GunzipStream.h"
#include "format/Classification.h"
#include "format/PathRules.h"
#include "format/PtcFormat.h"
#include "format/SeriesName.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace ptcdrop {
namespace {

// True when the two names in `folder` are one file (links followed).
bool sameFile(const fs::Handle& folder, const QByteArray& one, const QByteArray& other)
{
    const std::optional<fs::FileIdentity> first = fs::identityAt(folder, one);
    return first && first == fs::identityAt(folder, other);
}

bool allZero(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// Reads the part of a piece the payload can reach; no result when the file is shorter than
// it was at opening or cannot be read.
std::optional<QByteArray> readPiece(const fs::Source& source)
{
    const qint64 want = std::min(source.size, ptc::kContainerReach);
    QByteArray bytes(qsizetype(want), Qt::Uninitialized);
    qint64 got = 0;
    while (got < want) {
        const qint64 step = fs::readSome(source, bytes.data() + got, want - got);
        if (step <= 0)
            return std::nullopt;
        got += step;
    }
    return bytes;
}

// One series as found in its folder. Pieces are named BASE_index.ext with the given
// piece's ending; only the names spelt otherwise are kept, so that a series of any length
// costs no memory for its names.
struct SeriesLayout
{
    SeriesName name;
    QHash<quint64, QString> otherSpelling;
    quint64 highest = 0; // the highest index known to exist (the given piece's at least)
    bool single = false; // a series of one: the given piece alone
    QString singleName;
    // A piece that two files of the folder are, under names that differ in the letter case
    // of their ending: which one belongs to the series cannot be told.
    std::optional<QString> ambiguous;

    QString pieceName(quint64 index) const
    {
        if (single)
            return singleName;
        return otherSpelling.value(index, seriesPieceFileName(name, index));
    }
};

// The listing of the folder, for the indices that exist beside the given piece; the number
// of other pieces seen goes to `others`.
SeriesLayout listSeries(const fs::Handle& folder, const QString& fileName, const SeriesName& given,
                        qint64& others)
{
    SeriesLayout layout{given, {}, *given.index, false, {}, {}};
    if (fileName != seriesPieceFileName(given, *given.index))
        layout.otherSpelling.insert(*given.index, fileName);
    // Without a listing the pieces are still found by name; only a gap after the last
    // piece that opens would go unnoticed.
    fs::forEachEntry(folder, [&](const QByteArray& entry) {
        const QString name = QFile::decodeName(entry);
        const std::optional<SeriesName> piece = seriesNameOf(name);
        if (!piece || !piece->index || piece->baseName != given.baseName)
            return;
        if (*piece->index == *given.index) {
            // The given piece under another spelling, and another file.
            if (name != fileName && !sameFile(folder, entry, QFile::encodeName(fileName)))
                layout.ambiguous = fileName;
            return;
        }
        ++others;
        layout.highest = std::max(layout.highest, *piece->index);
        if (piece->extension == given.extension)
            return;
        // Another spelling of the ending: the piece by that name, unless another file is
        // the same piece (under the given piece's ending, or a third spelling).
        const QString usual = seriesPieceFileName(given, *piece->index);
        const QString other = layout.otherSpelling.value(*piece->index, usual);
        if (fs::identityAt(folder, QFile::encodeName(other))) {
            if (!sameFile(folder, entry, QFile::encodeName(other)))
                layout.ambiguous = other;
            return;
        }
        layout.otherSpelling.insert(*piece->index, name);
    });
    return layout;
}

// The pieces in index order. A name without an index is a series of one; so is a piece
// with an index that is alone in its folder without a piece 0 ("x_1.txt" packs into the
// single container X_1.ptc).
SeriesLayout findSeries(const fs::Handle& folder, const QString& fileName, const SeriesName& given)
{
    SeriesLayout single{given, {}, 0, true, fileName, {}};
    if (!given.index)
        return single;
    qint64 others = 0;
    SeriesLayout series = listSeries(folder, fileName, given, others);
    const bool alone = others == 0 && *given.index != 0 &&
                       !fs::identityAt(folder, QFile::encodeName(seriesPieceFileName(given, 0)));
    if (!alone)
        return series;
    single.name.baseName = paths::stem(fileName);
    single.name.index.reset();
    return single;
}

// The key a series is joined under once per batch: NOTES.ptc alone and the series
// NOTES_0.ptc, ... are two (whose outputs collide).
QString seriesKey(const fs::Handle& folder, const SeriesLayout& series, const QString& path)
{
    const std::optional<fs::FileIdentity> identity = fs::identityAt(folder, ".");
    if (!identity)
        return path;
    return QStringLiteral("%1:%2/%3/")
               .arg(identity->device)
               .arg(identity->inode)
               .arg(series.name.index ? u'n' : u'1') +
           series.name.baseName;
}

// The joined file as it is written: into a temporary, or in a dry run only counted.
struct JoinedOutput
{
    std::optional<fs::Temporary> temporary;
    fs::Error error;
    bool failed = false;
    qint64 written = 0;

    bool write(QByteArrayView bytes)
    {
        failed = failed || (temporary && !fs::writeAll(*temporary, bytes, &error));
        written += bytes.size();
        return !failed;
    }
};

// One series read piece by piece into its output; each step gives the alert of the fault
// it met, if any.
class Join
{
public:
    Join(const fs::Handle& folder, const SeriesLayout& series, const PreparationContext& context,
         bool gzip, const QString& outputName, JoinedOutput& output)
        : m_folder(folder), m_series(series), m_context(context), m_gzip(gzip),
          m_outputName(outputName), m_output(output), m_expected(qint64(series.highest) + 1)
    {
    }

    // Every piece into the output, then its end checked and the output finished.
    std::optional<Alert> run();
    bool cancelled() const { return m_cancelled; }
    // The files read as pieces, under whatever name.
    const QSet<fs::FileIdentity>& files() const { return m_files; }

private:
    std::optional<Alert> joinPiece(bool& ended);
    std::optional<Alert> take(QByteArrayView payload, const QString& pieceName);
    std::optional<Alert> finish();
    Alert saveAlert() const { return Alert::of(keys::kSave, m_outputName, m_output.error.text()); }

    const fs::Handle& m_folder;
    const SeriesLayout& m_series;
    const PreparationContext& m_context;
    const bool m_gzip;
    const QString& m_outputName;
    JoinedOutput& m_output;
    const qint64 m_expected;
    std::optional<GunzipStream> m_stream;
    QSet<fs::FileIdentity> m_files;
    qint64 m_bytesDone = 0;
    QString m_lastPiece;
    bool m_lastEndsInData = false; // the last piece read has no zero fill at its end
    quint64 m_count = 0;           // the index of the piece in hand
    bool m_cancelled = false;
};

std::optional<Alert> Join::run()
{
    for (;; ++m_count) {
        if (isCancelled(m_context.cancel)) {
            m_cancelled = true; // the temporary goes with it
            return std::nullopt;
        }
        if (m_series.single && m_count > 0)
            break;
        bool ended = false;
        if (std::optional<Alert> fault = joinPiece(ended))
            return fault;
        if (ended)
            break;
    }
    return finish();
}

std::optional<Alert> Join::joinPiece(bool& ended)
{
    const QString pieceName = m_series.pieceName(m_count);
    const QByteArray nativeName = QFile::encodeName(pieceName);
    const std::optional<fs::Source> source = fs::openSource(m_folder, nativeName);
    if (!source) {
        const bool exists = fs::inspectTarget(m_folder, nativeName).exists;
        ended = m_count > m_series.highest && !exists; // the series ends here
        if (ended)
            return std::nullopt;
        // A gap, or a piece that is there but cannot be read.
        return Alert::of(exists ? keys::kRead : keys::kJoinMissing, pieceName);
    }
    const std::optional<QByteArray> bytes = readPiece(*source);
    if (!bytes)
        return Alert::of(keys::kRead, pieceName);
    if (containerTag(pieceName, *bytes).value_or(QString()) != QLatin1StringView(ptc::kTagGRP))
        return Alert::of(keys::kJoinKind, pieceName);
    m_files.insert(source->identity);
    m_lastPiece = pieceName;

    const QByteArrayView payload = ptc::payloadOf(*bytes);
    m_lastEndsInData = !payload.isEmpty() && payload.back() != 0;
    if (std::optional<Alert> fault = take(payload, pieceName))
        return fault;
    m_bytesDone += source->size;
    if (m_context.progress)
        m_context.progress(m_bytesDone,
                           std::max(m_expected, qint64(m_count) + 1) * ptc::kContainerSize,
                           qint64(m_count) + 1);
    return std::nullopt;
}

std::optional<Alert> Join::take(QByteArrayView payload, const QString& pieceName)
{
    if (!m_gzip)
        return m_output.write(payload) ? std::nullopt : std::optional(saveAlert());
    // The stream starts with the first piece; a series that is zero fill throughout is how
    // an empty file packs.
    if (!m_stream && allZero(payload))
        return std::nullopt;
    if (!m_stream) {
        if (m_count != 0)
            return Alert::of(keys::kJoinDamaged, pieceName);
        m_stream.emplace([this](QByteArrayView bytes) { return m_output.write(bytes); });
    }
    if (!m_stream->feed(payload))
        return m_output.failed ? saveAlert() : Alert::of(keys::kJoinDamaged, pieceName);
    // Bytes after the stream's end other than zero fill: this piece does not belong to the
    // stream (a piece left from an older, longer series).
    if (m_stream->trailingBytes())
        return Alert::of(keys::kJoinDamaged, pieceName);
    return std::nullopt;
}

std::optional<Alert> Join::finish()
{
    if (m_stream) {
        if (!m_stream->finish()) {
            if (m_output.failed)
                return saveAlert();
            // The series stops before its stream ends: the next piece is missing.
            return m_series.name.index
                       ? Alert::of(keys::kJoinMissing, seriesPieceFileName(m_series.name, m_count))
                       : Alert::of(keys::kJoinDamaged, m_lastPiece);
        }
        if (m_stream->trailingBytes())
            return Alert::of(keys::kJoinDamaged, m_lastPiece);
    }
    // A series ends in a piece that holds less than a whole payload of data (none at all
    // when the data fills its pieces exactly), so its last byte is zero fill: a highest piece
    // without it had more after it, which is missing.
    if (m_series.name.index && m_lastEndsInData)
        return Alert::of(keys::kJoinMissing, seriesPieceFileName(m_series.name, m_count));
    if (m_output.temporary && !fs::finishWriting(*m_output.temporary, true, &m_output.error))
        return saveAlert();
    return std::nullopt;
}

PreparedFile failed(PreparedFile file, Alert alert)
{
    file.outputs.clear();
    file.alert = std::move(alert);
    return file;
}

// The series joined into its one output, in the output folder or beside the pieces.
PreparedFile joinSeries(PreparedFile file, const fs::Handle& folder, const QString& folderPath,
                        const SeriesLayout& series, const PreparationContext& context)
{
    const bool gzip = context.gzipSwitch();
    const QString outputName = joinedFileName(series.name.baseName, gzip);
    file.folderPath = context.outputFolder.isEmpty() ? folderPath : context.outputFolder;
    file.folder = context.folder(file.folderPath);
    JoinedOutput output;
    if (file.folder && !context.dryRun) {
        if (context.beforeOutput)
            context.beforeOutput(0);
        output.temporary = fs::createTemporary(*file.folder, false, &output.error);
    }
    if (!file.folder || (!context.dryRun && !output.temporary))
        return failed(std::move(file), Alert::of(keys::kSave, outputName, output.error.text()));

    Join join(folder, series, context, gzip, outputName, output);
    if (std::optional<Alert> fault = join.run())
        return failed(std::move(file), std::move(*fault));
    if (join.cancelled()) {
        file.cancelled = true;
        return file;
    }
    // A link or a second name of a piece is never replaced.
    file.protect = QList<fs::FileIdentity>(join.files().begin(), join.files().end());
    file.outputs.push_back(PreparedOutput{outputName, std::move(output.temporary), output.written});
    file.action = FileOutcome::Action::Joined;
    return file;
}

} // namespace

std::optional<SeriesName> seriesOfPiece(const QString& path)
{
    const QString fileName = paths::lastComponent(path);
    const std::optional<SeriesName> given = seriesNameOf(fileName);
    if (!given)
        return std::nullopt;
    const std::optional<fs::Handle> folder = fs::openFolder(paths::removeLastComponent(path));
    if (!folder)
        return given;
    return findSeries(*folder, fileName, *given).name;
}

PreparedFile prepareJoin(const QString& path, const PreparationContext& context)
{
    PreparedFile file;
    if (isCancelled(context.cancel)) {
        file.cancelled = true;
        return file;
    }
    const QString fileName = paths::lastComponent(path);
    const std::optional<SeriesName> given = seriesNameOf(fileName);
    if (!given)
        return failed(std::move(file), Alert::of(keys::kJoinKind, fileName));
    const QString folderPath = paths::removeLastComponent(path);
    const std::optional<fs::Handle> folder = fs::openFolder(folderPath);
    if (!folder)
        return failed(std::move(file), Alert::of(keys::kRead, fileName));

    const SeriesLayout series = findSeries(*folder, fileName, *given);
    file.onceKey = seriesKey(*folder, series, path);
    if (context.done && context.done(*file.onceKey))
        return file; // joined (or refused) for an earlier file of the batch
    if (series.ambiguous)
        return failed(std::move(file), Alert::of(keys::kJoinAmbiguous, *series.ambiguous));
    return joinSeries(std::move(file), *folder, folderPath, series, context);
}

} // namespace ptcdrop
