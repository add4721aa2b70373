// SPDX-License-Identifier: MIT
// One batch in order: files prepared ahead by the work queue, committed and reported here,
// one after another, in batch order.
#include "engine/Batch.h"

#include "engine/BatchReport.h"
#include "engine/BatchSchedule.h"
#include "engine/FilePreparation.h"
#include "engine/OutputCommit.h"
#include "engine/OutputGuard.h"
#include "engine/SeriesJoin.h"
#include "engine/WorkQueue.h"
#include "format/PathRules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <vector>

namespace ptcdrop {
namespace {

// Folders opened once per batch and shared by the files in them.
class FolderCache
{
public:
    // `recover`: what a killed run left in a folder is put right before this run writes
    // there (never in a dry run, which writes and removes nothing).
    FolderCache(qsizetype kept, bool recover) : m_kept(kept), m_recover(recover) {}
    std::shared_ptr<const fs::Handle> get(const QString& path)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_folders.constFind(path); found != m_folders.cend())
            return *found;
        std::optional<fs::Handle> folder = fs::openFolder(path);
        if (!folder)
            return nullptr;
        if (m_recover)
            fs::removeDeadTemporaries(*folder);
        auto shared = std::make_shared<const fs::Handle>(std::move(*folder));
        // Many folders: the oldest are let go (files still holding one keep it open).
        if (m_folders.size() >= m_kept)
            m_folders.clear();
        m_folders.insert(path, shared);
        return shared;
    }

private:
    const qsizetype m_kept;
    const bool m_recover;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<const fs::Handle>> m_folders;
};

// Piece work done on the spot: one job, or no thread to share it with.
class InlinePieces : public PieceWork
{
public:
    void submit(std::function<void()> task) override { task(); }
    void waitForAll() override {}
};

// Pieces of one file handed to the queue. `queued` (under the queue's lock) counts those of
// every file of the batch: at most `limit` at a time, so that memory stays bounded however
// many files are in flight; beyond that the file's own thread builds them.
class QueuedPieces : public PieceWork
{
public:
    QueuedPieces(WorkQueue& queue, int& queued, int limit)
        : m_queue(queue), m_queued(queued), m_limit(limit)
    {
    }
    void submit(std::function<void()> task) override
    {
        {
            const std::lock_guard lock(m_queue.mutex());
            if (m_queued < m_limit) {
                ++m_queued;
                ++m_outstanding;
                m_queue.push([this, task = std::move(task)] {
                    task();
                    const std::lock_guard done(m_queue.mutex());
                    --m_queued;
                    --m_outstanding;
                    m_queue.notifyAll();
                });
                return;
            }
        }
        task();
    }
    void waitForAll() override
    {
        std::unique_lock lock(m_queue.mutex());
        m_queue.runUntil(lock, [this] { return m_outstanding == 0; });
    }

private:
    WorkQueue& m_queue;
    int& m_queued;
    int m_limit;
    int m_outstanding = 0; // of this file
};

class Batch
{
public:
    Batch(const QList<BatchFile>& files, const BatchSettings& settings);
    BatchSummary run();

private:
    // The files of the batch, by identity and name, are never replaced by an output.
    void protectFiles();
    // The file at `index` is committed: the window moves on.
    void markCommitted(qsizetype index);
    // True when the work under `onceKey` was committed before (under the queue's lock).
    bool isDone(const QString& onceKey) const { return m_onceDone.contains(onceKey); }
    // `mayWait`: the preparation may hold back until the commit catches up (never on the
    // committing thread, which is the one to catch up).
    PreparedFile prepare(qsizetype index, PieceWork& work, bool mayWait);
    // Before the file at `index` writes another output, holding `held` already.
    void beforeOutput(qsizetype index, qint64 held, bool mayWait);
    // Under the queue's lock: the preparation of the next file, when it may start now.
    // The committing thread takes only a small one: converting a large later file itself
    // would hold back the commits and alerts before it, and even the large file it waits
    // for would make one thread more deflate than there are jobs. The pool takes those: a
    // file not started yet has every file before it committed, so no thread holds back.
    WorkQueue::Task startNext(bool committing);
    QueuedPieces queuedPieces() { return QueuedPieces(m_queue, m_piecesQueued, 8 * m_jobs); }
    std::optional<PreparedFile> awaitPrepared(qsizetype index);
    // With one job: the file at `index`, prepared ahead or else now, on this thread.
    std::optional<PreparedFile> prepareHere(qsizetype index);
    // With one job, before a flush: the small files next in the window are prepared on this
    // thread, so that the flush covers their outputs too, one flush for a group of files.
    void prepareAhead();
    // A file prepared ahead with a gzip switch that has been turned since is prepared again.
    void redoIfSwitchTurned(qsizetype index, std::optional<PreparedFile>& prepared);
    void commit(qsizetype index, PreparedFile& file);
    void forEachShared(size_t count, const std::function<void(size_t)>& step);
    void release(fs::Handle& held);
    size_t slotOf(qsizetype index) const { return size_t(index % m_schedule.window()); }
    std::optional<PreparedFile>& resultOf(qsizetype index) { return m_results[slotOf(index)]; }

