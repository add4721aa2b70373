// SPDX-License-Identifier: MIT
// One batch in order: files prepared ahead by the work queue, committed and reported here,
// one after another, in batch order.
#include "Batch.h"

#include "BatchReport.h"
#include "BatchSchedule.h"
#include "OutputCommit.h"
#include "OutputGuard.h"
#include "PathRules.h"
#include "WorkQueue.h"

#include <QHash>

#include <mutex>
#include <vector>

namespace ptcdrop {
namespace {

// Folders opened once per batch and shared by the files in them.
class FolderCache
{
public:
    explicit FolderCache(qsizetype kept) : m_kept(kept) {}
    std::shared_ptr<const fs::Handle> get(const QString& path)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_folders.constFind(path); found != m_folders.cend())
            return *found;
        std::optional<fs::Handle> folder = fs::openFolder(path);
        if (!folder)
            return nullptr;
        // What a killed run left there goes before this one writes.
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

// Pieces of one file handed to the queue, at most `limit` at a time so that memory stays
// bounded; beyond that the file's own thread builds them.
class QueuedPieces : public PieceWork
{
public:
    QueuedPieces(WorkQueue& queue, int limit) : m_queue(queue), m_limit(limit) {}
    void submit(std::function<void()> task) override
    {
        {
            const std::lock_guard lock(m_queue.mutex());
            if (m_outstanding < m_limit) {
                ++m_outstanding;
                m_queue.push([this, task = std::move(task)] {
                    task();
                    const std::lock_guard done(m_queue.mutex());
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
    int m_limit;
    int m_outstanding = 0;
};

class Batch
{
public:
    Batch(const QList<BatchFile>& files, const BatchSettings& settings);
    BatchSummary run();

private:
    PreparedFile prepare(qsizetype index, PieceWork& work);
    // Under the queue's lock: the preparation of the next file, when it may start now.
    // The committing thread takes only the file it waits for or a small one: converting a
    // large later file itself would hold back the commits and alerts before it.
    WorkQueue::Task startNext(std::optional<qsizetype> waitingFor);
    std::optional<PreparedFile> awaitPrepared(qsizetype index);
    void commit(qsizetype index, PreparedFile& file);
    void forEachShared(size_t count, const std::function<void(size_t)>& step);
    std::optional<PreparedFile>& resultOf(qsizetype index)
    {
        return m_results[size_t(index % m_schedule.window())];
    }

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

    // Under the queue's lock. Files prepared and not yet committed, by batch index modulo
    // the window: a slot is taken again only once its file is committed.
    std::vector<std::optional<PreparedFile>> m_results;
    qsizetype m_nextFile = 0;
    qsizetype m_committed = 0;
};

Batch::Batch(const QList<BatchFile>& files, const BatchSettings& settings)
    : m_files(files), m_settings(settings), m_jobs(std::max(1, settings.jobs)),
      m_schedule(files, m_jobs, fs::descriptorBudget()),
      m_report(settings, files.size(),
               [&files](qsizetype index) { return paths::lastComponent(files[index].path); }),
      m_commit(m_guard, settings.policy,
               [this](size_t count, const std::function<void(size_t)>& step) {
                   forEachShared(count, step);
               }),
      m_folders(m_schedule.foldersKept()), m_results(size_t(m_schedule.window()))
{
    // Fewer jobs than asked for when the descriptor limit allows no more.
    m_jobs = m_schedule.jobs();
    m_commit.setHoldLimit(m_schedule.spareDescriptors());
    m_context.folder = [this](const QString& path) { return m_folders.get(path); };
    m_context.gzipSwitch = settings.gzipSwitch;
    m_context.cancel = settings.cancel;
    m_context.outputFolder = settings.outputFolder;
    m_context.dryRun = settings.policy == OutputPolicy::DryRun;
}

BatchSummary Batch::run()
{
    const qsizetype count = m_files.size();
    // The calling thread is one of the jobs: it prepares and builds too while it would
    // otherwise wait for the next file. The descriptor table is grown first: once threads
    // share it, every time it doubles costs each of them a wait.
    if (m_jobs > 1 && count > 0) {
        fs::reserveDescriptors(m_schedule.descriptorsInFlight());
        m_queue.start(m_jobs - 1, [this] { return startNext(std::nullopt); });
        m_pooled = m_queue.threads() > 0;
    }
    m_guard.reserve(count);
    for (const BatchFile& file : m_files) {
        if (file.identity) {
            m_guard.protect(*file.identity);
            m_guard.protectName(file.path, *file.identity);
        }
    }
    for (qsizetype index = 0; index < count; ++index) {
        if (m_report.cancelled())
            break;
        m_report.progress(BatchProgress::Step::FileStarted, index);
        std::optional<PreparedFile> prepared;
        if (m_pooled) {
            prepared = awaitPrepared(index);
        } else {
            InlinePieces work;
            prepared = prepare(index, work);
        }
        if (prepared->cancelled || m_report.cancelled())
            break; // its temporaries go with it
        commit(index, *prepared);
        prepared.reset();
        const std::lock_guard lock(m_queue.mutex());
        m_committed = index + 1;
        // The pool is woken once room for several files has opened, not at every commit:
        // a pool that keeps the window full would otherwise sleep and wake once per file.
        if (m_nextFile - m_committed <= m_schedule.window() / 2)
            m_queue.notifyAll();
    }
    {
        const std::lock_guard lock(m_queue.mutex());
        m_committed = count; // nothing more is started
    }
    m_queue.stop();
    m_results.clear(); // files prepared beyond a cancel: their temporaries go
    if (m_report.cancelled())
        m_report.markCancelled();
    m_report.progress(BatchProgress::Step::Finished, count);
    return m_report.summary();
}

std::optional<PreparedFile> Batch::awaitPrepared(qsizetype index)
{
    std::optional<PreparedFile> prepared;
    {
        std::unique_lock lock(m_queue.mutex());
        m_queue.runUntil(
            lock, [&] { return resultOf(index).has_value(); }, [&] { return startNext(index); });
        prepared = std::move(resultOf(index));
        resultOf(index).reset();
    }
    // Prepared ahead, while an earlier file was still being done (its alert up, say), with
    // a gzip switch that has been turned since: done again as the switch now stands, so
    // that the result is what converting the files one by one gives.
    if (prepared->gzipRead && !prepared->cancelled &&
        *prepared->gzipRead != m_settings.gzipSwitch()) {
        prepared.reset();
        QueuedPieces work(m_queue, 8 * m_jobs);
        prepared = prepare(index, work);
    }
    return prepared;
}

WorkQueue::Task Batch::startNext(std::optional<qsizetype> waitingFor)
{
    const qsizetype next = m_nextFile;
    if (!m_schedule.mayStart(next, m_committed))
        return {};
    if (waitingFor && next != *waitingFor && !m_schedule.isSmall(next))
        return {};
    ++m_nextFile;
    return [this, next] {
        QueuedPieces work(m_queue, 8 * m_jobs);
        PreparedFile prepared = prepare(next, work);
        const std::lock_guard lock(m_queue.mutex());
        resultOf(next) = std::move(prepared);
        m_queue.notifyAll();
    };
}

PreparedFile Batch::prepare(qsizetype index, PieceWork& work)
{
    PreparationContext context = m_context;
    context.openOutputs = m_schedule.openOutputs(index);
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
    PreparedFile prepared = prepareFile(file.path, file.handling, context, work);
    prepared.gzipRead = gzipRead;
    return prepared;
}

void Batch::commit(qsizetype index, PreparedFile& file)
{
    FileOutcome outcome{index, m_files[index].path, {}, {}, FileOutcome::Action::None};
    if (file.alert) {
        m_report.alert(*file.alert);
    } else {
        const FileCommit committed = m_commit.commit(file.folder, file.folderPath, file.outputs);
        if (committed.refusal) {
            m_report.alert(*committed.refusal);
        } else {
            outcome.records = committed.records;
            for (const OutputRecord& record : committed.records)
                outcome.outputs.append(record.path);
            outcome.action = file.action;
        }
    }
    if (file.afterCommit)
        m_report.alert(*file.afterCommit);
    m_report.fileDone(outcome);
}

void Batch::forEachShared(size_t count, const std::function<void(size_t)>& step)
{
    constexpr size_t kLeast = 16; // fewer are done here: handing them over costs more
    if (!m_pooled || count < 2 * kLeast) {
        for (size_t i = 0; i < count; ++i)
            step(i);
        return;
    }
    QueuedPieces work(m_queue, 8 * m_jobs);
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
