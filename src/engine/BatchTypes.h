// SPDX-License-Identifier: MIT
// What a batch is told and tells: the callbacks it reads and calls, its progress, what
// became of each file, and its summary. Shared by the drop batch and the join.
#pragma once

#include "engine/Alert.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace ptcdrop {

// Where a batch stands, as handed to the progress callback.
struct BatchProgress
{
    enum class Step
    {
        FileStarted, // the batch reached this file: sent in batch order, by the batch's thread
        WithinFile,  // bytes or pieces of this file moved on: from any thread of the conversion
        Finished,    // the batch is over (fileIndex == fileCount)
        // The file's commit waits for another run's commit into the same folder (its path
        // in `fileName`), for a bounded time; the file's own steps follow once it is over.
        Waiting,
    };
    Step step = Step::FileStarted;
    qsizetype fileIndex = 0; // 0-based index of the file in hand
    qsizetype fileCount = 0;
    QString fileName;         // its last path component
    qint64 bytesDone = 0;     // of that file: bytes read so far
    qint64 bytesTotal = 0;    // of that file: its size when opened, 0 when not known
    qint64 piecesWritten = 0; // of that file: containers built so far
};

// What a batch did, for a front end's closing word on it.
struct BatchSummary
{
    qsizetype filesConverted = 0; // files all of whose outputs were written
    qsizetype outputsWritten = 0;
    qsizetype alertsShown = 0; // the "Directory" refusal included
    bool cancelled = false;    // stopped by the cancel flag before its end
    QStringList outputs;       // the paths of every output written, in batch order
};

// One output of a file, as its commit left it.
struct OutputRecord
{
    // What became of the name the output took.
    enum class Fate
    {
        New,       // nothing stood there
        Replaced,  // a file stood there and is gone (no trash asked for, or none to be had)
        Trashed,   // a file stood there and is now in the desktop trash (trashedTo)
        Unchanged, // the file there already held these bytes: it was left untouched
    };
    QString path;          // where it is (or, in a dry run, would be)
    qint64 size = 0;       // its length in bytes
    bool replaced = false; // it took the place of a file of that name (Replaced or Trashed)
    Fate fate{Fate::New};
    // Where the file it replaced went when the fate is Trashed: the entry under the trash's
    // files/ folder and its .trashinfo, both absolute.
    QString trashedTo{};
    QString trashInfo{};
    // The output as it was written (device, inode, size above, modification time in
    // nanoseconds): Undo takes back only an output that is still exactly this.
    quint64 device{0};
    quint64 inode{0};
    qint64 modified{0};
};

// What became of one file of a batch, told once its commit is over, in batch order and on
// the batch's own thread; its alerts, if any, have been raised before.
struct FileOutcome
{
    enum class Action
    {
        None,        // nothing was written for it (its alert says why)
        Packed,      // a plain file packed into containers
        Unpacked,    // a "GRP" payload written out
        ProgramText, // a "PRG" program text written out
        Joined,      // a series joined into one file
    };
    qsizetype index = 0;         // of the file in the batch
    QString source;              // its path as the batch was given it
    QList<OutputRecord> records; // the outputs written for it, in order
    Action action = Action::None;
    // What the user should know that is no problem (an unpacked .dat that holds gzip data):
    // a message key and its argument each, for the summary and the command line's report.
    QList<Alert> hints{};
};

// What a commit may do with the names it finds taken.
enum class OutputPolicy
{
    Replace,      // an existing file is replaced (never one of the batch), as a drop does
    KeepExisting, // a file any of whose outputs exists is skipped whole ("Exists")
    DryRun,       // nothing is written: outcomes tell what a run would write
};

// Read each time a file is handled, exactly when that file needs it.
using GzipSwitch = std::function<bool()>;
// May be called often and from any thread of the conversion: it must be cheap and
// thread-safe. FileStarted and Finished come in order from the batch's own thread.
using Progress = std::function<void(const BatchProgress&)>;
// Called once for every file the batch reached and did not give up on a cancel.
using FileDone = std::function<void(const FileOutcome&)>;

// What a batch needs from its owner; the references outlive the run.
struct BatchSettings
{
    AlertSink& alerts;
    const GzipSwitch& gzipSwitch;
    const Progress& progress;
    const std::atomic<bool>* cancel = nullptr;
    int jobs = 1;
    const FileDone* fileDone = nullptr;
    OutputPolicy policy = OutputPolicy::Replace;
    QString outputFolder; // every output goes here; empty: beside its source
    // A file an output replaces goes to the desktop trash instead of being dropped, where
    // a trash can be had for its folder.
    bool trash = false;
};

// True once the cancel flag, when there is one, is set.
inline bool isCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace ptcdrop
