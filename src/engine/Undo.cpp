// SPDX-License-Identifier: MIT
// Taking back the last batch, file by file.
#include "engine/Undo.h"

#include "format/PathRules.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"

#include <QFile>

#include <map>
#include <vector>

namespace ptcdrop {
namespace {

using Fate = OutputRecord::Fate;

// One output to take back, and how far that has gone.
struct Step
{
    const OutputRecord* record = nullptr;
    const fs::Handle* folder = nullptr;
    QByteArray name;
    QByteArray hidden; // where the output is set aside, once it is
    bool restored = false;
};

bool takesBack(const OutputRecord& record)
{
    return record.fate == Fate::New || record.fate == Fate::Trashed;
}

bool asWritten(const OutputRecord& record, const std::optional<fs::EntryState>& state)
{
    return state && state->regularFile && state->identity.device == record.device &&
           state->identity.inode == record.inode && state->size == record.size &&
           state->modified == record.modified;
}

fs::TrashEntry trashEntryOf(const OutputRecord& record)
{
    return fs::TrashEntry{record.trashedTo, record.trashInfo};
}

// Every step done so far taken back, last first: each name gets its entry again.
void rollBack(std::vector<Step>& steps)
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->restored)
            fs::returnToTrash(trashEntryOf(*step->record), *step->folder, step->name);
        if (!step->hidden.isEmpty())
            fs::putBack(*step->folder, step->hidden, step->name);
    }
}

Alert problem(const OutputRecord& record, const fs::Error& error)
{
    return Alert{QString::fromLatin1(keys::kUndo), paths::lastComponent(record.path), error.text(),
                 record.path};
}

// Sets every output aside and brings back what each replaced; false, with all of it taken
// back, when a step failed or an output turned out changed after all.
bool takeBackSteps(std::vector<Step>& steps, UndoResult& result)
{
    fs::Error error;
    for (Step& step : steps) {
        std::optional<QByteArray> hidden = fs::setAside(*step.folder, step.name, &error);
        if (!hidden) {
            rollBack(steps);
            result.problems.append(problem(*step.record, error));
            return false;
        }
        step.hidden = *hidden;
        // What was set aside is what was checked, not a file that took its name since.
        if (!asWritten(*step.record, fs::entryState(*step.folder, step.hidden))) {
            rollBack(steps);
            result.kept.append(step.record->path);
            return false;
        }
    }
    for (Step& step : steps) {
        if (step.record->fate != Fate::Trashed)
            continue;
        if (!fs::restoreFromTrash(trashEntryOf(*step.record), *step.folder, step.name, &error,
                                  true)) {
            rollBack(steps);
            result.problems.append(problem(*step.record, error));
            return false;
        }
        step.restored = true;
    }
    return true;
}

void undoFile(const QList<OutputRecord>& records, UndoResult& result)
{
    std::map<QString, fs::Handle> folders;
    std::vector<Step> steps;
    QStringList changed;
    for (const OutputRecord& record : records) {
        if (!takesBack(record))
            continue;
        const QString folderPath = paths::removeLastComponent(record.path);
        auto folder = folders.find(folderPath);
        if (folder == folders.end()) {
            std::optional<fs::Handle> opened = fs::openFolder(folderPath);
            folder = folders.emplace(folderPath, opened ? std::move(*opened) : fs::Handle()).first;
        }
        const QByteArray name = QFile::encodeName(paths::lastComponent(record.path));
        if (!folder->second.isOpen() || !asWritten(record, fs::entryState(folder->second, name)))
            changed.append(record.path);
        steps.push_back(Step{&record, &folder->second, name, {}, false});
    }
    if (!changed.isEmpty()) {
        result.kept.append(changed);
        return;
    }
    if (steps.empty())
        return;
    // As a commit does: no other process's commit into the folder interleaves, and an
    // interrupt waits until the file is back whole or not at all.
    const fs::FolderLock lock = fs::lockFolder(*steps.front().folder);
    const fs::InterruptHold hold;
    if (!takeBackSteps(steps, result))
        return;
    for (const Step& step : steps) {
        fs::removeEntry(*step.folder, step.hidden);
        result.takenBack.append(step.record->path);
        if (step.restored) {
            fs::forgetTrashInfo(trashEntryOf(*step.record));
            ++result.restored;
        } else {
            ++result.removed;
        }
    }
}

} // namespace

UndoResult undoOutputs(const QList<QList<OutputRecord>>& files)
{
    UndoResult result;
    for (const QList<OutputRecord>& records : files)
        undoFile(records, result);
    return result;
}

} // namespace ptcdrop
