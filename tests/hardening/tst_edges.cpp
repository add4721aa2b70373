// SPDX-License-Identifier: MIT
// Whole or nothing at the edges, on the real ptcdrop-cli: a disk that fills, a few
// descriptors, threads the system refuses, two processes writing into one folder.
#include "HardeningSupport.h"

#include "format/ContainerBuilder.h"
#include "engine/Messages.h"
#include "format/PtcFormat.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cerrno>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ptcdrop;
using namespace hardening;

namespace {

// Bytes that differ from piece to piece and from seed to seed, fast to make in bulk.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

// The containers `source` packs into, unpacked, as BASE_0.ptc, BASE_1.ptc, ...
QMap<QString, QByteArray> seriesOf(const QByteArray& source, const QByteArray& base)
{
    QMap<QString, QByteArray> pieces;
    for (qsizetype i = 0; i * ptc::kPayloadSize <= source.size(); ++i) {
        const QByteArray name = base + '_' + QByteArray::number(i);
        pieces.insert(QString::fromLatin1(name + ".ptc"),
                      convertDataToPTC(source.mid(i * ptc::kPayloadSize, ptc::kPayloadSize), name));
    }
    return pieces;
}

// The entries of `snapshot` whose name starts with `prefix`.
QMap<QString, QByteArray> startingWith(const QMap<QString, QByteArray>& snapshot,
                                       const QString& prefix)
{
    QMap<QString, QByteArray> found;
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
        if (it.key().startsWith(prefix))
            found.insert(it.key(), it.value());
    }
    return found;
}

// A tmpfs of `size` mounted on `path` until the returned guard goes; empty when none can
// be mounted here (not root, no mount namespace of our own).
std::shared_ptr<const QByteArray> mountTmpfs(const QString& path, const char* size)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray options = QByteArray("size=") + size;
    if (::geteuid() != 0 || ::mount("tmpfs", native.constData(), "tmpfs", 0, options.constData()))
        return {};
    return std::shared_ptr<const QByteArray>(new QByteArray(native), [](const QByteArray* point) {
        ::umount2(point->constData(), MNT_DETACH);
        delete point;
    });
}

// Lets every user into the folder and its files, for a run as another user.
bool openToAll(const QString& folder)
{
    if (::chmod(QFile::encodeName(folder).constData(), 0777) != 0)
        return false;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        if (::chmod(QFile::encodeName(info.filePath()).constData(), 0666) != 0)
            return false;
    }
    return true;
}

// A FAT file system in an image, mounted through FUSE as a user's memory stick may be: no
// unnamed files, no permission bits, names that fold letter case.
class FatImage
{
public:
    // False when it cannot be made or mounted here (no root, no /dev/fuse, the tools
    // missing): the caller skips.
    bool mount(const QString& folder)
    {
        const QString mkfs = QStandardPaths::findExecutable(
            QStringLiteral("mkfs.vfat"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        if (::geteuid() != 0 || mkfs.isEmpty() || fusefat.isEmpty() ||
            ::access("/dev/fuse", R_OK | W_OK) != 0)
            return false;
        const QString image = folder + QStringLiteral("/fat.img");
        m_point = folder + QStringLiteral("/fat");
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(32 << 20) || !QDir().mkdir(m_point))
            return false;
        file.close();
        QProcess format;
        format.start(mkfs, {QStringLiteral("-F"), QStringLiteral("16"), image});
        if (!format.waitForFinished(30000) || format.exitCode() != 0)
            return false;
        QProcess mounter;
        mounter.start(fusefat, {QStringLiteral("-o"), QStringLiteral("rw+"), image, m_point});
        // It goes into the background once the file system is mounted.
        m_mounted = mounter.waitForFinished(30000) && mounter.exitCode() == 0;
        return m_mounted;
    }
    ~FatImage()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_point).constData(), MNT_DETACH);
    }
    QString path(const QString& name) const { return m_point + u'/' + name; }
    QString point() const { return m_point; }

private:
    QString m_point;
    bool m_mounted = false;
};

// The names of temporaries in `folder`.
QStringList hiddenNames(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".ptcdrop*")}, QDir::Files | QDir::Hidden);
}

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

} // namespace

class EdgesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fullDisk_data();
    void fullDisk();
    void fewDescriptors_data();
    void fewDescriptors();
    void threadsRefused_data();
    void threadsRefused();
    void twoProcessesOneFolder();
    void fatConvertsAgain_data();
    void fatConvertsAgain();
    void caseFoldingGuard_data();
    void caseFoldingGuard();
    void fatDeadTemporaries();

private:
    QTranslator m_strings;
};

void EdgesTest::initTestCase()
{
    QVERIFY(loadStringTable(m_strings, QLocale(QLocale::English)));
    QCoreApplication::installTranslator(&m_strings);
}

// A disk that fills while a file's outputs are written: one "Save" for the file, naming
// the output that did not fit, with the system's reason; nothing of it is left, and a
// series it would have replaced stays whole.
void EdgesTest::fullDisk_data()
{
    QTest::addColumn<QByteArray>("size");    // of the tmpfs
    QTest::addColumn<bool>("earlierSeries"); // an older version's series is there
    QTest::addColumn<bool>("join");          // the pieces are joined, not packed

    // data.bin is 100,000 bytes: three containers of 49,200 bytes.
    // clang-format off
    QTest::newRow("new series")         << QByteArray("200k") << false << false;
    QTest::newRow("replacing a series") << QByteArray("320k") << true  << false;
    QTest::newRow("join")               << QByteArray("200k") << true  << true;
    // clang-format on
}

void EdgesTest::fullDisk()
{
    QFETCH(QByteArray, size);
    QFETCH(bool, earlierSeries);
    QFETCH(bool, join);

    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    const QString disk = outer.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(disk));
    const std::shared_ptr<const QByteArray> mounted = mountTmpfs(disk, size.constData());
    if (!mounted)
        QSKIP("no tmpfs can be mounted here (it needs root)");

    const QByteArray older = noise(100000, 1);
    if (earlierSeries) {
        const QMap<QString, QByteArray> pieces = seriesOf(older, "DATA");
        for (auto it = pieces.begin(); it != pieces.end(); ++it)
            QVERIFY(writeFile(disk + u'/' + it.key(), it.value()));
    }
    if (!join)
        QVERIFY(writeFile(disk + QStringLiteral("/data.bin"), noise(100000, 2)));
    const QMap<QString, QByteArray> before = snapshot(disk);

    const CliRun run =
        join ? runCli({QStringLiteral("--join"), disk + QStringLiteral("/DATA_0.ptc")})
             : runCli({QStringLiteral("--jobs"), QStringLiteral("1"),
                       disk + QStringLiteral("/data.bin")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errorLines.size(), 1);
    // The output that did not fit: the joined file, or one of the three pieces (which one
    // depends on how the file system counts its blocks).
    QStringList candidates;
    if (join)
        candidates.append(cliLine(disk + QStringLiteral("/DATA_0.ptc"), keys::kSave,
                                  QStringLiteral("DATA.dat"), ENOSPC));
    else
        for (int i = 0; i < 3; ++i)
            candidates.append(cliLine(disk + QStringLiteral("/data.bin"), keys::kSave,
                                      QStringLiteral("DATA_%1.ptc").arg(i), ENOSPC));
    QVERIFY2(candidates.contains(run.errorLines.first()), qPrintable(run.errorLines.first()));
    // Exactly what was there: no piece of the new version, no temporary file.
    QCOMPARE(snapshot(disk), before);
}

// With a descriptor limit of a dozen or so, a file of 500 pieces is still packed whole
// (and joined back), whatever the number of jobs asked for, over an earlier series too.
void EdgesTest::fewDescriptors_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("earlierSeries");

    // clang-format off
    QTest::newRow("16, one job")        << 16 << 1 << false;
    QTest::newRow("16, eight jobs")     << 16 << 8 << false;
    QTest::newRow("12, one job")        << 12 << 1 << false;
    QTest::newRow("12, eight jobs")     << 12 << 8 << false;
    QTest::newRow("16, replacing 500")  << 16 << 8 << true;
    // clang-format on
}

