// SPDX-License-Identifier: MIT
// One drop batch: classifies each path and packs or extracts it beside its source.
#pragma once

#include "engine/Alert.h"
#include "engine/BatchTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace ptcdrop {

namespace fs {
struct PathInfo;
}
struct BatchFile;

// The conversion both front ends drive. It holds no state between batches; every outcome
// the user must know of goes to the alert sink, and a failed file never stops the batch.
class Conversion
{
public:
    using GzipSwitch = ptcdrop::GzipSwitch;
    using Progress = ptcdrop::Progress;
    using FileDone = ptcdrop::FileDone;

    Conversion(AlertSink& alerts, GzipSwitch gzipSwitch);

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setFileDone(FileDone fileDone) { m_fileDone = std::move(fileDone); }
    // Replace (the default, as a drop), keep existing files, or write nothing at all.
    void setOutputPolicy(OutputPolicy policy) { m_policy = policy; }
    // Every output into this existing folder instead of beside its source; empty: beside.
    void setOutputFolder(const QString& folder) { m_outputFolder = folder; }
    // Checked between files and between chunks of a file. Once it is set, the file in hand
    // is given up whole (none of its outputs is written), no alert is raised for it, the
    // files after it are not touched, and the batch returns marked cancelled. Not owned.
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // A file an output replaces goes to the desktop trash (see BatchSettings::trash).
    void setTrash(bool trash) { m_trash = trash; }
    // Threads that prepare files of a batch ahead of their commit (and pieces of one file
    // side by side). 1, the default, converts file after file on the calling thread; any
    // number gives the same outputs and the same alerts in the same order.
    void setJobs(int jobs) { m_jobs = std::max(1, jobs); }

    // True when some path names an existing folder (links followed).
    static bool isDirectory(const QStringList& files);
    // One drop of `files`, as both front ends hand it on: a folder among them gives one
    // "Directory" alert and nothing is converted; otherwise the batch is converted.
    BatchSummary convertDrop(const QStringList& files);
    // Converts every path in order. The folder test is the caller's (see convertDrop).
    BatchSummary convertFiles(const QStringList& files);

    // Joins the series of each piece (see SeriesJoin.h) with this conversion's alerts, gzip
    // switch, cancel flag and progress; one step of progress per entry of `pieces`.
    BatchSummary joinSeries(const QStringList& pieces);

    // The resource tag: empty for a plain file, else the container's tag.
    QString checkPTC(const QString& path) const;

    // The three handlers: a plain file, a "GRP" and a "PRG" container. Each is a batch of
    // one file that skips the classification.
    void writePTCFormatToFile(const QString& path);
    void writeTXTToFile(const QString& path);
    void writePRGTXTToFile(const QString& path);

private:
    BatchSummary run(const QStringList& files, const QList<std::optional<fs::PathInfo>>& known);
    BatchSummary runOnce(const QList<BatchFile>& batch, const QList<qsizetype>& repeated);
    void handle(const QString& path, int handling);
    BatchSettings settings(int jobs) const;

    AlertSink& m_alerts;
    GzipSwitch m_gzipSwitch;
    Progress m_progress;
    FileDone m_fileDone;
    OutputPolicy m_policy = OutputPolicy::Replace;
    QString m_outputFolder;
    const std::atomic<bool>* m_cancel = nullptr;
    int m_jobs = 1;
    bool m_trash = false;
};

} // namespace ptcdrop