    const QList<BatchFile>& m_files;
    const BatchSettings& m_settings;
    int m_jobs;
    BatchSchedule m_schedule;
    BatchReport m_report;
    OutputGuard m_guard;
    OutputCommit m_commit;
    FolderCache m_folders;
    PreparationContext m_context;
    WorkQueue m_queue;
    bool m_pooled = false;
    // Replaced entries are closed here: freeing a file's storage mostly waits for the disk
    // (a discard, on a file system mounted with it), and several waits overlap.
    WorkQueue m_closing;
    int m_releasing = 0; // replaced entries waiting to be closed (under m_closing's lock)

    // Under the queue's lock. Files prepared and not yet committed, by batch index modulo
    // the window: a slot is taken again only once its file is committed.
    std::vector<std::optional<PreparedFile>> m_results;
    qsizetype m_nextFile = 0;
    qsizetype m_committed = 0;
    // Outputs written by the files after the next to commit: in all, and by slot.
    qint64 m_heldAhead = 0;
    std::vector<qint64> m_heldBy;
    int m_heldBack = 0;       // preparations waiting for the commit to catch up
    int m_piecesQueued = 0;   // pieces on the queue, of every file
    QSet<QString> m_onceDone; // the once-keys of the files committed
};

Batch::Batch(const QList<BatchFile>& files, const BatchSettings& settings)
    : m_files(files), m_settings(settings), m_jobs(std::max(1, settings.jobs)),
      m_schedule(files, m_jobs, fs::descriptorBudget()),
      m_report(settings, files.size(), [&files](qsizetype index) { return files[index].path; }),
      m_commit(m_guard, settings.policy,
               [this](size_t count, const std::function<void(size_t)>& step) {
                   forEachShared(count, step);
               }),
      m_folders(m_schedule.foldersKept(), settings.policy != OutputPolicy::DryRun),
      m_results(size_t(m_schedule.window())), m_heldBy(size_t(m_schedule.window()), 0)
{
    // Fewer jobs than asked for when the descriptor limit allows no more.
    m_jobs = m_schedule.jobs();
    m_commit.setHoldLimit(m_schedule.spareDescriptors());
    m_commit.setTrash(settings.trash);
    m_commit.setLockWait(
        [this](const QString& folder) {
            if (m_settings.progress)
                m_settings.progress(BatchProgress{BatchProgress::Step::Waiting, m_committed,
                                                  m_files.size(), folder});
        },
        [this] { return m_report.cancelled(); });
    m_context.folder = [this](const QString& path) { return m_folders.get(path); };
    m_context.gzipSwitch = settings.gzipSwitch;
    m_context.cancel = settings.cancel;
    m_context.outputFolder = settings.outputFolder;
    m_context.dryRun = settings.policy == OutputPolicy::DryRun;
    m_context.done = [this](const QString& onceKey) {
        const std::lock_guard lock(m_queue.mutex());
        return isDone(onceKey);
    };
}

BatchSummary Batch::run()
{
    const qsizetype count = m_files.size();
    // As many threads as jobs prepare files, so that each core deflates a file of its own;
    // the calling thread commits, and builds pieces or takes a small file while it would
    // otherwise wait (see startNext()). The descriptor table is grown first: once threads
    // share it, every time it doubles costs each of them a wait.
    if (m_jobs > 1 && count > 0) {
        fs::reserveDescriptors(m_schedule.descriptorsInFlight());
        m_queue.start(m_jobs, [this] { return startNext(false); });
        m_pooled = m_queue.threads() > 0;
    }
    if (count > 1 && m_settings.policy != OutputPolicy::DryRun)
        m_commit.setRelease([this](fs::Handle& held) { release(held); });
    if (!m_pooled)
        m_commit.setBeforeFlush([this] { prepareAhead(); });
    protectFiles();
    for (qsizetype index = 0; index < count; ++index) {
        if (m_report.cancelled())
            break;
        m_report.progress(BatchProgress::Step::FileStarted, index);
        std::optional<PreparedFile> prepared;
        prepared = m_pooled ? awaitPrepared(index) : prepareHere(index);
        if (prepared->cancelled || m_report.cancelled())
            break; // its temporaries go with it
        commit(index, *prepared);
        prepared.reset();
        markCommitted(index);
    }
    {
        const std::lock_guard lock(m_queue.mutex());
        m_committed = count; // nothing more is started
    }
    m_queue.stop();
    m_closing.stop();
    m_results.clear(); // files prepared beyond a cancel: their temporaries go
    if (m_report.cancelled())
        m_report.markCancelled();
    m_report.progress(BatchProgress::Step::Finished, count);
    return m_report.summary();
}

