// SPDX-License-Identifier: MIT
// The commit of one file's outputs, in order, whole or not at all, across a crash as well.
#include "engine/OutputCommit.h"

#include "engine/OlderPieces.h"
#include "format/PathRules.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace ptcdrop {
namespace {

Alert refusal(const char* key, const QString& name, const fs::Error& error = {})
{
    return Alert{QString::fromLatin1(key), name, error.text()};
}

// A refusal of the guard's: why, from the string table, where a system error gives its own.
Alert refusal(const char* key, const QString& name, OutputGuard::Reason why)
{
    return Alert{QString::fromLatin1(key), name,
                 qtTrId(why == OutputGuard::Reason::WrittenByBatch ? keys::kSaveWritten
                                                                   : keys::kSaveBatchFile)};
}

// Beyond this many outputs, the files a long series replaces are held open and freed by
// the batch's other threads after the renames: freeing costs more than the rename.
constexpr size_t kLongSeries = 256;
// Folders whose run file a batch keeps between commits; beyond, they are let go.
constexpr size_t kRunsKept = 16;

QByteArray nativeName(const std::deque<PreparedOutput>& outputs, size_t i)
{
    return QFile::encodeName(outputs[i].fileName);
}

// Whether the file at the output's name holds its bytes already: as the preparation found
// it, if that is still the file there and unchanged since, else compared now.
bool holdsOutput(const fs::Handle& folder, const fs::Target& target, const PreparedOutput& output)
{
    if (!target.regularFile || target.size != output.size)
        return false;
    if (output.compared)
        return output.sameAsExisting && target.identity == output.sameAsExisting->identity &&
               target.modified == output.sameAsExisting->modified;
    return fs::sameContent(*output.temporary, folder, QFile::encodeName(output.fileName),
                           output.size);
}

OutputRecord recordOf(const fs::Handle& folder, const QString& folderPath,
                      const PreparedOutput& output, bool replaced)
{
    OutputRecord record{paths::join(folderPath, output.fileName), output.size, replaced};
    record.fate = replaced ? OutputRecord::Fate::Replaced : OutputRecord::Fate::New;
    if (const std::optional<fs::FileStamp> stamp =
            fs::stampAt(folder, QFile::encodeName(output.fileName))) {
        record.device = stamp->identity.device;
        record.inode = stamp->identity.inode;
        record.modified = stamp->modified;
    }
    return record;
}

} // namespace

// One commit's state: what stands at each name, and the changes to make.
struct OutputCommit::Plan
{
    std::vector<fs::Target> targets;
    std::vector<fs::Swap> swaps; // the outputs' in order, then the older pieces taken away
    std::vector<fs::Handle> held;
    std::vector<fs::Handle> toClose;
    std::vector<char> unchanged; // the file there holds the output's bytes already
    bool journal = false;        // several changes: a crash is recovered from the journal
    bool cancelled = false;      // while waiting for another run's commit: nothing was changed
    QString folderPath;
    std::vector<std::optional<fs::TrashEntry>> trashed; // by swap: where its old entry went
};

OutputCommit::OutputCommit(OutputGuard& guard, OutputPolicy policy, ForEach forEach)
    : m_guard(guard), m_policy(policy), m_forEach(std::move(forEach))
{
}

FileCommit OutputCommit::commit(const std::shared_ptr<const fs::Handle>& folder,
                                const QString& folderPath, std::deque<PreparedOutput>& outputs)
{
    FileCommit result;
    if (outputs.empty())
        return result;
    // Every output complete, or none is put in place.
    for (const PreparedOutput& output : outputs) {
        if (output.size < 0) {
            result.refusal = refusal(keys::kSave, output.fileName, output.error);
            return result;
        }
    }
    if (outputs.size() == 1 && m_policy != OutputPolicy::DryRun &&
        linkFree(folder, folderPath, outputs, result))
        return result;
    // What stands at each output's name; with many outputs, the looks are shared.
    Plan plan;
    // Absolute: the trash and a recovery know the file by where it was.
    if (m_trash)
        plan.folderPath =
            QDir(folderPath.isEmpty() ? QStringLiteral(".") : folderPath).absolutePath();
    plan.targets.resize(outputs.size());
    m_forEach(outputs.size(), [&](size_t i) {
        plan.targets[i] = fs::inspectTarget(*folder, nativeName(outputs, i));
    });
    if (m_policy == OutputPolicy::DryRun)
        return this->plan(*folder, folderPath, outputs, plan.targets);
    result.refusal = refusalAt(*folder, outputs, plan.targets);
    if (!result.refusal)
        result.refusal = ready(*folder, outputs, plan);
    if (!result.refusal)
        result.refusal = putInPlace(folder, folderPath, outputs, plan);
    if (result.refusal || plan.cancelled)
        return result;
    for (size_t i = 0; i < outputs.size(); ++i) {
        m_guard.noteWritten(folder, nativeName(outputs, i));
        OutputRecord record = recordOf(*folder, folderPath, outputs[i], plan.targets[i].exists);
        if (i < plan.trashed.size() && plan.trashed[i]) {
            record.fate = OutputRecord::Fate::Trashed;
            record.trashedTo = plan.trashed[i]->filePath;
            record.trashInfo = plan.trashed[i]->infoPath;
        }
        if (plan.unchanged[i]) {
            record.replaced = false;
            record.fate = OutputRecord::Fate::Unchanged;
        }
        result.records.append(record);
    }
    return result;
}

