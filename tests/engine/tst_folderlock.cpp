// SPDX-License-Identifier: MIT
// The lock that keeps two runs' commits into one folder apart, as a batch keeps it: its file
// opened once and locked for each commit.
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <sys/stat.h>

using namespace ptcdrop;

class TestFolderLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keptFileLocksForEachCommit();
    void lockFileRemovedBetweenCommits();

private:
    // The lock file of m_folder, where the lock takes it.
    QByteArray lockPath() const;
    // Whether a lock taken through `run` had to wait for another holder (it gives up after a moment).
    static bool waits(fs::RunHold& run, const fs::Handle& folder);

    std::optional<QTemporaryDir> m_dir;
    std::optional<fs::Handle> m_folder;
    QByteArray m_savedRuntime;
};

void TestFolderLock::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("runtime")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("folder")));
    QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->filePath(QStringLiteral("runtime"))));
    m_folder = fs::openFolder(m_dir->filePath(QStringLiteral("folder")));
    QVERIFY(m_folder.has_value());
}

void TestFolderLock::cleanup()
{
    m_folder.reset();
    qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    m_dir.reset();
}

QByteArray TestFolderLock::lockPath() const
{
    struct stat info = {};
    if (::stat(QFile::encodeName(m_dir->filePath(QStringLiteral("folder"))).constData(), &info) !=
        0)
        return {};
    return QFile::encodeName(m_dir->filePath(QStringLiteral("runtime"))) + "/ptcdrop-" +
           QByteArray::number(qulonglong(info.st_dev)) + '-' +
           QByteArray::number(qulonglong(info.st_ino)) + ".lock";
}

bool TestFolderLock::waits(fs::RunHold& run, const fs::Handle& folder)
{
    bool waited = false;
    fs::LockWait wait;
    wait.waiting = [&waited] { waited = true; };
    wait.limitMs = 20;
    const fs::FolderLock lock(run, folder, wait);
    return waited;
}

// Let go at the end of each commit, the kept lock file is taken again by the next one, and
// a lock held meanwhile by another (a run of its own lock file) makes it wait.
void TestFolderLock::keptFileLocksForEachCommit()
{
    fs::RunHold run(*m_folder);
    QVERIFY(!waits(run, *m_folder));
    QVERIFY(!waits(run, *m_folder)); // let go by the one before
    {
        const fs::FolderLock other = fs::lockFolder(*m_folder);
        QVERIFY(waits(run, *m_folder));
    }
    QVERIFY(!waits(run, *m_folder));
}

// The lock file removed while a batch keeps it open (a clean-up of old files), and made anew
// by another run that holds it: the batch's next commit waits for that run, as it would
// had it opened the lock file by its name.
void TestFolderLock::lockFileRemovedBetweenCommits()
{
    fs::RunHold run(*m_folder);
    QVERIFY(!waits(run, *m_folder));
    const QByteArray path = lockPath();
    QVERIFY(QFile::exists(QFile::decodeName(path)));
    QVERIFY(::unlink(path.constData()) == 0);
    const fs::FolderLock other = fs::lockFolder(*m_folder);
    QVERIFY(QFile::exists(QFile::decodeName(path)));
    QVERIFY(waits(run, *m_folder));
}

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"