void Batch::protectFiles()
{
    m_guard.reserve(m_files.size());
    for (const BatchFile& file : m_files) {
        if (file.identity) {
            m_guard.protect(*file.identity);
            m_guard.protectName(file.path, *file.identity);
        }
    }
}

void Batch::markCommitted(qsizetype index)
{
    const std::lock_guard lock(m_queue.mutex());
    m_committed = index + 1;
    // The next file is at the commit now: what it holds no longer counts as ahead.
    qint64& held = m_heldBy[slotOf(m_committed)];
    m_heldAhead -= held;
    held = 0;
    // The pool is woken once room for several files has opened, not at every commit:
    // a pool that keeps the window full would otherwise sleep and wake once per file.
    if (m_heldBack > 0 || m_nextFile - m_committed <= m_schedule.window() / 2)
        m_queue.notifyAll();
}

std::optional<PreparedFile> Batch::awaitPrepared(qsizetype index)
{
    std::optional<PreparedFile> prepared;
    {
        std::unique_lock lock(m_queue.mutex());
        m_queue.runUntil(
            lock, [&] { return resultOf(index).has_value(); }, [&] { return startNext(true); });
        prepared = std::move(resultOf(index));
        resultOf(index).reset();
    }
    redoIfSwitchTurned(index, prepared);
    return prepared;
}

std::optional<PreparedFile> Batch::prepareHere(qsizetype index)
{
    std::optional<PreparedFile> prepared;
    {
        const std::lock_guard lock(m_queue.mutex());
        prepared = std::move(resultOf(index));
        resultOf(index).reset();
        m_nextFile = std::max(m_nextFile, index + 1);
    }
    if (prepared) {
        redoIfSwitchTurned(index, prepared);
    } else {
        InlinePieces work;
        prepared = prepare(index, work, false);
    }
    return prepared;
}

void Batch::prepareAhead()
{
    std::unique_lock lock(m_queue.mutex());
    // Pieces this thread queues are built by it too, while it waits for them.
    while (WorkQueue::Task task = startNext(true)) {
        lock.unlock();
        task();
        lock.lock();
    }
}

// Prepared ahead, while an earlier file was still being done (its alert up, say), with a
// gzip switch that has been turned since: done again as the switch now stands, so that the
// result is what converting the files one by one gives.
void Batch::redoIfSwitchTurned(qsizetype index, std::optional<PreparedFile>& prepared)
{
    if (prepared->gzipRead && !prepared->cancelled &&
        *prepared->gzipRead != m_settings.gzipSwitch()) {
        prepared.reset();
        QueuedPieces work = queuedPieces();
        prepared = prepare(index, work, false);
    }
}

WorkQueue::Task Batch::startNext(bool committing)
{
    const qsizetype next = m_nextFile;
    if (!m_schedule.mayStart(next, m_committed))
        return {};
    if (committing && !m_schedule.isSmall(next))
        return {};
    ++m_nextFile;
    return [this, next, mayWait = !committing] {
        QueuedPieces work = queuedPieces();
        PreparedFile prepared = prepare(next, work, mayWait);
        const std::lock_guard lock(m_queue.mutex());
        resultOf(next) = std::move(prepared);
        m_queue.notifyAll();
    };
}