// A single output whose name is free goes straight in: a free name is no file of the batch
// and no earlier output, and one link never replaces anything nor interleaves with
// anybody's commit. False when the name is taken (or the output has a name already).
bool OutputCommit::linkFree(const std::shared_ptr<const fs::Handle>& folder,
                            const QString& folderPath, std::deque<PreparedOutput>& outputs,
                            FileCommit& result)
{
    PreparedOutput& output = outputs.front();
    fs::Error error;
    const fs::LinkResult linked =
        fs::linkIfFree(*output.temporary, *folder, nativeName(outputs, 0), &error);
    if (linked == fs::LinkResult::Linked) {
        m_guard.noteWritten(folder, nativeName(outputs, 0));
        result.records.append(recordOf(*folder, folderPath, output, false));
        return true;
    }
    if (linked == fs::LinkResult::Failed) {
        result.refusal = refusal(keys::kSave, output.fileName, error);
        return true;
    }
    return false;
}

// Whether an output may take its name as it stands now: never a name taken when existing
// files are kept, nor a file of the batch or an earlier output.
std::optional<Alert> OutputCommit::refusalAt(const fs::Handle& folder,
                                             const std::deque<PreparedOutput>& outputs,
                                             const std::vector<fs::Target>& targets)
{
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (m_policy == OutputPolicy::KeepExisting && targets[i].exists)
            return refusal(keys::kExists, outputs[i].fileName);
        if (m_guard.isProtected(targets[i]) ||
            (targets[i].exists && m_guard.isProtectedSpelling(folder, nativeName(outputs, i))))
            return refusal(keys::kSave, outputs[i].fileName, m_guard.reasonFor(targets[i]));
    }
    return std::nullopt;
}

// Readies what replacing needs (permissions, hidden names, and the data flushed: one output
// by itself, a group once for all), shared among threads; nothing has changed at any name
// until it is all done.
std::optional<Alert> OutputCommit::ready(const fs::Handle& folder,
                                         std::deque<PreparedOutput>& outputs, Plan& plan)
{
    const size_t count = outputs.size();
    // A file set aside for the trash is named in a journal too: a crash leaves it in its
    // place or in the trash.
    plan.journal =
        count > 1 || (m_trash && std::any_of(plan.targets.begin(), plan.targets.end(),
                                             [](const fs::Target& t) { return t.exists; }));
    const bool holdReplaced = count > kLongSeries || (count == 1 && m_release);
    plan.held.resize(holdReplaced ? count : 0);
    plan.toClose.resize(holdReplaced ? count : 0);
    plan.swaps.resize(count);
    std::vector<char> ready(count, 1);
    std::vector<fs::Error> errors(count);
    plan.unchanged.assign(count, 0);
    m_forEach(count, [&](size_t i) {
        plan.swaps[i] =
            fs::Swap{nativeName(outputs, i), &*outputs[i].temporary, plan.targets[i], {}};
        // The same bytes there already: that file is left untouched, times and all.
        plan.unchanged[i] = holdsOutput(folder, plan.targets[i], outputs[i]);
        if (plan.unchanged[i] || (!plan.targets[i].exists && !plan.journal))
            return; // left alone, or linked or renamed straight in
        // One output by itself is flushed with the group its flush covers.
        const bool flush = !plan.journal && !flushed(folder, {&*outputs[i].temporary}, true);
        ready[i] = fs::readySwap(folder, plan.swaps[i], flush, &errors[i]);
        // Within the descriptors the batch can spare; the rest are freed by the renames.
        if (ready[i] && holdReplaced && plan.targets[i].exists && qint64(i) < m_holdLimit)
            plan.held[i] = fs::holdEntry(folder, plan.swaps[i].name);
    });
    for (size_t i = 0; i < count; ++i) {
        if (!ready[i])
            return refusal(keys::kSave, outputs[i].fileName, errors[i]);
    }
    for (const QByteArray& older : olderHigherPieces(folder, outputs))
        plan.swaps.push_back(fs::Swap{older, nullptr, fs::inspectTarget(folder, older), {}});
    plan.journal = plan.journal || plan.swaps.size() > 1;
    return std::nullopt;
}

