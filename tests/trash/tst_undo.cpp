// SPDX-License-Identifier: MIT
// Taking a batch back on real files: new outputs removed, trashed files put back, and a
// file any of whose outputs changed since left whole.
#include "engine/Undo.h"
#include "platform/Trash.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ptcdrop;
using Fate = OutputRecord::Fate;

namespace {

// The record the commit leaves for an output now at `path`.
OutputRecord recordOf(const QString& path, Fate fate, const fs::TrashEntry& trashed = {})
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    OutputRecord record{path, qint64(info.st_size), fate != Fate::New, fate};
    record.trashedTo = trashed.filePath;
    record.trashInfo = trashed.infoPath;
    record.device = quint64(info.st_dev);
    record.inode = quint64(info.st_ino);
    record.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return record;
}

quint64 inodeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

} // namespace

class UndoTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home.emplace();
        m_work.emplace();
        QVERIFY(m_home->isValid() && m_work->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path()));
    }

    void takesBackNewAndTrashed();
    void changedOutputKeepsItsFile_data();
    void changedOutputKeepsItsFile();
    void failedRestoreTakesBackTheFile();

private:
    // One source's outputs as a batch leaves them: `notes.ptc` new, and `GZ.dat` replacing
    // an older GZ.dat that went to the trash. Prefix tells the sources apart.
    QList<OutputRecord> writeBatchFile(const QString& prefix);
    QString path(const QString& name) const { return m_work->filePath(name); }

    std::optional<QTemporaryDir> m_home;
    std::optional<QTemporaryDir> m_work;
};

QList<OutputRecord> UndoTest::writeBatchFile(const QString& prefix)
{
    const QString fresh = path(prefix + QStringLiteral("notes.ptc"));
    const QString replacing = path(prefix + QStringLiteral("GZ.dat"));
    if (!writeFile(replacing, "edited by the user"))
        return {};
    const std::optional<fs::Handle> folder = fs::openFolder(m_work->path());
    const std::optional<fs::TrashPlace> trash = fs::trashFor(*folder, m_work->path());
    const std::optional<fs::TrashEntry> trashed =
        trash ? fs::moveToTrash(*trash, *folder, QFile::encodeName(prefix + "GZ.dat"), replacing)
              : std::nullopt;
    if (!trashed || !writeFile(fresh, "container") || !writeFile(replacing, "unpacked"))
        return {};
    return {recordOf(fresh, Fate::New), recordOf(replacing, Fate::Trashed, *trashed)};
}

void UndoTest::takesBackNewAndTrashed()
{
    const QList<OutputRecord> first = writeBatchFile(QStringLiteral("a-"));
    const QList<OutputRecord> second = writeBatchFile(QStringLiteral("b-"));
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 2);
    // An output that replaced without a copy, or left the file as it was, stays.
    QVERIFY(writeFile(path(QStringLiteral("kept.ptc")), "replaced"));
    const OutputRecord replaced = recordOf(path(QStringLiteral("kept.ptc")), Fate::Replaced);

    const UndoResult result = undoOutputs({first, second + QList<OutputRecord>{replaced}});
    QCOMPARE(result.removed, 2);
    QCOMPARE(result.restored, 2);
    QVERIFY(result.kept.isEmpty());
    QVERIFY(result.problems.isEmpty());
    for (const QString& prefix : {QStringLiteral("a-"), QStringLiteral("b-")}) {
        QVERIFY(!QFileInfo::exists(path(prefix + QStringLiteral("notes.ptc"))));
        QCOMPARE(readFile(path(prefix + QStringLiteral("GZ.dat"))),
                 QByteArray("edited by the user"));
    }
    QCOMPARE(readFile(path(QStringLiteral("kept.ptc"))), QByteArray("replaced"));
    // Nothing of the trash entries is left, and no hidden name in the folder.
    const QString trash = m_home->filePath(QStringLiteral("Trash"));
    QVERIFY(QDir(trash + QStringLiteral("/files")).isEmpty());
    QVERIFY(QDir(trash + QStringLiteral("/info")).isEmpty());
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void UndoTest::changedOutputKeepsItsFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("output"); // which output of the file changes
    QTest::newRow("new output edited") << QStringLiteral("edit") << 0;
    QTest::newRow("replacing output replaced") << QStringLiteral("replace") << 1;
    QTest::newRow("time stamp only") << QStringLiteral("touch") << 0;
    QTest::newRow("removed") << QStringLiteral("remove") << 1;
}

// Whole or nothing per file: one output changed since the batch keeps all of that file's
// outputs and its trashed file stays in the trash; the batch's other files are undone.
void UndoTest::changedOutputKeepsItsFile()
{
    QFETCH(QString, change);
    QFETCH(int, output);
    const QList<OutputRecord> first = writeBatchFile(QStringLiteral("a-"));
    const QList<OutputRecord> second = writeBatchFile(QStringLiteral("b-"));
    QCOMPARE(first.size(), 2);
    const QString changed = first[output].path;
    if (change == QLatin1StringView("edit")) {
        QVERIFY(writeFile(changed, "container, edited"));
    } else if (change == QLatin1StringView("replace")) {
        QVERIFY(writeFile(changed + QStringLiteral(".new"), "unpacked"));
        QVERIFY(::rename(QFile::encodeName(changed + QStringLiteral(".new")).constData(),
                         QFile::encodeName(changed).constData()) == 0);
    } else if (change == QLatin1StringView("touch")) {
        const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(changed).constData(), times, 0), 0);
    } else {
        QVERIFY(QFile::remove(changed));
    }

    const UndoResult result = undoOutputs({first, second});
    QCOMPARE(result.kept, QStringList{changed});
    QCOMPARE(result.removed, 1);
    QCOMPARE(result.restored, 1);
    QVERIFY(result.problems.isEmpty());
    if (output == 1)
        QCOMPARE(inodeOf(first[0].path), first[0].inode);
    else
        QCOMPARE(inodeOf(first[1].path), first[1].inode);
    QCOMPARE(readFile(first[1].trashedTo), QByteArray("edited by the user"));
    QVERIFY(QFileInfo::exists(first[1].trashInfo));
    QCOMPARE(readFile(path(QStringLiteral("b-GZ.dat"))), QByteArray("edited by the user"));
}

// A trash entry gone since (the trash was emptied): the file's new output, already set
// aside, comes back too, and the problem is told with the system's reason.
void UndoTest::failedRestoreTakesBackTheFile()
{
    const QList<OutputRecord> records = writeBatchFile(QString());
    QCOMPARE(records.size(), 2);
    QVERIFY(QFile::remove(records[1].trashedTo));

    const UndoResult result = undoOutputs({records});
    QCOMPARE(result.removed, 0);
    QCOMPARE(result.restored, 0);
    QCOMPARE(result.problems.size(), 1);
    QCOMPARE(result.problems[0].key, QStringLiteral("Undo"));
    QCOMPARE(result.problems[0].argument, QStringLiteral("GZ.dat"));
    QVERIFY(!result.problems[0].reason.isEmpty());
    for (const OutputRecord& record : records)
        QCOMPARE(inodeOf(record.path), record.inode);
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

QTEST_GUILESS_MAIN(UndoTest)
#include "tst_undo.moc"
