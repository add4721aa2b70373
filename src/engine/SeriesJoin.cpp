// SPDX-License-Identifier: MIT
// The join: finds a piece's series in its folder, streams the payloads (gunzipped or not)
// into one temporary, and commits it only when every piece was sound.
#include "engine/SeriesJoin.h"

#include "engine/BatchReport.h"
#include "format/Classification.h"
#include "platform/FileSystem.h"
#include "codec/GunzipStream.h"
#include "engine/OutputCommit.h"
#include "engine/OutputGuard.h"
#include "format/PathRules.h"
#include "format/PtcFormat.h"
#include "format/SeriesName.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace ptcdrop {
namespace {

Alert alertOf(const char* key, const QString& argument, const fs::Error& error = {})
{
    return Alert{QString::fromLatin1(key), argument, error.text()};
}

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

class Joiner
{
public:
    Joiner(const QStringList& pieces, const BatchSettings& settings)
        : m_pieces(pieces), m_settings(settings),
          m_report(settings, pieces.size(), [&pieces](qsizetype index) { return pieces[index]; }),
          m_commit(m_guard, settings.policy,
                   [](size_t count, const std::function<void(size_t)>& step) {
                       for (size_t i = 0; i < count; ++i)
                           step(i);
                   })
    {
        for (const QString& path : pieces) {
            if (const std::optional<fs::PathInfo> info = fs::pathInfo(path)) {
                m_guard.protect(info->identity);
                m_guard.protectName(path, info->identity);
            }
        }
    }

    BatchSummary run();

private:
    enum class Outcome
    {
        Joined,
        Skipped, // its series was joined (or refused) for an earlier entry
        Failed,
        Cancelled
    };

    Outcome join(qsizetype index);
    Outcome fail(const Alert& alert)
    {
        m_report.alert(alert);
        return Outcome::Failed;
    }