// The last look before the changes, under the folder's lock: a name that appeared since the
// first look is no free name any more, and a file of the batch may stand there now.
std::optional<Alert> OutputCommit::lookAgain(const fs::Handle& folder,
                                             std::deque<PreparedOutput>& outputs, Plan& plan)
{
    std::vector<fs::Target> now(outputs.size());
    m_forEach(outputs.size(),
              [&](size_t i) { now[i] = fs::inspectTarget(folder, plan.swaps[i].name); });
    if (std::optional<Alert> refused = refusalAt(folder, outputs, now))
        return refused;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (now[i].exists == plan.targets[i].exists &&
            (!plan.unchanged[i] || (now[i].identity == plan.targets[i].identity &&
                                    now[i].size == plan.targets[i].size &&
                                    now[i].modified == plan.targets[i].modified)))
            continue;
        plan.unchanged[i] = 0; // another file there now: replaced after all
        plan.targets[i] = now[i];
        plan.swaps[i].target = now[i];
        fs::Error error;
        if (!fs::readySwap(folder, plan.swaps[i], true, &error))
            return refusal(keys::kSave, outputs[i].fileName, error);
    }
    return std::nullopt;
}

fs::RunHold& OutputCommit::holdRun(const std::shared_ptr<const fs::Handle>& folder)
{
    for (const HeldRun& run : m_runs) {
        if (run.folder == folder)
            return *run.hold;
    }
    if (m_runs.size() >= kRunsKept)
        m_runs.clear();
    m_runs.push_back(HeldRun{folder, std::make_unique<fs::RunHold>(*folder)});
    return *m_runs.back().hold;
}

// Whether the outputs' data are on the disk: covered by the latest flush of their file
// system, or else by one flush now, which covers every output finished so far (those the
// batch prepared ahead too), so that a run replaces files with one flush per group, as
// databases commit, not one per file. False when none could be had: each then flushes itself.
bool OutputCommit::flushed(const fs::Handle& folder,
                           const std::vector<const fs::Temporary*>& outputs, bool beforeFlush)
{
    const auto coveredBy = [&](const fs::FlushEpoch& epoch) {
        return std::all_of(outputs.begin(), outputs.end(), [&](const fs::Temporary* output) {
            return fs::flushedBy(*output, folder, epoch);
        });
    };
    if (std::any_of(m_flushes.begin(), m_flushes.end(), coveredBy))
        return true;
    if (beforeFlush && m_beforeFlush)
        m_beforeFlush();
    const std::optional<fs::FlushEpoch> epoch = fs::flushFileSystem(folder);
    if (!epoch)
        return false;
    auto same = std::find_if(m_flushes.begin(), m_flushes.end(),
                             [&](const fs::FlushEpoch& e) { return e.device == epoch->device; });
    if (same != m_flushes.end())
        *same = *epoch;
    else if (m_flushes.size() < kRunsKept)
        m_flushes.push_back(*epoch);
    return coveredBy(*epoch);
}

// The changes, in order, on this thread (in one folder the kernel makes them one at a time),
// under the folder's lock and with interrupts held back. Descriptors of replaced files are
// closed afterwards, shared, as closing takes no folder lock.
std::optional<Alert> OutputCommit::putInPlace(const std::shared_ptr<const fs::Handle>& folder,
                                              const QString& folderPath,
                                              std::deque<PreparedOutput>& outputs, Plan& plan)
{
    fs::RunHold& run = holdRun(folder);
    std::optional<Alert> failed;
    {
        fs::LockWait wait;
        if (m_waiting)
            wait.waiting = [&] { m_waiting(folderPath); };
        wait.cancelled = m_cancelled;
        const fs::FolderLock lock(run, *folder, wait);
        // Cancelled while waiting: the outputs go with their temporaries, and no alert.
        plan.cancelled = lock.cancelled();
        if (plan.cancelled)
            return std::nullopt;
        const fs::InterruptHold hold;
        failed = lookAgain(*folder, outputs, plan);
        if (!failed)
            failed = swapAll(*folder, outputs, plan);
    }
    if (m_release && outputs.size() == 1 && !plan.held.empty() && plan.held.front().isOpen())
        m_release(plan.held.front());
    if (!plan.toClose.empty())
        m_forEach(outputs.size(), [&](size_t i) {
            plan.toClose[i] = fs::Handle();
            plan.held[i] = fs::Handle();
        });
    return failed;
}