void EdgesTest::fewDescriptors()
{
    QFETCH(int, limit);
    QFETCH(int, jobs);
    QFETCH(bool, earlierSeries);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray source = noise(500 * ptc::kPayloadSize - 100, 3);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), source));
    if (earlierSeries) {
        for (int i = 0; i < 500; ++i)
            QVERIFY(writeFile(dir.filePath(QStringLiteral("DATA_%1.ptc").arg(i)), "older"));
    }
    const auto fewDescriptors = [limit] {
        const rlimit descriptors{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_NOFILE, &descriptors);
    };

    const CliRun pack = runCli(
        {QStringLiteral("--jobs"), QString::number(jobs), dir.filePath(QStringLiteral("data.bin"))},
        120000, fewDescriptors);
    QVERIFY(pack.finished);
    QCOMPARE(pack.errorLines, QStringList());
    QCOMPARE(pack.exitCode, 0);
    QMap<QString, QByteArray> expected = seriesOf(source, "DATA");
    QCOMPARE(expected.size(), 500);
    expected.insert(QStringLiteral("data.bin"), source);
    // Every piece, and nothing else: no temporary is left.
    QVERIFY(snapshot(dir.path()) == expected);

    const CliRun joined =
        runCli({QStringLiteral("--join"), QStringLiteral("--jobs"), QString::number(jobs),
                dir.filePath(QStringLiteral("DATA_0.ptc"))},
               120000, fewDescriptors);
    QVERIFY(joined.finished);
    QCOMPARE(joined.errorLines, QStringList());
    QCOMPARE(joined.exitCode, 0);
    const QByteArray data = readFile(dir.filePath(QStringLiteral("DATA.dat")));
    QCOMPARE(data.size(), 500 * ptc::kPayloadSize);
    QVERIFY(data.startsWith(source) && data.mid(source.size()) == QByteArray(100, '\0'));
}

// Threads the system refuses: the batch goes on with fewer, down to the one it has, and
// converts everything; nothing aborts.
void EdgesTest::threadsRefused_data()
{
    QTest::addColumn<bool>("unprivileged");   // one process for the user: no thread at all
    QTest::addColumn<qint64>("addressSpace"); // else an address space too small for eight

    // clang-format off
    QTest::newRow("one process for an unprivileged user") << true  << qint64(0);
    QTest::newRow("a small address space")                << false << qint64(90000) * 1024;
    // clang-format on
}

void EdgesTest::threadsRefused()
{
    QFETCH(bool, unprivileged);
    QFETCH(qint64, addressSpace);

    if (::geteuid() != 0 && unprivileged)
        QSKIP("running as another user needs root");
    if (addressSpace > 0 && kSanitized)
        QSKIP("a sanitizer's shadow memory needs more address space than the limit gives");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (unprivileged && setpriv.isEmpty())
        QSKIP("setpriv (util-linux) is not installed");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray large = noise(3 * ptc::kPayloadSize + 5, 4);
    const QByteArray small = noise(300, 5);
    const QByteArray container = convertDataToPTC(noise(1000, 6), "INNER");
    QVERIFY(writeFile(dir.filePath(QStringLiteral("large.bin")), large));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("small.txt")), small));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("box.ptc")), container));
    QVERIFY(openToAll(dir.path()));

    QProcess process;
    process.setChildProcessModifier([unprivileged, addressSpace] {
        if (unprivileged) {
            // Counted per user: the process itself is the one it may have.
            const rlimit processes{1, 1};
            ::setrlimit(RLIMIT_NPROC, &processes);
        } else {
            const rlimit memory{rlim_t(addressSpace), rlim_t(addressSpace)};
            ::setrlimit(RLIMIT_AS, &memory);
        }
    });
    // A leak check would need a thread of its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(environment);
    const QStringList arguments{
        QStringLiteral("--jobs"), QStringLiteral("8"), dir.filePath(QStringLiteral("large.bin")),
        dir.filePath(QStringLiteral("small.txt")), dir.filePath(QStringLiteral("box.ptc"))};
    if (unprivileged)
        process.start(setpriv, QStringList{QStringLiteral("--reuid=nobody"),
                                           QStringLiteral("--regid=nogroup"),
                                           QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                           QStringLiteral(PTCDROP_CLI)} +
                                   arguments);
    else
        process.start(QStringLiteral(PTCDROP_CLI), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QMap<QString, QByteArray> expected = seriesOf(large, "LARGE");
    expected.insert(QStringLiteral("SMALL.ptc"), convertDataToPTC(small, "SMALL"));
    expected.insert(QStringLiteral("INNER.dat"), container.mid(ptc::kHeaderSize));
    expected.insert(QStringLiteral("large.bin"), large);
    expected.insert(QStringLiteral("small.txt"), small);
    expected.insert(QStringLiteral("box.ptc"), container);
    QCOMPARE(snapshot(dir.path()), expected);
}

