// SPDX-License-Identifier: MIT
// Converting one file into temporaries: read, classify, pack or extract, nothing committed.
#pragma once

#include "engine/Alert.h"
#include "engine/BatchFile.h"
#include "engine/BatchTypes.h"
#include "platform/FileSystem.h"

#include <QList>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace ptcdrop {

// One output of a file, written but not yet in place.
struct PreparedOutput
{
    QString fileName;
    // No value when it could not be written, or in a dry run.
    std::optional<fs::Temporary> temporary;
    qint64 size = -1;  // its length once written (or, in a dry run, built); -1 when it failed
    fs::Error error{}; // why it could not be written
    // The file at its name when the output was built, if it held these very bytes (see
    // compareExisting): its identity and time, by which the commit knows it unchanged since.
    std::optional<fs::FileStamp> sameAsExisting = std::nullopt;
    // Whether the preparation compared the output with the file at its name (else the
    // commit does).
    bool compared = false;
};

// Everything a file gives before its commit. Either an alert that ends the file before any
// output (Read, Unzip, Resource, or Save when compression failed), or its outputs in order.
struct PreparedFile
{
    std::shared_ptr<const fs::Handle> folder; // where its outputs go
    QString folderPath;                       // the same folder's path
    std::optional<Alert> alert;
    std::deque<PreparedOutput> outputs; // a deque: pieces are filled in while more are cut
    std::optional<Alert> afterCommit;   // raised once the outputs are committed (or not)
    QList<Alert> hints;                 // told with the outcome when the outputs are committed
    bool cancelled = false;
    std::optional<bool> gzipRead; // the gzip switch as the preparation read it, if it did
    FileOutcome::Action action = FileOutcome::Action::None; // what its outputs are
    // The work the file stands for, done once a batch (a series named by several of its
    // pieces): a later file with the same key is passed over without a word.
    std::optional<QString> onceKey;
    // Files it read that no output may replace from its commit on.
    QList<fs::FileIdentity> protect;
};

// Runs the container-building work of one file's pieces, now or on another thread, and
// waits for all of it.
class PieceWork
{
public:
    virtual ~PieceWork() = default;
    virtual void submit(std::function<void()> task) = 0;
    virtual void waitForAll() = 0;
};

// What the preparation of one file may use. Every member may be called from any thread.
struct PreparationContext
{
    std::function<std::shared_ptr<const fs::Handle>(const QString& folderPath)> folder;
    std::function<bool()> gzipSwitch;
    const std::atomic<bool>* cancel = nullptr;
    // bytes read so far, the size at opening, pieces built so far
    std::function<void(qint64, qint64, qint64)> progress;
    // Outputs up to this many are held open unnamed; later ones get a hidden name.
    qint64 openOutputs = 64;
    // Called on the file's own thread before each output it adds, with the number it holds
    // already. It may wait there: a file prepared ahead of its commit holds back once its
    // share of temporaries is spent, until the commit catches up.
    std::function<void(qint64 held)> beforeOutput;
    // Every output into this folder; empty: beside its source.
    QString outputFolder;
    // Outputs are built and measured but not written.
    bool dryRun = false;
    // True when the work under this once-key was committed for an earlier file of the batch.
    std::function<bool(const QString& onceKey)> done;
};

// Converts the file at `path` into temporaries beside it. Reads the source once, through
// one descriptor, and never more than the size it had when opened; a source that changes
// meanwhile, or that cannot be read to that size, gives "Read" and no outputs.
PreparedFile prepareFile(const QString& path, Handling handling, const PreparationContext& context,
                         PieceWork& work);

} // namespace ptcdrop