PreparedFile Batch::prepare(qsizetype index, PieceWork& work, bool mayWait)
{
    PreparationContext context = m_context;
    context.openOutputs = m_schedule.openOutputs(index);
    // With one job only small files are prepared ahead, a window's worth at most and on the
    // committing thread, so nothing needs holding back; a dry run holds no temporaries. (Not
    // `m_pooled`: the pool's threads may be here before it is set.)
    if (m_jobs > 1 && !m_context.dryRun) {
        context.beforeOutput = [this, index, mayWait](qint64 held) {
            beforeOutput(index, held, mayWait);
        };
    }
    context.progress = [this, index](qint64 done, qint64 total, qint64 pieces) {
        m_report.progress(BatchProgress::Step::WithinFile, index, done, total, pieces);
    };
    // Read on this thread only, by the one preparation.
    std::optional<bool> gzipRead;
    context.gzipSwitch = [&gzipSwitch = m_context.gzipSwitch, &gzipRead] {
        const bool on = gzipSwitch();
        gzipRead = on;
        return on;
    };
    const BatchFile& file = m_files[index];
    PreparedFile prepared = file.handling == Handling::Join
                                ? prepareJoin(file.path, context)
                                : prepareFile(file.path, file.handling, context, work);
    prepared.gzipRead = gzipRead;
    return prepared;
}

void Batch::beforeOutput(qsizetype index, qint64 held, bool mayWait)
{
    std::unique_lock lock(m_queue.mutex());
    const auto atCommit = [&] { return index <= m_committed; };
    if (atCommit())
        return;
    // Waiting, the thread builds queued pieces (of the file at the commit, say); it starts
    // no file, so that what it holds meanwhile stays one file's buffers.
    if (mayWait && !m_schedule.mayHoldAhead(index, held, m_heldAhead)) {
        ++m_heldBack;
        m_queue.runUntil(
            lock, [&] { return atCommit() || m_schedule.mayHoldAhead(index, held, m_heldAhead); });
        --m_heldBack;
        if (atCommit())
            return;
    }
    ++m_heldAhead;
    ++m_heldBy[slotOf(index)];
}

void Batch::commit(qsizetype index, PreparedFile& file)
{
    FileOutcome outcome{index, m_files[index].path, {}, FileOutcome::Action::None};
    if (file.onceKey) {
        std::unique_lock lock(m_queue.mutex());
        if (isDone(*file.onceKey)) {
            lock.unlock();
            m_report.fileDone(outcome); // done for an earlier file: nothing to say
            return;
        }
        m_onceDone.insert(*file.onceKey);
    }
    if (file.alert) {
        m_report.alert(*file.alert);
    } else {
        for (const fs::FileIdentity& identity : std::as_const(file.protect))
            m_guard.protect(identity);
        const FileCommit committed = m_commit.commit(file.folder, file.folderPath, file.outputs);
        if (committed.refusal) {
            m_report.alert(*committed.refusal);
        } else {
            outcome.records = committed.records;
            outcome.action = file.action;
            outcome.hints = file.hints;
        }
    }
    if (file.afterCommit)
        m_report.alert(*file.afterCommit);
    m_report.fileDone(outcome);
}

// A replaced file's entry, held through its rename, closed by the closing threads (which
// free its storage there, started at the first); here when enough wait already, so that
// the descriptors stay bounded.
void Batch::release(fs::Handle& held)
{
    constexpr int kClosers = 8;
    const int mostWaiting = int(std::clamp<qint64>(m_schedule.spareDescriptors() / 2, 0, 64));
    auto handle = std::make_shared<fs::Handle>(std::move(held));
    if (m_closing.threads() == 0 && mostWaiting > 0)
        m_closing.start(kClosers);
    const std::lock_guard lock(m_closing.mutex());
    if (m_releasing >= mostWaiting || m_closing.threads() == 0)
        return; // closed as `handle` goes, on this thread
    ++m_releasing;
    m_closing.push([this, handle] {
        *handle = fs::Handle();
        const std::lock_guard done(m_closing.mutex());
        --m_releasing;
    });
}

void Batch::forEachShared(size_t count, const std::function<void(size_t)>& step)
{
    constexpr size_t kLeast = 16; // fewer are done here: handing them over costs more
    if (!m_pooled || count < 2 * kLeast) {
        for (size_t i = 0; i < count; ++i)
            step(i);
        return;
    }
    QueuedPieces work = queuedPieces();
    const size_t share = std::max(kLeast, count / size_t(4 * m_jobs));
    for (size_t begin = 0; begin < count; begin += share) {
        const size_t end = std::min(count, begin + share);
        work.submit([&step, begin, end] {
            for (size_t i = begin; i < end; ++i)
                step(i);
        });
    }
    work.waitForAll();
}

} // namespace

BatchSummary runBatch(const QList<BatchFile>& files, const BatchSettings& settings)
{
    Batch batch(files, settings);
    return batch.run();
}

} // namespace ptcdrop
