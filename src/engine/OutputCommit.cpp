// SPDX-License-Identifier: MIT
// The commit of one file's outputs, in order, whole or not at all.
#include "engine/OutputCommit.h"

#include "format/PathRules.h"

#include <QFile>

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

} // namespace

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
    const auto nativeName = [&](size_t i) { return QFile::encodeName(outputs[i].fileName); };
    const auto recordOf = [&](size_t i, bool replaced) {
        return OutputRecord{paths::join(folderPath, outputs[i].fileName), outputs[i].size,
                            replaced};
    };

    // A single output whose name is free goes straight in: a free name is no file of the
    // batch and no earlier output, and one link cannot interleave with anybody's commit.
    if (outputs.size() == 1 && m_policy != OutputPolicy::DryRun) {
        PreparedOutput& output = outputs.front();
        fs::Error error;
        const fs::LinkResult linked =
            fs::linkIfFree(*output.temporary, *folder, nativeName(0), &error);
        if (linked == fs::LinkResult::Linked) {
            m_guard.noteWritten(folder, nativeName(0));
            result.records.append(recordOf(0, false));
            return result;
        }
        if (linked == fs::LinkResult::Failed) {
            result.refusal = refusal(keys::kSave, output.fileName, error);
            return result;
        }
    }

    // What stands at each output's name; with many outputs, the looks are shared.
    std::vector<fs::Target> targets(outputs.size());
    m_forEach(outputs.size(),
              [&](size_t i) { targets[i] = fs::inspectTarget(*folder, nativeName(i)); });
    if (m_policy == OutputPolicy::DryRun)
        return plan(*folder, folderPath, outputs, targets);
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (m_policy == OutputPolicy::KeepExisting && targets[i].exists) {
            result.refusal = refusal(keys::kExists, outputs[i].fileName);
            return result;
        }
        if (m_guard.isProtected(targets[i]) ||
            (targets[i].exists && m_guard.isProtectedSpelling(*folder, nativeName(i)))) {
            result.refusal =
                refusal(keys::kSave, outputs[i].fileName, m_guard.reasonFor(targets[i]));
            return result;
        }
    }

    // Readying what replacing needs (permissions, a flush, a hidden name) is shared too;
    // nothing has changed at any name until it is all done.
    const bool holdReplaced = outputs.size() > kLongSeries;
    std::vector<fs::Handle> held(holdReplaced ? outputs.size() : 0);
    std::vector<char> ready(outputs.size(), 1);
    std::vector<fs::Error> errors(outputs.size());
    m_forEach(outputs.size(), [&](size_t i) {
        if (!targets[i].exists)
            return;
        ready[i] = fs::readyToReplace(*outputs[i].temporary, *folder, targets[i], &errors[i]);
        // Within the descriptors the batch can spare; the rest are freed by the renames.
        if (ready[i] && holdReplaced && qint64(i) < m_holdLimit)
            held[i] = fs::holdEntry(*folder, nativeName(i));
    });
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (!ready[i]) {
            result.refusal = refusal(keys::kSave, outputs[i].fileName, errors[i]);
            return result;
        }
    }

    // The renames, in order, on this thread: in one folder the kernel does them one at a
    // time. Descriptors are closed afterwards, shared, as they take no folder lock.
    std::vector<fs::Placed> placed(outputs.size());
    std::vector<fs::Handle> toClose(outputs.size());
    {
        const fs::FolderLock lock = fs::lockFolder(*folder);
        const fs::InterruptHold hold;
        size_t done = 0;
        for (; done < outputs.size(); ++done) {
            if (fs::commit(*outputs[done].temporary, *folder, nativeName(done), targets[done],
                           holdReplaced ? &toClose[done] : nullptr, &placed[done],
                           &errors[done]) != fs::CommitResult::Committed)
                break;
        }
        if (done < outputs.size()) {
            // Taken back in the reverse order, so that every name gets its old entry again.
            for (size_t i = done; i-- > 0;)
                fs::undo(*folder, placed[i]);
            result.refusal = refusal(keys::kSave, outputs[done].fileName, errors[done]);
            return result;
        }
        for (fs::Placed& one : placed)
            fs::settle(*folder, one);
    }
    if (holdReplaced)
        m_forEach(outputs.size(), [&](size_t i) {
            toClose[i] = fs::Handle();
            held[i] = fs::Handle();
        });
    for (size_t i = 0; i < outputs.size(); ++i) {
        m_guard.noteWritten(folder, nativeName(i));
        result.records.append(recordOf(i, targets[i].exists));
    }
    return result;
}

FileCommit OutputCommit::plan(const fs::Handle& folder, const QString& folderPath,
                              const std::deque<PreparedOutput>& outputs,
                              const std::vector<fs::Target>& targets)
{
    const auto nativeName = [&](size_t i) { return QFile::encodeName(outputs[i].fileName); };
    FileCommit result;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const QString path = paths::join(folderPath, outputs[i].fileName);
        // An earlier output of the batch, or a file of it, would not be replaced.
        if (m_planned.contains(path) || m_guard.isProtected(targets[i]) ||
            (targets[i].exists && m_guard.isProtectedSpelling(folder, nativeName(i)))) {
            result.refusal = refusal(keys::kSave, outputs[i].fileName,
                                     m_planned.contains(path) ? OutputGuard::Reason::WrittenByBatch
                                                              : m_guard.reasonFor(targets[i]));
            result.records.clear();
            return result;
        }
        result.records.append(OutputRecord{path, outputs[i].size, targets[i].exists});
        if (outputs[i].sameAsExisting) { // a run would leave that file as it is
            result.records.last().fate = OutputRecord::Fate::Unchanged;
            result.records.last().replaced = false;
        }
    }
    for (const OutputRecord& record : std::as_const(result.records))
        m_planned.insert(record.path);
    return result;
}

} // namespace ptcdrop
