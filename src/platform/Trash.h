// SPDX-License-Identifier: MIT
// The desktop trash: where a file a run replaces goes, and how it comes back.
#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The trash as desktops share it: the home trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash) for a file on the home trash's file system; on another file system
// the volume's own, $topdir/.Trash/$uid where an administrator made $topdir/.Trash (sticky,
// not a link), else $topdir/.Trash-$uid. An entry is files/NAME plus info/NAME.trashinfo
// ([Trash Info], Path percent-encoded, absolute in the home trash and relative to $topdir in
// a volume's, DeletionDate local time YYYY-MM-DDThh:mm:ss). A name already in the trash gets
// a free one: the .trashinfo is created first, exclusively, and claims the name.
namespace ptcdrop::fs {

// One trash that can take entries of one folder (same file system), its folders made.
struct TrashPlace
{
    QString root;         // the trash folder itself (holds files/ and info/)
    QString topDirectory; // the volume's top folder for a volume trash; empty for home
    quint64 device = 0;   // the file system it serves
};

// The trash for files of `folder` (whose absolute path is `folderPath`); made where missing.
// No result where none can be had (read-only, no right to make .Trash-$uid, a link where a
// folder should be): the caller then replaces without a copy.
std::optional<TrashPlace> trashFor(const Handle& folder, const QString& folderPath,
                                   Error* error = nullptr);

// Where an entry went in the trash.
struct TrashEntry
{
    QString filePath; // absolute: <root>/files/<name>
    QString infoPath; // absolute: <root>/info/<name>.trashinfo
};

// Moves the entry `entryName` of `folder` (possibly a hidden name the commit set it aside
// under) into `trash` as the file that was at `originalPath` (absolute): claims a free name
// by creating its .trashinfo, flushes it, then renames the entry into files/. No result,
// and nothing left behind, when it failed.
std::optional<TrashEntry> moveToTrash(const TrashPlace& trash, const Handle& folder,
                                      const QByteArray& entryName, const QString& originalPath,
                                      Error* error = nullptr);

// The same for many entries of `folder` at once (a long series an output replaces), with
// `originalPaths` beside `entryNames`: every .trashinfo is claimed first and they reach the
// disk together, before any entry moves. One result per entry, none where its move failed
// (nothing of it left in the trash); `error` tells the last failure.
std::vector<std::optional<TrashEntry>> moveAllToTrash(const TrashPlace& trash, const Handle& folder,
                                                      const QList<QByteArray>& entryNames,
                                                      const QStringList& originalPaths,
                                                      Error* error = nullptr);

// Takes a trash entry back to `name` in `folder` if nothing stands there (never replaces),
// and removes its .trashinfo (unless `keepInfo`: one of several steps that may yet be taken
// back, see returnToTrash); false, and the entry left in the trash, when it could not.
bool restoreFromTrash(const TrashEntry& entry, const Handle& folder, const QByteArray& name,
                      Error* error = nullptr, bool keepInfo = false);

// Taking a batch back, whole or nothing per file, needs steps that can each be reversed.

// The entry `name` of `folder` as it is now (not followed through a link).
struct EntryState
{
    FileIdentity identity;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    bool regularFile = false;
};
std::optional<EntryState> entryState(const Handle& folder, const QByteArray& name);
// Renames `name` to a fresh hidden name in the same folder, and gives that name.
std::optional<QByteArray> setAside(const Handle& folder, const QByteArray& name,
                                   Error* error = nullptr);
// Renames `hidden` back to `name`, if nothing took that name meanwhile.
bool putBack(const Handle& folder, const QByteArray& hidden, const QByteArray& name,
             Error* error = nullptr);
// Removes the entry `name` of `folder` for good.
bool removeEntry(const Handle& folder, const QByteArray& name, Error* error = nullptr);
// Takes back a restoreFromTrash(..., keepInfo = true): `name` goes back to the trash entry.
bool returnToTrash(const TrashEntry& entry, const Handle& folder, const QByteArray& name,
                   Error* error = nullptr);
// The entry restored for good: its .trashinfo goes.
void forgetTrashInfo(const TrashEntry& entry);

} // namespace ptcdrop::fs