    const QStringList& m_pieces;
    const BatchSettings& m_settings;
    BatchReport m_report;
    // Files named by the call, every piece read and every output written: never replaced.
    OutputGuard m_guard;
    OutputCommit m_commit;
    QSet<QString> m_seriesDone;
    QList<OutputRecord> m_joined; // what the last join wrote
};

BatchSummary Joiner::run()
{
    for (qsizetype index = 0; index < m_pieces.size(); ++index) {
        if (m_report.cancelled())
            break;
        m_report.progress(BatchProgress::Step::FileStarted, index);
        const Outcome outcome = join(index);
        if (outcome == Outcome::Cancelled)
            break;
        FileOutcome done{index, m_pieces[index], {}, {}, FileOutcome::Action::None};
        if (outcome == Outcome::Joined) {
            done.records = m_joined;
            for (const OutputRecord& record : std::as_const(m_joined))
                done.outputs.append(record.path);
            done.action = FileOutcome::Action::Joined;
        }
        m_report.fileDone(done);
    }
    if (m_report.cancelled())
        m_report.markCancelled();
    m_report.progress(BatchProgress::Step::Finished, m_pieces.size());
    return m_report.summary();
}

Joiner::Outcome Joiner::join(qsizetype index)
{
    const QString& path = m_pieces[index];
    const QString fileName = paths::lastComponent(path);
    const std::optional<SeriesName> given = seriesNameOf(fileName);
    if (!given)
        return fail(alertOf(keys::kJoinKind, fileName));
    const std::optional<fs::Handle> folder = fs::openFolder(paths::removeLastComponent(path));
    if (!folder)
        return fail(alertOf(keys::kRead, fileName));

    const SeriesLayout series = findSeries(*folder, fileName, *given);

    const std::optional<fs::FileIdentity> folderIdentity = fs::identityAt(*folder, ".");
    // NOTES.ptc alone and the series NOTES_0.ptc, ... are two (whose outputs collide).
    const QString seriesKey = folderIdentity ? QStringLiteral("%1:%2/%3/")
                                                       .arg(folderIdentity->device)
                                                       .arg(folderIdentity->inode)
                                                       .arg(series.name.index ? u'n' : u'1') +
                                                   series.name.baseName
                                             : path;
    if (m_seriesDone.contains(seriesKey))
        return Outcome::Skipped;
    m_seriesDone.insert(seriesKey);
    if (series.ambiguous)
        return fail(alertOf(keys::kJoinAmbiguous, *series.ambiguous));

    const bool gzip = m_settings.gzipSwitch();
    const QString outputName = joinedFileName(series.name.baseName, gzip);
    const QString outputFolderPath = m_settings.outputFolder.isEmpty()
                                         ? paths::removeLastComponent(path)
                                         : m_settings.outputFolder;
    const bool dryRun = m_settings.policy == OutputPolicy::DryRun;
    std::shared_ptr<const fs::Handle> outputFolder;
    if (std::optional<fs::Handle> opened = fs::openFolder(outputFolderPath)) {
        if (!dryRun)
            fs::removeDeadTemporaries(*opened); // what a killed run left there
        outputFolder = std::make_shared<const fs::Handle>(std::move(*opened));
    }
    std::optional<fs::Temporary> temporary;
    fs::Error saveError;
    if (outputFolder && !dryRun)
        temporary = fs::createTemporary(*outputFolder, false, &saveError);
    if (!outputFolder || (!dryRun && !temporary))
        return fail(alertOf(keys::kSave, outputName, saveError));

    bool writeFailed = false;
    qint64 written = 0;
    const auto write = [&](QByteArrayView bytes) {
        writeFailed = writeFailed || (temporary && !fs::writeAll(*temporary, bytes, &saveError));
        written += bytes.size();
        return !writeFailed;
    };
    std::optional<GunzipStream> stream;
    QSet<fs::FileIdentity> seriesFiles;
    const qint64 expected = qint64(series.highest) + 1;
    qint64 bytesDone = 0;
    QString lastPiece;
    bool lastEndsInData = false; // the last piece read has no zero fill at its end
    quint64 count = 0;
    for (;; ++count) {
        if (m_report.cancelled())
            return Outcome::Cancelled; // the temporary goes with it
        if (series.single && count > 0)
            break;
        const QString pieceName = series.pieceName(count);
        const QByteArray nativeName = QFile::encodeName(pieceName);
        const std::optional<fs::Source> source = fs::openSource(*folder, nativeName);
        if (!source) {
            if (count > series.highest && !fs::inspectTarget(*folder, nativeName).exists)
                break; // the series ends here
            // A gap, or a piece that is there but cannot be read.
            return fail(alertOf(fs::inspectTarget(*folder, nativeName).exists ? keys::kRead
                                                                              : keys::kJoinMissing,
                                pieceName));
        }
        const std::optional<QByteArray> bytes = readPiece(*source);
        if (!bytes)
            return fail(alertOf(keys::kRead, pieceName));
        if (containerTag(pieceName, *bytes).value_or(QString()) != QLatin1StringView(ptc::kTagGRP))
            return fail(alertOf(keys::kJoinKind, pieceName));
        seriesFiles.insert(source->identity);
        lastPiece = pieceName;

        const QByteArrayView payload = ptc::payloadOf(*bytes);
        lastEndsInData = !payload.isEmpty() && payload.back() != 0;
        if (!gzip) {
            if (!write(payload))
                return fail(alertOf(keys::kSave, outputName, saveError));
        } else if (stream || !allZero(payload)) {
            // The stream starts with the first piece; a series that is zero fill
            // throughout is how an empty file packs.
            if (!stream) {
                if (count != 0)
                    return fail(alertOf(keys::kJoinDamaged, pieceName));
                stream.emplace(write);
            }
            if (!stream->feed(payload))
                return fail(writeFailed ? alertOf(keys::kSave, outputName, saveError)
                                        : alertOf(keys::kJoinDamaged, pieceName));
            // Bytes after the stream's end other than zero fill: this piece does not
            // belong to the stream (a piece left from an older, longer series).
            if (stream->trailingBytes())
                return fail(alertOf(keys::kJoinDamaged, pieceName));
        }
        bytesDone += source->size;
        m_report.progress(BatchProgress::Step::WithinFile, index, bytesDone,
                          std::max(expected, qint64(count) + 1) * ptc::kContainerSize,
                          qint64(count) + 1);
    }

    if (stream) {
        if (!stream->finish()) {
            if (writeFailed)
                return fail(alertOf(keys::kSave, outputName, saveError));
            // The series stops before its stream ends: the next piece is missing.
            return fail(series.name.index
                            ? alertOf(keys::kJoinMissing, seriesPieceFileName(series.name, count))
                            : alertOf(keys::kJoinDamaged, lastPiece));
        }
        if (stream->trailingBytes())
            return fail(alertOf(keys::kJoinDamaged, lastPiece));
    }
    // A series ends in a piece that holds less than a whole payload of data (none at all
    // when the data fills its pieces exactly), so its last byte is zero fill: a highest piece
    // without it had more after it, which is missing.
    if (series.name.index && lastEndsInData)
        return fail(alertOf(keys::kJoinMissing, seriesPieceFileName(series.name, count)));
    if (temporary && !fs::finishWriting(*temporary, true, &saveError))
        return fail(alertOf(keys::kSave, outputName, saveError));

    // A link or a second name of a piece, or of a file of the call, is never replaced.
    for (const fs::FileIdentity& identity : std::as_const(seriesFiles))
        m_guard.protect(identity);
    std::deque<PreparedOutput> outputs;
    outputs.push_back(PreparedOutput{outputName, std::move(temporary), written});
    FileCommit committed = m_commit.commit(outputFolder, outputFolderPath, outputs);
    if (committed.refusal)
        return fail(*committed.refusal);
    m_joined = std::move(committed.records);
    return Outcome::Joined;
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

BatchSummary joinSeries(const QStringList& pieces, const BatchSettings& settings)
{
    Joiner joiner(pieces, settings);
    return joiner.run();
}

} // namespace ptcdrop
