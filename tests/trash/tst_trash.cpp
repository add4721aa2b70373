// SPDX-License-Identifier: MIT
// The desktop trash on real folders: the home trash on a private XDG_DATA_HOME, a volume's
// own trash on a small tmpfs mounted here (as root; skipped otherwise), names that clash,
// and the .trashinfo read back against the shared format.
#include "platform/Trash.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ptcdrop;

namespace {

// A small tmpfs mounted on a fresh folder for the test's lifetime: a second file system.
class Tmpfs
{
public:
    Tmpfs()
    {
        if (::getuid() == 0 && m_dir.isValid())
            m_mounted = QProcess::execute(QStringLiteral("mount"),
                                          {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                           QStringLiteral("-o"), QStringLiteral("size=1m"),
                                           QStringLiteral("tmpfs"), m_dir.path()}) == 0;
    }
    ~Tmpfs()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    bool makeReadOnly()
    {
        return QProcess::execute(
                   QStringLiteral("mount"),
                   {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dir.path()}) == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A FAT image mounted through FUSE, as a memory stick may be: no links, no permission bits.
class FatVolume
{
public:
    FatVolume()
    {
        const QString mkfs = QStandardPaths::findExecutable(
            QStringLiteral("mkfs.vfat"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        if (::geteuid() != 0 || mkfs.isEmpty() || fusefat.isEmpty() || !m_dir.isValid() ||
            ::access("/dev/fuse", R_OK | W_OK) != 0)
            return;
        const QString image = m_dir.filePath(QStringLiteral("fat.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(32 << 20) ||
            !QDir(m_dir.path()).mkdir(QStringLiteral("fat")))
            return;
        file.close();
        if (QProcess::execute(mkfs, {QStringLiteral("-F"), QStringLiteral("16"), image}) != 0)
            return;
        // fusefat goes into the background once the file system is mounted.
        m_mounted = QProcess::execute(
                        fusefat, {QStringLiteral("-o"), QStringLiteral("rw+"), image, path()}) == 0;
    }
    ~FatVolume()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    }
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.filePath(QStringLiteral("fat")); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// What a .trashinfo says, once checked against the format every desktop reads: the group
// line, then Path (URL-escaped: no byte outside the unreserved set but "/" and "%XX") and
// DeletionDate (local time, to the second), nothing else.
struct TrashInfo
{
    QByteArray path; // unescaped
    QDateTime deleted;
};

std::optional<TrashInfo> readTrashInfo(const QString& infoPath)
{
    const QList<QByteArray> lines = readFile(infoPath).split('\n');
    if (lines.size() != 4 || lines[0] != "[Trash Info]" || !lines[1].startsWith("Path=") ||
        !lines[2].startsWith("DeletionDate=") || !lines[3].isEmpty())
        return std::nullopt;
    const QByteArray escaped = lines[1].mid(5);
    static const QRegularExpression uriChars(
        QStringLiteral("^([A-Za-z0-9\\-_.!~*'()/]|%[0-9A-F]{2})+$"));
    if (!uriChars.match(QString::fromLatin1(escaped)).hasMatch())
        return std::nullopt;
    const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)),
                                                    QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!deleted.isValid())
        return std::nullopt;
    return TrashInfo{QByteArray::fromPercentEncoding(escaped), deleted};
}

QString canonicalFolder(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class TrashTest : public QObject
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

    void homeTrash_data();
    void homeTrash();
    void nameClash();
    void volumeTrash_data();
    void volumeTrash();
    void noTrash_data();
    void noTrash();
    void failedMoveLeavesNothing();
    void manyAtOnce();
    void fatVolume();

private:
    std::optional<QTemporaryDir> m_home;
    std::optional<QTemporaryDir> m_work;
};

void TrashTest::homeTrash_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("GZ.dat");
    QTest::newRow("escaped") << QStringLiteral("a b%25 ü#?.txt");
}

// The commit sets the replaced file aside under a hidden name first: the entry goes to the
// trash under its original name, with its absolute path, and comes back from there.
void TrashTest::homeTrash()
{
    QFETCH(QString, name);
    const QString path = m_work->filePath(name);
    QVERIFY(writeFile(m_work->filePath(QStringLiteral(".set-aside")), "old bytes"));
    const std::optional<fs::Handle> folder = fs::openFolder(m_work->path());
    QVERIFY(folder);

    const std::optional<fs::TrashPlace> trash = fs::trashFor(*folder, m_work->path());
    QVERIFY(trash);
    QCOMPARE(trash->root, m_home->filePath(QStringLiteral("Trash")));
    QVERIFY(trash->topDirectory.isEmpty());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const std::optional<fs::TrashEntry> entry =
        fs::moveToTrash(*trash, *folder, ".set-aside", path);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY(entry);
    QCOMPARE(entry->filePath, trash->root + QStringLiteral("/files/") + name);
    QCOMPARE(entry->infoPath,
             trash->root + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    QVERIFY(!QFileInfo::exists(m_work->filePath(QStringLiteral(".set-aside"))));
    QCOMPARE(readFile(entry->filePath), QByteArray("old bytes"));
    const std::optional<TrashInfo> info = readTrashInfo(entry->infoPath);
    QVERIFY(info);
    QCOMPARE(info->path, QFile::encodeName(canonicalFolder(m_work->path()) + u'/' + name));
    QVERIFY(info->deleted >= before && info->deleted <= after);

    QVERIFY(fs::restoreFromTrash(*entry, *folder, QFile::encodeName(name)));
    QCOMPARE(readFile(path), QByteArray("old bytes"));
    QVERIFY(!QFileInfo::exists(entry->filePath));
    QVERIFY(!QFileInfo::exists(entry->infoPath));
}

// A name the trash holds already, or holds in files/ alone, gets a free one; a restore never
// replaces a file that took the name since.
void TrashTest::nameClash()
{
    const std::optional<fs::Handle> folder = fs::openFolder(m_work->path());
    QVERIFY(folder);
    const std::optional<fs::TrashPlace> trash = fs::trashFor(*folder, m_work->path());
    QVERIFY(trash);
    QVERIFY(writeFile(trash->root + QStringLiteral("/files/notes.2.txt"), "orphan"));
    const QString path = m_work->filePath(QStringLiteral("notes.txt"));
    QList<fs::TrashEntry> entries;
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second")}) {
        QVERIFY(writeFile(path, bytes));
        const std::optional<fs::TrashEntry> entry =
            fs::moveToTrash(*trash, *folder, "notes.txt", path);
        QVERIFY(entry);
        entries.append(*entry);
    }
    QCOMPARE(QFileInfo(entries[0].filePath).fileName(), QStringLiteral("notes.txt"));
    QCOMPARE(QFileInfo(entries[1].filePath).fileName(), QStringLiteral("notes.3.txt"));
    QCOMPARE(readFile(entries[0].filePath), QByteArray("first"));
    QCOMPARE(readFile(entries[1].filePath), QByteArray("second"));
    QCOMPARE(readFile(trash->root + QStringLiteral("/files/notes.2.txt")), QByteArray("orphan"));
    for (const fs::TrashEntry& entry : entries) {
        const std::optional<TrashInfo> info = readTrashInfo(entry.infoPath);
        QVERIFY(info);
        QCOMPARE(info->path, QFile::encodeName(canonicalFolder(m_work->path())) + "/notes.txt");
    }

    QVERIFY(fs::restoreFromTrash(entries[1], *folder, "notes.txt"));
    fs::Error error;
    QVERIFY(!fs::restoreFromTrash(entries[0], *folder, "notes.txt", &error));
    QCOMPARE(error.code, EEXIST);
    QCOMPARE(readFile(path), QByteArray("second"));
    QCOMPARE(readFile(entries[0].filePath), QByteArray("first"));
    QVERIFY(readTrashInfo(entries[0].infoPath));
}

void TrashTest::volumeTrash_data()
{
    QTest::addColumn<QString>("shared");   // what $topdir/.Trash is: "", "sticky", "plain", "link"
    QTest::addColumn<QString>("expected"); // the trash used, under $topdir
    const QString uid = QString::number(::getuid());
    QTest::newRow("none") << QString() << QStringLiteral(".Trash-") + uid;
    QTest::newRow("administrator's") << QStringLiteral("sticky") << QStringLiteral(".Trash/") + uid;
    QTest::newRow("not sticky") << QStringLiteral("plain") << QStringLiteral(".Trash-") + uid;
    QTest::newRow("a link") << QStringLiteral("link") << QStringLiteral(".Trash-") + uid;
}

// A file on another file system goes to that volume's trash, its path relative to the
// volume's top folder: a trash a rename can reach, and one the volume carries along.
void TrashTest::volumeTrash()
{
    QFETCH(QString, shared);
    QFETCH(QString, expected);
    Tmpfs volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a tmpfs");
    const QDir top(volume.path());
    if (shared == QLatin1StringView("sticky") || shared == QLatin1StringView("plain")) {
        QVERIFY(top.mkdir(QStringLiteral(".Trash")));
        QCOMPARE(::chmod(QFile::encodeName(top.filePath(QStringLiteral(".Trash"))).constData(),
                         shared == QLatin1StringView("sticky") ? 01777 : 0777),
                 0);
    } else if (shared == QLatin1StringView("link")) {
        QVERIFY(top.mkdir(QStringLiteral("elsewhere")));
        ::chmod(QFile::encodeName(top.filePath(QStringLiteral("elsewhere"))).constData(), 01777);
        QVERIFY(QFile::link(top.filePath(QStringLiteral("elsewhere")),
                            top.filePath(QStringLiteral(".Trash"))));
    }
    QVERIFY(top.mkpath(QStringLiteral("sub/deeper")));
    const QString folderPath = top.filePath(QStringLiteral("sub/deeper"));
    QVERIFY(writeFile(folderPath + QStringLiteral("/GZ.dat"), "edited"));
    const std::optional<fs::Handle> folder = fs::openFolder(folderPath);
    QVERIFY(folder);

    const std::optional<fs::TrashPlace> trash = fs::trashFor(*folder, folderPath);
    QVERIFY(trash);
    QCOMPARE(trash->root, canonicalFolder(volume.path()) + u'/' + expected);
    QCOMPARE(trash->topDirectory, canonicalFolder(volume.path()));
    struct stat made
    {
    };
    QCOMPARE(::stat(QFile::encodeName(trash->root).constData(), &made), 0);
    QCOMPARE(made.st_mode & 0777, 0700u);
    const std::optional<fs::TrashEntry> entry =
        fs::moveToTrash(*trash, *folder, "GZ.dat", folderPath + QStringLiteral("/GZ.dat"));
    QVERIFY(entry);
    const std::optional<TrashInfo> info = readTrashInfo(entry->infoPath);
    QVERIFY(info);
    QCOMPARE(info->path, QByteArray("sub/deeper/GZ.dat"));
    QCOMPARE(readFile(entry->filePath), QByteArray("edited"));
    QVERIFY(fs::restoreFromTrash(*entry, *folder, "GZ.dat"));
    QCOMPARE(readFile(folderPath + QStringLiteral("/GZ.dat")), QByteArray("edited"));
}

void TrashTest::noTrash_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("read-only volume") << QStringLiteral("read-only");
    QTest::newRow("volume trash is a link") << QStringLiteral("volume link");
    QTest::newRow("home trash is a file") << QStringLiteral("home file");
}

// Where no trash can be had, there is no result: the caller replaces without a copy, and
// nothing of a trash is left half made.
void TrashTest::noTrash()
{
    QFETCH(QString, situation);
    Tmpfs volume;
    QString folderPath = m_work->path();
    if (situation == QLatin1StringView("home file")) {
        QVERIFY(writeFile(m_home->filePath(QStringLiteral("Trash")), "not a folder"));
    } else {
        if (!volume.isMounted())
            QSKIP("needs root to mount a tmpfs");
        folderPath = volume.path();
        const QString uid = QString::number(::getuid());
        if (situation == QLatin1StringView("volume link"))
            QVERIFY(QFile::link(m_work->path(), folderPath + QStringLiteral("/.Trash-") + uid));
        QVERIFY(writeFile(folderPath + QStringLiteral("/GZ.dat"), "edited"));
        if (situation == QLatin1StringView("read-only"))
            QVERIFY(volume.makeReadOnly());
    }
    const std::optional<fs::Handle> folder = fs::openFolder(folderPath);
    QVERIFY(folder);
    fs::Error error;
    QVERIFY(!fs::trashFor(*folder, folderPath, &error));
    QVERIFY(error.code != 0);
    QVERIFY(QDir(m_work->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A move that fails (the entry is gone) leaves no .trashinfo behind that would list it.
void TrashTest::failedMoveLeavesNothing()
{
    const std::optional<fs::Handle> folder = fs::openFolder(m_work->path());
    QVERIFY(folder);
    const std::optional<fs::TrashPlace> trash = fs::trashFor(*folder, m_work->path());
    QVERIFY(trash);
    fs::Error error;
    QVERIFY(!fs::moveToTrash(*trash, *folder, "missing", m_work->filePath(QStringLiteral("x")),
                             &error));
    QCOMPARE(error.code, ENOENT);
    QVERIFY(QDir(trash->root + QStringLiteral("/info")).isEmpty());
    QVERIFY(QDir(trash->root + QStringLiteral("/files")).isEmpty());
}

// A long series replaced at once: each entry in the trash under a free name with its own
// .trashinfo, and one that cannot be moved leaves nothing there.
void TrashTest::manyAtOnce()
{
    const std::optional<fs::Handle> folder = fs::openFolder(m_work->path());
    QVERIFY(folder);
    const std::optional<fs::TrashPlace> trash = fs::trashFor(*folder, m_work->path());
    QVERIFY(trash);
    QVERIFY(writeFile(trash->root + QStringLiteral("/info/P_3.ptc.trashinfo"), "taken"));
    QList<QByteArray> hidden;
    QStringList originals;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("P_%1.ptc").arg(i);
        hidden.append(".aside-" + QByteArray::number(i));
        originals.append(m_work->filePath(name));
        if (i != 7)
            QVERIFY(
                writeFile(m_work->filePath(QString::fromLatin1(hidden.last())), name.toLatin1()));
    }
    const std::vector<std::optional<fs::TrashEntry>> moved =
        fs::moveAllToTrash(*trash, *folder, hidden, originals);
    QCOMPARE(moved.size(), size_t(40));
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("P_%1.ptc").arg(i);
        if (i == 7) {
            QVERIFY(!moved[7]);
            QVERIFY(!QFileInfo::exists(trash->root + QStringLiteral("/info/P_7.ptc.trashinfo")));
            continue;
        }
        QVERIFY(moved[size_t(i)]);
        QCOMPARE(readFile(moved[size_t(i)]->filePath), name.toLatin1());
        const std::optional<TrashInfo> info = readTrashInfo(moved[size_t(i)]->infoPath);
        QVERIFY(info);
        QCOMPARE(info->path, QFile::encodeName(canonicalFolder(m_work->path()) + u'/' + name));
    }
    QCOMPARE(QFileInfo(moved[3]->filePath).fileName(), QStringLiteral("P_3.2.ptc"));
    QVERIFY(QDir(m_work->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A FAT volume has neither links nor an atomic rename that keeps a name: the entry still
// goes to the volume's .Trash-$uid, and never replaces a name when it comes back.
void TrashTest::fatVolume()
{
    FatVolume volume;
    if (!volume.isMounted())
        QSKIP("no FAT image can be mounted here (root, /dev/fuse, fusefat and mkfs.vfat)");
    const QString folderPath = volume.path() + QStringLiteral("/sub");
    QVERIFY(QDir().mkdir(folderPath));
    QVERIFY(writeFile(folderPath + QStringLiteral("/GZ.dat"), "edited"));
    const std::optional<fs::Handle> folder = fs::openFolder(folderPath);
    QVERIFY(folder);
    const std::optional<fs::TrashPlace> trash = fs::trashFor(*folder, folderPath);
    QVERIFY(trash);
    QCOMPARE(trash->root, canonicalFolder(volume.path()) + QStringLiteral("/.Trash-") +
                              QString::number(::getuid()));
    const std::optional<fs::TrashEntry> entry =
        fs::moveToTrash(*trash, *folder, "GZ.dat", folderPath + QStringLiteral("/GZ.dat"));
    QVERIFY(entry);
    QVERIFY(!QFileInfo::exists(folderPath + QStringLiteral("/GZ.dat")));
    const std::optional<TrashInfo> info = readTrashInfo(entry->infoPath);
    QVERIFY(info);
    QCOMPARE(info->path, QByteArray("sub/GZ.dat"));

    QVERIFY(writeFile(folderPath + QStringLiteral("/GZ.dat"), "new"));
    QVERIFY(!fs::restoreFromTrash(*entry, *folder, "GZ.dat"));
    QCOMPARE(readFile(folderPath + QStringLiteral("/GZ.dat")), QByteArray("new"));
    QVERIFY(QFile::remove(folderPath + QStringLiteral("/GZ.dat")));
    QVERIFY(fs::restoreFromTrash(*entry, *folder, "GZ.dat"));
    QCOMPARE(readFile(folderPath + QStringLiteral("/GZ.dat")), QByteArray("edited"));
    QVERIFY(!QFileInfo::exists(entry->infoPath));
}

QTEST_GUILESS_MAIN(TrashTest)
#include "tst_trash.moc"
