// SPDX-License-Identifier: MIT
// The drop batch: the folder refusal, the batch's files and the three handlers, on the engine.
#include "engine/Conversion.h"

#include "engine/Batch.h"
#include "format/Classification.h"
#include "platform/FileSystem.h"
#include "format/PathRules.h"
#include "format/PtcFormat.h"
#include "engine/SeriesJoin.h"
#include "engine/WorkQueue.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace ptcdrop {

Conversion::Conversion(AlertSink& alerts, GzipSwitch gzipSwitch)
    : m_alerts(alerts), m_gzipSwitch(std::move(gzipSwitch))
{
}

bool Conversion::isDirectory(const QStringList& files)
{
    return std::any_of(files.begin(), files.end(), [](const QString& path) {
        const std::optional<fs::PathInfo> info = fs::pathInfo(path);
        return info && info->isDirectory;
    });
}

namespace {

// One look at each path, shared by as many threads as the batch has jobs: with thousands of
// small files, these looks are a tenth of the work, and all of it comes before the first
// file.
QList<std::optional<fs::PathInfo>> lookAt(const QStringList& files, int jobs)
{
    QList<std::optional<fs::PathInfo>> infos(files.size());
    constexpr qsizetype kPerThread = 1024; // below this, a thread costs more than it saves
    const qsizetype shares = std::clamp<qsizetype>(files.size() / kPerThread, 1, jobs);
    const auto lookAtShare = [&](qsizetype share) {
        for (qsizetype i = share; i < files.size(); i += shares)
            infos[i] = fs::pathInfo(files[i]);
    };
    WorkQueue queue;
    queue.start(int(shares - 1));
    qsizetype left = shares;
    std::unique_lock lock(queue.mutex());
    for (qsizetype share = 0; share < shares; ++share)
        queue.push([&, share] {
            lookAtShare(share);
            const std::lock_guard done(queue.mutex());
            --left;
            queue.notifyAll();
        });
    queue.runUntil(lock, [&] { return left == 0; });
    return infos;
}

// The places of the files named before in `batch` (another spelling, the absolute path, a
// hard link: one device and inode), in order. Each is converted once, where it is first
// named: a second conversion would only find its outputs to be the batch's own.
QList<qsizetype> repeatedFiles(const QList<BatchFile>& batch)
{
    QSet<fs::FileIdentity> seen;
    QList<qsizetype> repeated;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        if (!batch[i].identity)
            continue;
        const qsizetype before = seen.size();
        seen.insert(*batch[i].identity);
        if (seen.size() == before)
            repeated.append(i);
    }
    return repeated;
}

} // namespace

BatchSummary Conversion::convertDrop(const QStringList& files)
{
    // One look at each path serves both the folder test and the batch's list of files
    // that no output may replace.
    const QList<std::optional<fs::PathInfo>> infos = lookAt(files, m_jobs);
    const auto folder = std::find_if(infos.begin(), infos.end(),
                                     [](const auto& info) { return info && info->isDirectory; });
    if (folder != infos.end()) {
        // The message names the first folder among the files.
        m_alerts.alert(
            Alert{QString::fromLatin1(keys::kDirectory), {}, {}, files[folder - infos.begin()]});
        BatchSummary summary;
        summary.alertsShown = 1;
        return summary;
    }
    return run(files, infos);
}

BatchSummary Conversion::convertFiles(const QStringList& files)
{
    return run(files, lookAt(files, m_jobs));
}

BatchSummary Conversion::run(const QStringList& files,
                             const QList<std::optional<fs::PathInfo>>& known)
{
    QList<BatchFile> batch;
    batch.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        BatchFile& file = batch.emplaceBack(BatchFile{files[i], Handling::Classify, {}});
        if (known[i]) {
            file.identity = known[i]->identity;
            file.size = known[i]->size;
        }
    }
    const QList<qsizetype> repeated = repeatedFiles(batch);
    if (repeated.isEmpty())
        return runBatch(batch, settings(m_jobs));
    return runOnce(batch, repeated);
}

BatchSummary Conversion::runOnce(const QList<BatchFile>& batch, const QList<qsizetype>& repeated)
{
    // The batch runs without the repeats; what it tells of each file is told under the
    // file's place among those given, and a repeat is told right after the file before it,
    // as a file for which nothing was written, without a message.
    QList<BatchFile> once;
    QList<qsizetype> placeOf;
    for (qsizetype i = 0, next = 0; i < batch.size(); ++i) {
        if (next < repeated.size() && repeated[next] == i) {
            ++next;
            continue;
        }
        once.append(batch[i]);
        placeOf.append(i);
    }
    const FileDone told = [&](const FileOutcome& outcome) {
        if (!m_fileDone)
            return;
        FileOutcome placed = outcome;
        placed.index = placeOf[outcome.index];
        m_fileDone(placed);
        const qsizetype end =
            outcome.index + 1 < placeOf.size() ? placeOf[outcome.index + 1] : batch.size();
        for (qsizetype i = placed.index + 1; i < end; ++i)
            m_fileDone(FileOutcome{i, batch[i].path, {}, {}, FileOutcome::Action::None});
    };
    BatchSettings onceSettings = settings(m_jobs);
    onceSettings.fileDone = &told;
    return runBatch(once, onceSettings);
}

BatchSettings Conversion::settings(int jobs) const
{
    return BatchSettings{m_alerts, m_gzipSwitch, m_progress,     m_cancel,
                         jobs,     &m_fileDone,  m_policy,       m_outputFolder,
                         m_trash};
}

BatchSummary Conversion::joinSeries(const QStringList& pieces)
{
    return ptcdrop::joinSeries(pieces, settings(1));
}

QString Conversion::checkPTC(const QString& path) const
{
    // Only the header decides; a file that cannot be read has no signature.
    const QByteArray head = fs::readRegularFile(path, ptc::kHeaderSize).value_or(QByteArray());
    return containerTag(path, head).value_or(QString());
}

void Conversion::writePTCFormatToFile(const QString& path)
{
    handle(path, int(Handling::Pack));
}

void Conversion::writeTXTToFile(const QString& path)
{
    handle(path, int(Handling::ExtractGRP));
}

void Conversion::writePRGTXTToFile(const QString& path)
{
    handle(path, int(Handling::ExtractPRG));
}

void Conversion::handle(const QString& path, int handling)
{
    // Called alone, a handler protects no file: there is no batch around it.
    const Progress none;
    runBatch({BatchFile{path, Handling(handling), std::nullopt}},
             BatchSettings{m_alerts, m_gzipSwitch, none, m_cancel, 1, nullptr, m_policy,
                           m_outputFolder, m_trash});
}

} // namespace ptcdrop