// Two processes started together pack two files of one output name into one folder: each
// series is committed whole under the folder's lock, so the one that stays is all of one
// file's pieces, whichever came last, and both report success.
void EdgesTest::twoProcessesOneFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr qsizetype kSize = 10 * 1000 * 1000;
    const QByteArray text = noise(kSize, 7);
    const QByteArray document = noise(kSize, 8);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.txt")), text));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.doc")), document));
    const QMap<QString, QByteArray> fromText = seriesOf(text, "NOTES");
    const QMap<QString, QByteArray> fromDocument = seriesOf(document, "NOTES");

    for (int attempt = 0; attempt < 12; ++attempt) {
        QProcess first;
        QProcess second;
        first.start(QStringLiteral(PTCDROP_CLI), {dir.filePath(QStringLiteral("notes.txt"))});
        second.start(QStringLiteral(PTCDROP_CLI), {dir.filePath(QStringLiteral("notes.doc"))});
        QVERIFY(first.waitForFinished(120000));
        QVERIFY(second.waitForFinished(120000));
        QCOMPARE(first.readAllStandardError(), QByteArray());
        QCOMPARE(second.readAllStandardError(), QByteArray());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        const QMap<QString, QByteArray> series =
            startingWith(snapshot(dir.path()), QStringLiteral("NOTES"));
        QVERIFY2(
            series == fromText || series == fromDocument,
            qPrintable(QStringLiteral("attempt %1: a series mixed from both files").arg(attempt)));
        // Only the two sources and the series: no temporary of either process is left.
        QCOMPARE(snapshot(dir.path()).size(), fromText.size() + 2);
    }
}

// On FAT, converting again over the outputs of an earlier run replaces them (the permission
// bits that cannot be carried over are no failure), in packing, extraction and join.
void EdgesTest::fatConvertsAgain_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("pack") << QStringLiteral("pack");
    QTest::newRow("extract") << QStringLiteral("extract");
    QTest::newRow("join") << QStringLiteral("join");
}

void EdgesTest::fatConvertsAgain()
{
    QFETCH(QString, operation);
    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    FatImage fat;
    if (!fat.mount(outer.path()))
        QSKIP("no FAT image can be mounted here (root, /dev/fuse, fusefat and mkfs.vfat)");

    const QByteArray source = noise(100000, 9);
    const QMap<QString, QByteArray> pieces = seriesOf(source, "DATA");
    const QByteArray container = convertDataToPTC(noise(700, 10), "INNER");
    QMap<QString, QByteArray> expected;
    QStringList arguments;
    if (operation == QLatin1StringView("pack")) {
        QVERIFY(writeFile(fat.path(QStringLiteral("data.bin")), source));
        arguments = QStringList{fat.path(QStringLiteral("data.bin"))};
        expected = pieces;
        expected.insert(QStringLiteral("data.bin"), source);
    } else if (operation == QLatin1StringView("extract")) {
        QVERIFY(writeFile(fat.path(QStringLiteral("box.ptc")), container));
        arguments = QStringList{fat.path(QStringLiteral("box.ptc"))};
        expected.insert(QStringLiteral("box.ptc"), container);
        expected.insert(QStringLiteral("INNER.dat"), container.mid(ptc::kHeaderSize));
    } else {
        for (auto it = pieces.begin(); it != pieces.end(); ++it)
            QVERIFY(writeFile(fat.path(it.key()), it.value()));
        arguments = QStringList{QStringLiteral("--join"), fat.path(QStringLiteral("DATA_0.ptc"))};
        expected = pieces;
        QByteArray joined;
        for (const QByteArray& piece : pieces)
            joined += piece.mid(ptc::kHeaderSize);
        expected.insert(QStringLiteral("DATA.dat"), joined);
    }
    for (int run = 0; run < 2; ++run) {
        const CliRun converted = runCli(arguments);
        QVERIFY(converted.finished);
        QCOMPARE(converted.errorLines, QStringList());
        QCOMPARE(converted.exitCode, 0);
        QVERIFY(snapshot(fat.point()) == expected);
    }
}