// Every swap made, or none: with a journal, written and flushed before the first change,
// that the next run in the folder rolls back (or forward) should this one be killed.
std::optional<Alert> OutputCommit::swapAll(const fs::Handle& folder,
                                           const std::deque<PreparedOutput>& outputs, Plan& plan)
{
    fs::Error error;
    if (plan.journal) {
        std::vector<fs::JournalEntry> entries;
        bool replaces = false;
        for (size_t i = 0; i < plan.swaps.size(); ++i) {
            fs::Swap& swap = plan.swaps[i];
            if (i < plan.unchanged.size() && plan.unchanged[i])
                continue;
            fs::planAside(folder, swap);
            replaces = replaces || swap.target.exists;
            entries.push_back(fs::journalEntry(swap));
            entries.back().toTrash = m_trash && !swap.kept.isEmpty();
        }
        // The new versions' data reach the disk before any old one is let go.
        plan.journal = !entries.empty();
        std::vector<const fs::Temporary*> written;
        for (const fs::Swap& swap : plan.swaps) {
            if (swap.output)
                written.push_back(swap.output);
        }
        if ((replaces && !flushed(folder, written) && !fs::flushFolderData(folder)) ||
            (plan.journal && !fs::writeJournal(folder, entries, &error, plan.folderPath)))
            return refusal(keys::kSave, outputs.front().fileName, error);
    }
    const bool keepFree = m_policy == OutputPolicy::KeepExisting;
    size_t done = 0;
    fs::SwapResult result = fs::SwapResult::Done;
    for (; done < plan.swaps.size() && result == fs::SwapResult::Done; ++done) {
        if (done < plan.unchanged.size() && plan.unchanged[done])
            continue;
        fs::Handle* closeLater = done < plan.toClose.size() ? &plan.toClose[done] : nullptr;
        result = fs::applySwap(folder, plan.swaps[done], keepFree, closeLater, &error);
    }
    if (result != fs::SwapResult::Done) {
        // Taken back in the reverse order, so that every name gets its old entry again.
        for (size_t i = done; i-- > 0;)
            fs::revertSwap(folder, plan.swaps[i]);
        fs::clearJournal(folder);
        const QString& name = outputs[std::min(done - 1, outputs.size() - 1)].fileName;
        return result == fs::SwapResult::Taken ? refusal(keys::kExists, name)
                                               : refusal(keys::kSave, name, error);
    }
    settle(folder, plan);
    if (plan.journal)
        fs::clearJournal(folder);
    return std::nullopt;
}

// The old entries set aside: to the trash when asked for and one can be had, else dropped.
void OutputCommit::settle(const fs::Handle& folder, Plan& plan)
{
    QList<QByteArray> kept;
    QStringList originals;
    std::vector<size_t> which;
    for (size_t i = 0; m_trash && i < plan.swaps.size(); ++i) {
        if (!plan.swaps[i].aside)
            continue;
        kept.append(plan.swaps[i].kept);
        originals.append(paths::join(plan.folderPath, QFile::decodeName(plan.swaps[i].name)));
        which.push_back(i);
    }
    plan.trashed.resize(plan.swaps.size());
    if (!kept.isEmpty()) {
        if (const std::optional<fs::TrashPlace> trash = fs::trashFor(folder, plan.folderPath)) {
            const auto moved = fs::moveAllToTrash(*trash, folder, kept, originals);
            for (size_t k = 0; k < which.size() && k < moved.size(); ++k) {
                plan.trashed[which[k]] = moved[k];
                if (moved[k])
                    fs::releaseKept(folder, plan.swaps[which[k]]);
            }
        }
    }
    for (fs::Swap& swap : plan.swaps)
        fs::settleSwap(folder, swap);
}

FileCommit OutputCommit::plan(const fs::Handle& folder, const QString& folderPath,
                              const std::deque<PreparedOutput>& outputs,
                              const std::vector<fs::Target>& targets)
{
    FileCommit result;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const QString path = paths::join(folderPath, outputs[i].fileName);
        // An earlier output of the batch, or a file of it, would not be replaced.
        if (m_planned.contains(path) || m_guard.isProtected(targets[i]) ||
            (targets[i].exists && m_guard.isProtectedSpelling(folder, nativeName(outputs, i)))) {
            result.refusal = refusal(keys::kSave, outputs[i].fileName,
                                     m_planned.contains(path) ? OutputGuard::Reason::WrittenByBatch
                                                              : m_guard.reasonFor(targets[i]));
            result.records.clear();
            return result;
        }
        OutputRecord record{path, outputs[i].size, targets[i].exists};
        record.fate = targets[i].exists ? OutputRecord::Fate::Replaced : OutputRecord::Fate::New;
        if (outputs[i].sameAsExisting) { // a run would leave that file as it is
            record.fate = OutputRecord::Fate::Unchanged;
            record.replaced = false;
        }
        result.records.append(record);
    }
    for (const OutputRecord& record : std::as_const(result.records))
        m_planned.insert(record.path);
    return result;
}

} // namespace ptcdrop