// notes.txt packs into NOTES.ptc. Where names fold case, that is the batch's notes.ptc,
// whatever identity the file system gives each spelling: "Save", and the container is
// extracted intact. Where they do not, NOTES.ptc is a file of its own.
void EdgesTest::caseFoldingGuard_data()
{
    QTest::addColumn<bool>("fat");
    QTest::newRow("FAT") << true;
    QTest::newRow("names kept apart") << false;
}

void EdgesTest::caseFoldingGuard()
{
    QFETCH(bool, fat);
    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    FatImage image;
    if (fat && !image.mount(outer.path()))
        QSKIP("no FAT image can be mounted here (root, /dev/fuse, fusefat and mkfs.vfat)");
    const QString folder = fat ? image.point() : outer.path();

    const QByteArray container = convertDataToPTC(noise(500, 11), "INNER");
    QVERIFY(writeFile(folder + QStringLiteral("/notes.txt"), "notes"));
    QVERIFY(writeFile(folder + QStringLiteral("/notes.ptc"), container));
    const CliRun run =
        runCli({folder + QStringLiteral("/notes.txt"), folder + QStringLiteral("/notes.ptc")});
    QVERIFY(run.finished);

    QMap<QString, QByteArray> expected{
        {QStringLiteral("notes.txt"), "notes"},
        {QStringLiteral("notes.ptc"), container},
        {QStringLiteral("INNER.dat"), container.mid(ptc::kHeaderSize)}};
    if (fat) {
        QCOMPARE(run.errorLines,
                 QStringList{cliLine(folder + QStringLiteral("/notes.txt"), keys::kSave,
                                     QStringLiteral("NOTES.ptc"), 0, keys::kSaveBatchFile)});
        QCOMPARE(run.exitCode, 1);
    } else {
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(run.exitCode, 0);
        expected.insert(QStringLiteral("NOTES.ptc"), convertDataToPTC("notes", "NOTES"));
    }
    QVERIFY(snapshot(folder) == expected);
}

// Where no unnamed temporary can be made, a process killed outright leaves named ones; the
// next run in that folder tells their process gone and removes them.
void EdgesTest::fatDeadTemporaries()
{
    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    FatImage fat;
    if (!fat.mount(outer.path()))
        QSKIP("no FAT image can be mounted here (root, /dev/fuse, fusefat and mkfs.vfat)");
    QVERIFY(writeFile(fat.path(QStringLiteral("large.bin")), noise(6 << 20, 12)));
    QVERIFY(writeFile(fat.path(QStringLiteral("small.txt")), "small"));

    QProcess killed;
    killed.start(QStringLiteral(PTCDROP_CLI), {fat.path(QStringLiteral("large.bin"))});
    QVERIFY(killed.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(hiddenNames(fat.point()).size() >= 5, 60000);
    killed.kill();
    QVERIFY(killed.waitForFinished(10000));
    QVERIFY(!hiddenNames(fat.point()).isEmpty());

    const CliRun later = runCli({fat.path(QStringLiteral("small.txt"))});
    QVERIFY(later.finished);
    QCOMPARE(later.exitCode, 0);
    QCOMPARE(hiddenNames(fat.point()), QStringList());
    QCOMPARE(readFile(fat.path(QStringLiteral("SMALL.ptc"))), convertDataToPTC("small", "SMALL"));
}

QTEST_GUILESS_MAIN(EdgesTest)
#include "tst_edges.moc"
