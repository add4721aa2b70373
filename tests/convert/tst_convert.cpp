// SPDX-License-Identifier: MIT
// Tests of the conversion core on real files: classification, naming, packing, extraction,
// output safety, message texts and the order of events over a batch.
#include "format/Classification.h"
#include "format/ContainerBuilder.h"
#include "ConversionHarness.h"
#include "format/Extraction.h"
#include "platform/FileSystem.h"
#include "codec/Gzip.h"
#include "engine/Messages.h"
#include "format/Naming.h"
#include "format/PathRules.h"
#include "format/PtcFormat.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ptcdrop;

namespace {

constexpr qsizetype kPiece = 49152;
constexpr qsizetype kContainer = 49200;

QByteArray noise(qsizetype size, quint32 seed = 1)
{
    QRandomGenerator generator(seed);
    QByteArray result(size, Qt::Uninitialized);
    for (char& byte : result)
        byte = char(generator.generate() & 0xFF);
    return result;
}

QByteArray zeros(qsizetype size)
{
    return QByteArray(size, '\0');
}

// Text that gzip shrinks a great deal.
QByteArray prose(qsizetype size)
{
    QByteArray result;
    for (int line = 0; result.size() < size; ++line)
        result += "Line " + QByteArray::number(line % 97) + " of the notes, kept for packing.\n";
    result.truncate(size);
    return result;
}

// Words in a random order: gzip shrinks them about 3:1, as it does prose of its own.
QByteArray words(qsizetype size, quint32 seed)
{
    static const QList<QByteArray> vocabulary =
        QByteArray("the of and to in a is that for it as was with be by on not this are or from "
                   "at which but have an they you were one all can has been if more when will "
                   "would who so no file folder piece batch stream gzip pack")
            .split(' ');
    QRandomGenerator generator(seed);
    QByteArray result;
    result.reserve(size + 16);
    while (result.size() < size) {
        result += vocabulary[generator.bounded(int(vocabulary.size()))];
        result += generator.bounded(11) == 0 ? ".\n" : " ";
    }
    result.truncate(size);
    return result;
}

// Every entry of a folder, hidden ones, links and FIFOs included, sorted.
QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Every file below `root`, as paths relative to it, sorted.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QByteArray patched(QByteArray bytes, qsizetype offset, const QByteArray& with)
{
    bytes.replace(offset, with.size(), with);
    return bytes;
}

QByteArray withDataSize(const QByteArray& container, quint16 dataSize)
{
    QByteArray field(2, '\0');
    field[0] = char(dataSize & 0xFF);
    field[1] = char(dataSize >> 8);
    return patched(container, 4, field);
}

QByteArray withNameField(const QByteArray& container, QByteArray field)
{
    field.append(zeros(8 - field.size()));
    return patched(container, 12, field);
}

// The container cut to `size` bytes, or lengthened with bytes that are not zero.
QByteArray sizedTo(QByteArray bytes, qsizetype size)
{
    if (size <= bytes.size())
        bytes.truncate(size);
    else
        bytes.append(noise(size - bytes.size(), 7));
    return bytes;
}

// Writes `bytes` at `path` the way the batch writes an output: a temporary in the folder,
// held open or (with `named`) given a hidden name until it is committed.
bool writeAsOutput(const QString& path, const QByteArray& bytes, bool named)
{
    const std::optional<fs::Handle> folder = fs::openFolder(paths::removeLastComponent(path));
    if (!folder)
        return false;
    std::optional<fs::Temporary> temporary = fs::createTemporary(*folder, false);
    if (!temporary || !fs::writeAll(*temporary, bytes) || !fs::finishWriting(*temporary, !named))
        return false;
    const QByteArray name = QFile::encodeName(paths::lastComponent(path));
    return fs::commit(*temporary, *folder, name, fs::inspectTarget(*folder, name)) ==
           fs::CommitResult::Committed;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Lowers the file size limit for its lifetime, with SIGXFSZ ignored so that a write past
// the limit fails with EFBIG instead of ending the process. It holds for root too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};

// Lowers the limit on open descriptors for its lifetime: the batch then holds fewer outputs
// unnamed, and names the rest until their commit.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t count)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(count, m_saved.rlim_cur);
        m_active = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
};

// Temporaries this process holds open unnamed in `folder`.
int unnamedTemporaries(const QString& folder)
{
    const QByteArray prefix = QFile::encodeName(QDir(folder).absolutePath()) + "/#";
    int count = 0;
    for (const QString& fd :
         QDir(QStringLiteral("/proc/self/fd"))
             .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096] = {};
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        const QByteArray shown(target, std::max<ssize_t>(length, 0));
        count += shown.startsWith(prefix) && shown.endsWith("(deleted)") ? 1 : 0;
    }
    return count;
}

// An alert sink that keeps the first alert up until released, as a message box does.
class WaitingSink : public AlertSink
{
public:
    void alert(const Alert& alert) override
    {
        std::unique_lock lock(m_mutex);
        alerts.append(alert.key + u' ' + alert.argument.value_or(QString()));
        m_up = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    bool waitUntilUp()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_up; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    QStringList alerts; // read once the batch is over

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_up = false;
    bool m_released = false;
};

} // namespace

class TestConvert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void classification_data();
    void classification();
    void isDirectory_data();
    void isDirectory();

    void baseName_data();
    void baseName();
    void packedNames_data();
    void packedNames();
    void pieceIndexBeyondNameField();

    void packSizes_data();
    void packSizes();
    void packGzipLargeSourceInOnePiece();
    void packFailedPieceAmongFive();
    void atomicWriteFailures_data();
    void atomicWriteFailures();
    void atomicWriteLongestName_data();
    void atomicWriteLongestName();
    void packUnderFileSizeLimit();
    void outputPermissions();

    void extractGRP_data();
    void extractGRP();
    void shortContainers_data();
    void shortContainers();
    void trimmer_data();
    void trimmer();
    void smallGzipSourcesRoundTrip();
    void firstPieceOfGzipStreamDoesNotUnzip();
    void extractPRG_data();
    void extractPRG();

    void outputSafety_data();
    void outputSafety();
    void linkAtOutputIsReplaced_data();
    void linkAtOutputIsReplaced();
    void unreadableSource_data();
    void unreadableSource();

    void messageText_data();
    void messageText();

    void emptyBatch();
    void unknownTagInMiddle();
    void alertsNameTheirFile_data();
    void alertsNameTheirFile();
    void damagedContainers_data();
    void damagedContainers();
    void eventsOverABatch();
    void switchTurnedWhilePreparedAhead();
    void changedInPlaceWhilePreparedAhead();
    void cancelWithFilesInFlight_data();
    void cancelWithFilesInFlight();
    void waitingAlertBoundsWorkAhead_data();
    void waitingAlertBoundsWorkAhead();

private:
    QTranslator m_strings;
};

void TestConvert::initTestCase()
{
    QVERIFY(loadStringTable(m_strings, QLocale(QLocale::English)));
    QCoreApplication::installTranslator(&m_strings);
}

// --- Classification --------------------------------------------------------------------

void TestConvert::classification_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("tag");

    const QByteArray grp = convertDataToPTC("payload", "N");
    // clang-format off
    QTest::newRow("GRP, .ptc")          << "notes.ptc"     << grp                                     << "GRP";
    QTest::newRow("GRP, .PTC")          << "NOTES.PTC"     << grp                                     << "GRP";
    QTest::newRow("GRP, .Ptc")          << "NOTES.Ptc"     << grp                                     << "GRP";
    QTest::newRow("GRP, .bin")          << "notes.bin"     << grp                                     << "";
    QTest::newRow("GRP, .ptc.bak")      << "notes.ptc.bak" << grp                                     << "";
    QTest::newRow("GRP, name .ptc")     << ".ptc"          << grp                                     << "";
    QTest::newRow("signature px01")     << "notes.ptc"     << patched(grp, 0, "px01")                 << "";
    QTest::newRow("PRG")                << "prog.ptc"      << patched(grp, 45, "PRG")                 << "PRG";
    QTest::newRow("GR and zero")        << "x.ptc"         << patched(grp, 45, QByteArray("GR\0", 3)) << "GR";
    QTest::newRow("grp lower case")     << "x.ptc"         << patched(grp, 45, "grp")                 << "grp";
    QTest::newRow("zero at byte 45")    << "x.ptc"         << patched(grp, 45, zeros(1))              << "";
    QTest::newRow("tag with percent")   << "x.ptc"         << patched(grp, 45, "%@%")                 << "%@%";
    // clang-format on
    // Short files: the signature alone, then the tag's bytes as far as the file reaches.
    for (qsizetype size : {0, 3, 4, 45, 46, 47, 48})
        QTest::addRow("%lld bytes", qint64(size))
            << "short.ptc" << grp.first(size)
            << QString::fromLatin1(size > 45 ? grp.mid(45, size - 45) : QByteArray());
}

void TestConvert::classification()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, tag);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    QVERIFY(writeFile(path, bytes));
    ConversionHarness harness;
    QCOMPARE(harness.conversion.checkPTC(path), tag);
}

void TestConvert::isDirectory_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("expected");
    // clang-format off
    QTest::newRow("empty batch")        << QStringList{}                             << false;
    QTest::newRow("folder")             << QStringList{"folder"}                     << true;
    QTest::newRow("link to folder")     << QStringList{"folderLink"}                 << true;
    QTest::newRow("missing path")       << QStringList{"missing"}                    << false;
    QTest::newRow("dangling link")      << QStringList{"dangling"}                   << false;
    QTest::newRow("files only")         << QStringList{"file", "fileLink"}           << false;
    QTest::newRow("folder after files") << QStringList{"file", "missing", "folder"}  << true;
    // clang-format on
}

void TestConvert::isDirectory()
{
    QFETCH(QStringList, paths);
    QFETCH(bool, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(writeFile(dir.filePath("file"), "x"));
    QVERIFY(QFile::link(dir.filePath("folder"), dir.filePath("folderLink")));
    QVERIFY(QFile::link(dir.filePath("file"), dir.filePath("fileLink")));
    QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("dangling")));
    for (QString& path : paths)
        path = dir.filePath(path);
    QCOMPARE(Conversion::isDirectory(paths), expected);
}

// --- Naming ----------------------------------------------------------------------------

void TestConvert::baseName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("only");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("LONGFILE")        << "/d/longfilename.txt"        << true  << "LONGFILE";
    QTest::newRow("MY_FILE")         << "/d/my_file_.txt"            << true  << "MY_FILE";
    QTest::newRow("ABCDEFG")         << "/d/abcdefg_x.txt"           << true  << "ABCDEFG";
    QTest::newRow("X_")              << "/d/x__.txt"                 << true  << "X_";
    QTest::newRow("DATA.TAR")        << "/d/data.tar.gz"             << true  << "DATA.TAR";
    QTest::newRow("ARCHIVE.")        << "/d/archive.tar.gz"          << true  << "ARCHIVE.";
    QTest::newRow("REPOR")           << "/d/report.doc"              << false << "REPOR";
    QTest::newRow("ABCD")            << "/d/abcd_efg.bin"            << false << "ABCD";
    QTest::newRow("A_B")             << "/d/a_b.bin"                 << false << "A_B";
    QTest::newRow("empty base name") << "/d/_.txt"                   << true  << "";
    QTest::newRow("leading dot")     << "/d/.profile"                << true  << ".PROFILE";
    QTest::newRow("dots in folder")  << "/d.x.y/notes"               << true  << "NOTES";
    QTest::newRow("eight CJK")       << "/d/一二三四五六七八.txt" << true  << "一二三四五六七八";
    QTest::newRow("sharp s")         << "/d/straße.txt"          << true  << "STRASSE";
    QTest::newRow("sharp s past 8")  << "/d/ßßßßßßßßß.txt"       << true  << "SSSSSSSSSSSSSSSS";
    QTest::newRow("pair fits")       << "/d/abcdef😀.txt"        << true  << "ABCDEF😀";
    QTest::newRow("pair cut at 8")   << "/d/abcdefg😀.txt"       << true  << "ABCDEFG";
    QTest::newRow("pair cut at 5")   << "/d/abcd😀x.bin"         << false << "ABCD";
    QTest::newRow("pair cut, then _")<< "/d/abc_😀x.bin"         << false << "ABC";
    // clang-format on
}

void TestConvert::baseName()
{
    QFETCH(QString, path);
    QFETCH(bool, only);
    QFETCH(QString, expected);
    QCOMPARE(name(path, only), expected);
}

// Packing a real file: the output names, and the container name field each one carries.
void TestConvert::packedNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QByteArray>("nameField"); // of the first output

    const QByteArray cjk = QString("一二三四五六七八").toUtf8();
    // clang-format off
    QTest::newRow("REPOR_0")         << "report.doc"              << kPiece << QStringList{"REPOR_0.ptc", "REPOR_1.ptc"} << QByteArray("REPOR_0\0", 8);
    QTest::newRow("ABCD_0")          << "abcd_efg.bin"            << kPiece << QStringList{"ABCD_0.ptc", "ABCD_1.ptc"}   << QByteArray("ABCD_0\0\0", 8);
    QTest::newRow("A_B_0")           << "a_b.bin"                 << kPiece << QStringList{"A_B_0.ptc", "A_B_1.ptc"}     << QByteArray("A_B_0\0\0\0", 8);
    QTest::newRow("empty base name") << "_.txt"                   << qsizetype(10) << QStringList{".ptc"}                << zeros(8);
    QTest::newRow("eight CJK")       << "一二三四五六七八.txt" << qsizetype(10) << QStringList{"一二三四五六七八.ptc"} << cjk.first(8);
    QTest::newRow("sharp s")         << "straße.txt"          << qsizetype(10) << QStringList{"STRASSE.ptc"}         << QByteArray("STRASSE\0", 8);
    QTest::newRow("pair cut at 8")   << "abcdefg😀.txt"       << qsizetype(10) << QStringList{"ABCDEFG.ptc"}         << QByteArray("ABCDEFG\0", 8);
    QTest::newRow("pair cut at 5")   << "abcd😀x.bin"         << kPiece << QStringList{"ABCD_0.ptc", "ABCD_1.ptc"}   << QByteArray("ABCD_0\0\0", 8);
    // clang-format on
}

void TestConvert::packedNames()
{
    QFETCH(QString, source);
    QFETCH(qsizetype, size);
    QFETCH(QStringList, outputs);
    QFETCH(QByteArray, nameField);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(source), noise(size)));
    ConversionHarness harness;
    harness.conversion.convertFiles({dir.filePath(source)});

    QCOMPARE(harness.alerts, QStringList());
    QCOMPARE(entries(dir.path()), sorted(outputs + QStringList{source}));
    QCOMPARE(readFile(dir.filePath(outputs.first())).mid(12, 8), nameField);
}

// From piece 100 on, the eight-byte name field no longer holds the whole piece name.
void TestConvert::pieceIndexBeyondNameField()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("notes.txt"), noise(100 * kPiece)));
    ConversionHarness harness;
    harness.conversion.convertFiles({dir.filePath("notes.txt")});

    QCOMPARE(harness.alerts, QStringList());
    QCOMPARE(entries(dir.path()).size(), 101 + 1);
    QCOMPARE(readFile(dir.filePath("NOTES_99.ptc")).mid(12, 8), QByteArray("NOTES_99"));
    QCOMPARE(readFile(dir.filePath("NOTES_10.ptc")).mid(12, 8), QByteArray("NOTES_10"));
    const QByteArray last = readFile(dir.filePath("NOTES_100.ptc"));
    QCOMPARE(last.mid(12, 8), QByteArray("NOTES_10"));
    QCOMPARE(last, convertDataToPTC({}, "NOTES_10"));
}

// --- Packing ---------------------------------------------------------------------------

void TestConvert::packSizes_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QList<qsizetype>>("pieceLengths");
    QTest::addColumn<int>("jobs");
    // clang-format off
    QTest::newRow("empty")         << qsizetype(0)          << false << QStringList{"LONGFILE.ptc"} << QList<qsizetype>{0} << 1;
    QTest::newRow("empty, gzip")   << qsizetype(0)          << true  << QStringList{"LONGFILE.ptc"} << QList<qsizetype>{0} << 1;
    QTest::newRow("49151")         << kPiece - 1            << false << QStringList{"LONGFILE.ptc"} << QList<qsizetype>{kPiece - 1} << 1;
    QTest::newRow("49152")         << kPiece                << false << QStringList{"LONGF_0.ptc", "LONGF_1.ptc"} << QList<qsizetype>{kPiece, 0} << 1;
    QTest::newRow("49153")         << kPiece + 1            << false << QStringList{"LONGF_0.ptc", "LONGF_1.ptc"} << QList<qsizetype>{kPiece, 1} << 1;
    QTest::newRow("2 x 49152")     << 2 * kPiece            << false << QStringList{"LONGF_0.ptc", "LONGF_1.ptc", "LONGF_2.ptc"} << QList<qsizetype>{kPiece, kPiece, 0} << 1;
    // clang-format on
    // Past the first megabyte, each piece reads its own slice of the source, on whichever
    // thread builds it.
    for (const int jobs : {1, 2}) {
        for (const qsizetype extra : {qsizetype(0), qsizetype(7)}) {
            QStringList outputs;
            QList<qsizetype> lengths(23, kPiece);
            lengths.append(extra);
            for (int i = 0; i <= 23; ++i)
                outputs.append(QStringLiteral("LONGF_%1.ptc").arg(i));
            QTest::addRow("23 x 49152 + %d, %d jobs", int(extra), jobs)
                << 23 * kPiece + extra << false << outputs << lengths << jobs;
        }
    }
}

// Each output is exactly the container of its slice of the source, under its piece name.
void TestConvert::packSizes()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, gzip);
    QFETCH(QStringList, outputs);
    QFETCH(QList<qsizetype>, pieceLengths);
    QFETCH(int, jobs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray source = noise(size);
    QVERIFY(writeFile(dir.filePath("longfilename.txt"), source));
    ConversionHarness harness;
    harness.gzip = gzip;
    harness.conversion.setJobs(jobs);
    harness.conversion.convertFiles({dir.filePath("longfilename.txt")});

    QCOMPARE(harness.alerts, QStringList());
    QCOMPARE(entries(dir.path()), sorted(outputs + QStringList{"longfilename.txt"}));
    qsizetype offset = 0;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QByteArray written = readFile(dir.filePath(outputs[i]));
        QCOMPARE(written.size(), kContainer);
        const QByteArray pieceName = outputs[i].chopped(4).toUtf8();
        QCOMPARE(written, convertDataToPTC(source.mid(offset, pieceLengths[i]), pieceName));
        offset += pieceLengths[i];
    }
    QCOMPARE(offset, size);
}

// The piece count follows the compressed length: a megabyte of text fits one piece.
void TestConvert::packGzipLargeSourceInOnePiece()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray source = prose(1 << 20);
    QVERIFY(writeFile(dir.filePath("longfilename.txt"), source));
    ConversionHarness harness;
    harness.gzip = true;
    harness.conversion.convertFiles({dir.filePath("longfilename.txt")});

    QCOMPARE(harness.alerts, QStringList());
    QCOMPARE(entries(dir.path()), (QStringList{"LONGFILE.ptc", "longfilename.txt"}));
    const QByteArray container = readFile(dir.filePath("LONGFILE.ptc"));
    QCOMPARE(container.mid(48, 2), QByteArray("\x1f\x8b"));

    // Unpacked with the switch on, it gives the source back.
    harness.conversion.convertFiles({dir.filePath("LONGFILE.ptc")});
    QCOMPARE(harness.alerts, QStringList());
    QCOMPARE(readFile(dir.filePath("LONGFILE.txt")), source);
}

// A file's outputs go in whole or not at all: one piece that cannot take its name (a folder
// stands there) is reported by name, none of the five is written, and the older series at
// those names, whose first pieces had already been replaced when the third failed, comes
// back whole.
void TestConvert::packFailedPieceAmongFive()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray source = noise(4 * kPiece + 10);
    QVERIFY(writeFile(dir.filePath("notes.txt"), source));
    QVERIFY(QDir(dir.path()).mkpath("NOTES_2.ptc/inside"));
    for (int i : {0, 1, 3})
        QVERIFY(writeFile(dir.filePath(QStringLiteral("NOTES_%1.ptc").arg(i)),
                          "older " + QByteArray::number(i)));
    for (const int jobs : {1, 2}) {
        ConversionHarness harness;
        harness.conversion.setJobs(jobs);
        harness.conversion.convertFiles({dir.filePath("notes.txt")});

        QCOMPARE(harness.alerts, QStringList{"Save NOTES_2.ptc"});
        QCOMPARE(harness.outcomes, QStringList{"0"});
        QCOMPARE(entries(dir.path()), (QStringList{"NOTES_0.ptc", "NOTES_1.ptc", "NOTES_2.ptc",
                                                   "NOTES_3.ptc", "notes.txt"}));
        QVERIFY(QFileInfo(dir.filePath("NOTES_2.ptc/inside")).isDir());
        for (int i : {0, 1, 3})
            QCOMPARE(readFile(dir.filePath(QStringLiteral("NOTES_%1.ptc").arg(i))),
                     "older " + QByteArray::number(i));
    }
}

// Write failures that hold for root too. After each, the folder holds what it held before:
// no temporary file, and an existing target keeps its old content.
void TestConvert::atomicWriteFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("named");
    // clang-format off
    for (const bool named : {false, true}) {
        const char* how = named ? "named" : "unnamed";
        QTest::addRow("folder at the path, %s", how)  << "folder" << named;
        QTest::addRow("parent is a file, %s", how)    << "parent" << named;
        QTest::addRow("over-long name, %s", how)      << "long"   << named;
        QTest::addRow("file size limit, %s", how)     << "limit"  << named;
    }
    // clang-format on
}

void TestConvert::atomicWriteFailures()
{
    QFETCH(QString, kind);
    QFETCH(bool, named);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("out"), "old content"));
    QString target = dir.filePath("out");
    if (kind == "folder") {
        target = dir.filePath("folder");
        QVERIFY(QDir(dir.path()).mkdir("folder"));
    } else if (kind == "parent") {
        target = dir.filePath("out/inner");
    } else if (kind == "long") {
        target = dir.filePath(QString(300, u'a'));
    }
    const QStringList before = entries(dir.path());

    bool written = true;
    bool limited = true;
    {
        std::optional<FileSizeLimit> limit;
        if (kind == "limit")
            limited = limit.emplace(4096).active();
        written = writeAsOutput(target, noise(kContainer), named);
    }
    QVERIFY(limited);
    QVERIFY(!written);
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(readFile(dir.filePath("out")), QByteArray("old content"));
}

// An output whose name is as long as a name may be is written whole, new or replacing an
// old file: the temporary file beside it needs a name of its own that fits too.
void TestConvert::atomicWriteLongestName_data()
{
    QTest::addColumn<bool>("replaces");
    QTest::addColumn<bool>("named");
    QTest::newRow("new file") << false << false;
    QTest::newRow("replacing") << true << false;
    QTest::newRow("new file, named temporary") << false << true;
    QTest::newRow("replacing, named temporary") << true << true;
}

void TestConvert::atomicWriteLongestName()
{
    QFETCH(bool, replaces);
    QFETCH(bool, named);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QString(255, u'n'));
    if (replaces)
        QVERIFY(writeFile(target, "old content"));
    QVERIFY(writeAsOutput(target, noise(kContainer), named));
    QCOMPARE(readFile(target), noise(kContainer));
    QCOMPARE(entries(dir.path()), QStringList{QString(255, u'n')});
}

// A container that cannot be written in full leaves the file it would replace as it was.
void TestConvert::packUnderFileSizeLimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("notes.txt"), noise(100)));
    QVERIFY(writeFile(dir.filePath("NOTES.ptc"), "an older container"));
    ConversionHarness harness;
    bool limited = false;
    {
        FileSizeLimit limit(4096);
        limited = limit.active();
        harness.conversion.convertFiles({dir.filePath("notes.txt")});
    }
    QVERIFY(limited);
    QCOMPARE(harness.alerts, QStringList{"Save NOTES.ptc"});
    QCOMPARE(entries(dir.path()), (QStringList{"NOTES.ptc", "notes.txt"}));
    QCOMPARE(readFile(dir.filePath("NOTES.ptc")), QByteArray("an older container"));
}

// --- Extraction ------------------------------------------------------------------------

void TestConvert::extractGRP_data()
{
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<QString>("output"); // empty: nothing is written
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("alerts");

    const QByteArray text = prose(5000);
    const QByteArray gzipped = *gzippedData(text);
    const QByteArray zlibStream = qCompress(text).sliced(4); // without Qt's length prefix
    const QByteArray piece = noise(100);
    const QByteArray full = noise(kPiece);
    const QByteArray plain = convertDataToPTC(piece, "N");
    const QByteArray packed = convertDataToPTC(gzipped, "N");
    const QByteArray other = *gzippedData(noise(3000, 2));
    const QByteArray tail = *gzippedData("tail");
    const QStringList none;
    const QStringList unzip{"Unzip box.ptc"};
    // clang-format off
    QTest::newRow(".dat keeps the fill")  << convertDataToPTC(piece, "NOTES_1") << false << "NOTES_1.dat" << piece + zeros(kPiece - 100) << none;
    QTest::newRow(".dat of a full piece") << convertDataToPTC(full, "FULL")     << false << "FULL.dat"    << full                       << none;
    QTest::newRow("gzip payload to .txt") << convertDataToPTC(gzipped, "TEXT")  << true  << "TEXT.txt"    << text                       << none;
    QTest::newRow("zlib payload to .txt") << convertDataToPTC(zlibStream, "Z")  << true  << "Z.txt"       << text                       << none;
    QTest::newRow("gzip payload, off")    << packed                             << false << "N.dat"       << gzipped + zeros(kPiece - gzipped.size()) << none;
    QTest::newRow("zeros, gzip on")       << convertDataToPTC({}, "ZERO")       << true  << ""            << QByteArray()               << unzip;
    QTest::newRow("not a stream, on")     << plain                              << true  << ""            << QByteArray()               << unzip;
    QTest::newRow("stream cut by the end")<< packed.first(48 + gzipped.size() - 1) << true << ""          << QByteArray()               << unzip;
    QTest::newRow("name of 8 bytes")      << convertDataToPTC(piece, "ABCDEFGH") << false << "ABCDEFGH.dat" << piece + zeros(kPiece - 100) << none;
    QTest::newRow("leading zero, off")    << withNameField(plain, QByteArray("\0ABC", 4)) << false << ".dat" << piece + zeros(kPiece - 100) << none;
    QTest::newRow("leading zero, on")     << withNameField(packed, QByteArray("\0ABC", 4)) << true << ".txt" << text                      << none;
    QTest::newRow("climbing name")        << withNameField(plain, "../../x")     << false << ".._.._x.dat" << piece + zeros(kPiece - 100) << none;
    QTest::newRow("name of one slash")    << withNameField(plain, "/")           << false << "_.dat"       << piece + zeros(kPiece - 100) << none;
    QTest::newRow("absolute name")        << withNameField(packed, "/etc/x")     << true  << "_etc_x.txt"  << text                       << none;
    QTest::newRow("name not UTF-8")       << withNameField(plain, "\xff\xfe" "AB") << false << "\uFFFD\uFFFDAB.dat" << piece + zeros(kPiece - 100) << none;
    QTest::newRow("data size 5, off")     << withDataSize(plain, 5)              << false << "N.dat"       << QByteArray()               << none;
    QTest::newRow("data size 5, on")      << withDataSize(packed, 5)             << true  << ""            << QByteArray()               << unzip;
    QTest::newRow("data size 22")         << withDataSize(plain, 22)             << false << "N.dat"       << piece.first(10)            << none;
    QTest::newRow("data size past end")   << plain.first(100)                    << false << "N.dat"       << piece.first(52)            << none;
    QTest::newRow("gzip, past end")       << packed.first(48 + gzipped.size())   << true  << "N.txt"       << text                       << none;
    // Members one after another, as `cat a.gz b.gz` makes them; a member of a short source
    // ends in zero bytes, which the trimmer cuts, so the whole payload area is decoded.
    QTest::newRow("two members")          << convertDataToPTC(gzipped + other, "TWO") << true << "TWO.txt" << text + noise(3000, 2)  << none;
    QTest::newRow("short second member")  << convertDataToPTC(gzipped + tail, "TWO") << true  << "TWO.txt"   << text + "tail"            << none;
    QTest::newRow("second member cut")    << convertDataToPTC(gzipped + other.first(30), "C") << true << "" << QByteArray()              << unzip;
    // Bytes that begin no member: what decoded is saved, and the user is told.
    QTest::newRow("other bytes after")    << convertDataToPTC(gzipped + "JUNK", "J") << true  << "J.txt"     << text                      << QStringList{"Trailing box.ptc"};
    QTest::newRow("zero fill, then bytes")<< convertDataToPTC(gzipped + zeros(9) + "J", "J") << true << "J.txt" << text                   << QStringList{"Trailing box.ptc"};
    // clang-format on
}

// Every output lies in the container's own folder, two levels down: a name that climbs
// out of it must not put anything above.
void TestConvert::extractGRP()
{
    QFETCH(QByteArray, container);
    QFETCH(bool, gzip);
    QFETCH(QString, output);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, alerts);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath("a/b"));
    const QString path = root.filePath("a/b/box.ptc");
    QVERIFY(writeFile(path, container));
    ConversionHarness harness;
    harness.gzip = gzip;
    harness.conversion.convertFiles({path});

    QCOMPARE(harness.alerts, alerts);
    QStringList expected{"a/b/box.ptc"};
    if (!output.isEmpty())
        expected.append("a/b/" + output);
    QCOMPARE(filesBelow(root.path()), sorted(expected));
    if (!output.isEmpty())
        QCOMPARE(readFile(root.filePath("a/b/" + output)), content);
    QCOMPARE(readFile(path), container);
}

// Files that end inside the header, handed to the handlers directly (classification would
// not send most of them there): nothing is read or written past the file's end.
void TestConvert::shortContainers_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<qsizetype>("size");
    for (const char* handler : {"GRP", "GRP gzip", "PRG"})
        for (qsizetype size : {0, 5, 13, 20, 47, 49, 59, 61})
            QTest::addRow("%s, %lld bytes", handler, qint64(size)) << handler << size;
}

void TestConvert::shortContainers()
{
    QFETCH(QString, handler);
    QFETCH(qsizetype, size);

    const QByteArray whole = convertDataToPTC(noise(kPiece), "ABCDEFGH");
    const QByteArray bytes = whole.first(size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("box.ptc");
    QVERIFY(writeFile(path, bytes));
    ConversionHarness harness;
    harness.gzip = handler == "GRP gzip";
    if (handler == "PRG")
        harness.conversion.writePRGTXTToFile(path);
    else
        harness.conversion.writeTXTToFile(path);

    const QString name = QString::fromLatin1(bytes.mid(12, 8));
    if (harness.gzip) {
        QCOMPARE(harness.alerts, QStringList{"Unzip box.ptc"});
        QCOMPARE(entries(dir.path()), QStringList{"box.ptc"});
        return;
    }
    QCOMPARE(harness.alerts, QStringList());
    const bool program = handler == "PRG";
    const QString output = name + (program ? ".txt" : ".dat");
    QCOMPARE(entries(dir.path()), sorted({"box.ptc", output}));
    QCOMPARE(readFile(dir.filePath(output)), bytes.mid(program ? 60 : 48));
}

void TestConvert::trimmer_data()
{
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<QByteArray>("trimmed");

    const QByteArray header(48, 'h');
    const auto area = [&](const QByteArray& payload) {
        return header + payload + zeros(kPiece - payload.size());
    };
    const quint64 full = kPiece;
    const quint64 huge = std::numeric_limits<quint64>::max();
    // clang-format off
    QTest::newRow("05 00 00 00")         << area(QByteArray("\x07\x05\0\0\0", 5))     << full         << QByteArray("\x07\x05\0\0", 4);
    QTest::newRow("all zeros")           << area({})                                   << full         << zeros(2);
    QTest::newRow("last byte non-zero")  << header + zeros(kPiece - 1) + "\x01"        << full         << zeros(kPiece - 1) + "\x01";
    QTest::newRow("inner zeros stay")    << area(QByteArray("\x01\0\0\0\x02", 5))     << full         << QByteArray("\x01\0\0\0\x02\0\0", 7);
    QTest::newRow("ends after a zero")   << header + QByteArray("\x09\0", 2)           << full         << QByteArray("\x09\0", 2);
    QTest::newRow("ends at last byte")   << header + "\x09"                            << full         << QByteArray("\x09");
    QTest::newRow("one zero byte")       << header + zeros(1)                          << full         << zeros(1);
    QTest::newRow("header only")         << header                                     << full         << QByteArray();
    QTest::newRow("shorter than header") << header.first(10)                           << full         << QByteArray();
    QTest::newRow("tail past length")    << area("\x01\x02\x03")                       << quint64(2)   << QByteArray("\x01\x02\x03\0", 4);
    QTest::newRow("length zero")         << area("\x05\x06\x07")                       << quint64(0)   << QByteArray("\x05\x06");
    QTest::newRow("length past the end") << header + "\x05" + zeros(10)                << (quint64(1) << 40) << QByteArray("\x05\0\0", 3);
    QTest::newRow("largest length")      << header + "\x05" + zeros(10)                << huge         << QByteArray("\x05\0\0", 3);
    QTest::newRow("wrapping length")     << header + "\x05" + zeros(10)                << huge - 47    << QByteArray("\x05\0\0", 3);
    // clang-format on
}

void TestConvert::trimmer()
{
    QFETCH(QByteArray, container);
    QFETCH(quint64, length);
    QFETCH(QByteArray, trimmed);
    QCOMPARE(gzipData(container, length), trimmed);
}

// A gzip stream of a source under 256 bytes ends in three zero bytes, one more than the
// trimmer keeps; such containers must still unpack to their source.
void TestConvert::smallGzipSourcesRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("s.bin");
    QList<qsizetype> sizes;
    for (qsizetype size = 1; size <= 256; ++size)
        sizes.append(size);
    sizes.append({1000, 40000});
    for (qsizetype size : sizes) {
        const QByteArray bytes = noise(size, quint32(size));
        QVERIFY(writeFile(source, bytes));
        ConversionHarness harness;
        harness.gzip = true;
        harness.conversion.convertFiles({source});
        harness.conversion.convertFiles({dir.filePath("S.ptc")});
        QVERIFY2(harness.alerts.isEmpty(), qPrintable(QString::number(size)));
        QVERIFY2(readFile(dir.filePath("S.txt")) == bytes, qPrintable(QString::number(size)));
        if (size == 100) {
            // The trimmed payload alone is indeed cut short for such a source.
            const QByteArray container = readFile(dir.filePath("S.ptc"));
            QVERIFY(!gunzippedData(gzipData(container, kPiece)));
        }
    }
}

void TestConvert::firstPieceOfGzipStreamDoesNotUnzip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("big.bin"), noise(200000)));
    ConversionHarness harness;
    harness.gzip = true;
    harness.conversion.convertFiles({dir.filePath("big.bin")});
    QCOMPARE(harness.alerts, QStringList());
    QVERIFY(QFileInfo::exists(dir.filePath("BIG_4.ptc")));

    const QStringList before = entries(dir.path());
    harness.conversion.convertFiles({dir.filePath("BIG_0.ptc")});
    QCOMPARE(harness.alerts, QStringList{"Unzip BIG_0.ptc"});
    QCOMPARE(entries(dir.path()), before);
}

void TestConvert::extractPRG_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<quint16>("dataSize");
    QTest::addColumn<qsizetype>("textLength"); // from offset 60
    // clang-format off
    QTest::newRow("200 bytes, 164")      << qsizetype(200)    << quint16(164)   << qsizetype(140);
    QTest::newRow("100000 bytes, 1000")  << qsizetype(100000) << quint16(1000)  << qsizetype(988);
    QTest::newRow("60 bytes, 24")        << qsizetype(60)     << quint16(24)    << qsizetype(0);
    QTest::newRow("data size below 12")  << qsizetype(200)    << quint16(5)     << qsizetype(0);
    QTest::newRow("data size past end")  << qsizetype(70)     << quint16(49164) << qsizetype(10);
    QTest::newRow("ends before text")    << qsizetype(59)     << quint16(164)   << qsizetype(0);
    // clang-format on
}

// The program text, the same with the switch on or off; the switch is never read.
void TestConvert::extractPRG()
{
    QFETCH(qsizetype, size);
    QFETCH(quint16, dataSize);
    QFETCH(qsizetype, textLength);

    const QByteArray container = withDataSize(
        sizedTo(patched(convertDataToPTC(noise(kPiece), "PROG"), 45, "PRG"), size), dataSize);
    for (bool gzip : {false, true}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeFile(dir.filePath("prog.ptc"), container));
        ConversionHarness harness;
        harness.gzip = gzip;
        harness.conversion.convertFiles({dir.filePath("prog.ptc")});
        QCOMPARE(harness.alerts, QStringList());
        QCOMPARE(harness.switchReads, 0);
        QCOMPARE(entries(dir.path()), (QStringList{"PROG.txt", "prog.ptc"}));
        QCOMPARE(readFile(dir.filePath("PROG.txt")), container.mid(60, textLength));
    }
}

// --- Output safety ---------------------------------------------------------------------

// Setup: `plains` are plain files of their own bytes, `containers` "file:NAME" are GRP
// containers named NAME, `links` "link:target". `unchanged` must keep their bytes,
// `written` must be new or replaced; nothing else may appear.
void TestConvert::outputSafety_data()
{
    QTest::addColumn<QStringList>("plains");
    QTest::addColumn<QStringList>("containers");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QStringList>("unchanged");
    QTest::addColumn<QStringList>("written");
    using L = QStringList;
    // clang-format off
    QTest::newRow("plain file named like its output")
        << L{"NOTES.ptc"} << L{} << L{} << L{"NOTES.ptc"}
        << L{"Save NOTES.ptc"} << L{"NOTES.ptc"} << L{};
    QTest::newRow("output named like a later dropped container")
        << L{"notes.txt"} << L{"NOTES.ptc:INNER"} << L{} << L{"notes.txt", "NOTES.ptc"}
        << L{"Save NOTES.ptc"} << L{"NOTES.ptc", "notes.txt"} << L{"INNER.dat"};
    QTest::newRow("output named like an earlier dropped file")
        << L{"DATA.dat"} << L{"box.ptc:DATA"} << L{} << L{"DATA.dat", "box.ptc"}
        << L{"Save DATA.dat"} << L{"DATA.dat", "box.ptc"} << L{"DATA.ptc"};
    QTest::newRow("output is a link to a dropped file")
        << L{"notes.txt", "target.bin"} << L{} << L{"NOTES.ptc:target.bin"} << L{"notes.txt", "target.bin"}
        << L{"Save NOTES.ptc"} << L{"target.bin"} << L{"TARGET.ptc"};
    QTest::newRow("dropped through a link")
        << L{"notes.txt", "NOTES.ptc"} << L{} << L{"alias:NOTES.ptc"} << L{"notes.txt", "alias"}
        << L{"Save NOTES.ptc"} << L{"NOTES.ptc"} << L{"ALIAS.ptc"};
    QTest::newRow("a file not dropped is replaced")
        << L{"notes.txt", "NOTES.ptc"} << L{} << L{} << L{"notes.txt"}
        << L{} << L{"notes.txt"} << L{"NOTES.ptc"};
    QTest::newRow("an unpacked file not dropped is replaced")
        << L{"DATA.dat"} << L{"box.ptc:DATA"} << L{} << L{"box.ptc"}
        << L{} << L{"box.ptc"} << L{"DATA.dat"};
    // clang-format on
}

void TestConvert::outputSafety()
{
    QFETCH(QStringList, plains);
    QFETCH(QStringList, containers);
    QFETCH(QStringList, links);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, alerts);
    QFETCH(QStringList, unchanged);
    QFETCH(QStringList, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QHash<QString, QByteArray> before;
    quint32 seed = 1;
    for (const QString& plain : plains)
        before.insert(plain, noise(300, seed++));
    for (const QString& entry : containers) {
        const QStringList parts = entry.split(u':');
        before.insert(parts[0], convertDataToPTC(noise(300, seed++), parts[1].toUtf8()));
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY(writeFile(dir.filePath(it.key()), it.value()));
    QStringList names = before.keys();
    for (const QString& entry : links) {
        const QStringList parts = entry.split(u':');
        QVERIFY(QFile::link(parts[1], dir.filePath(parts[0])));
        names.append(parts[0]);
    }
    for (QString& path : dropped)
        path = dir.filePath(path);

    ConversionHarness harness;
    harness.conversion.convertFiles(dropped);

    QCOMPARE(harness.alerts, alerts);
    for (const QString& file : written)
        if (!names.contains(file))
            names.append(file);
    QCOMPARE(entries(dir.path()), sorted(names));
    for (const QString& file : unchanged)
        QCOMPARE(readFile(dir.filePath(file)), before.value(file));
    for (const QString& file : written) {
        QVERIFY(QFileInfo(dir.filePath(file)).isFile());
        QVERIFY(readFile(dir.filePath(file)) != before.value(file));
    }
}

// A link standing at an output's path is replaced by the output: writing through it would
// change a file outside the save directory, one the user never dropped.
void TestConvert::linkAtOutputIsReplaced_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("output");
    // clang-format off
    QTest::newRow("packing")    << "notes.txt" << noise(100)                             << "NOTES.ptc";
    QTest::newRow("extraction") << "box.ptc"   << convertDataToPTC(noise(100), "README") << "README.dat";
    // clang-format on
}

void TestConvert::linkAtOutputIsReplaced()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, output);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath("save"));
    QVERIFY(QDir(root.path()).mkpath("elsewhere"));
    QVERIFY(writeFile(root.filePath("elsewhere/victim"), "not to be touched"));
    QVERIFY(writeFile(root.filePath("save/" + source), bytes));
    QVERIFY(QFile::link("../elsewhere/victim", root.filePath("save/" + output)));
    ConversionHarness harness;
    harness.conversion.convertFiles({root.filePath("save/" + source)});

    QCOMPARE(harness.alerts, QStringList());
    QCOMPARE(readFile(root.filePath("elsewhere/victim")), QByteArray("not to be touched"));
    QCOMPARE(entries(root.filePath("elsewhere")), QStringList{"victim"});
    const QFileInfo written(root.filePath("save/" + output));
    QVERIFY(written.isFile() && !written.isSymLink());
    QCOMPARE(entries(root.filePath("save")), sorted({source, output}));
}

// An output gets the permissions a new file gets, or keeps those of the file it replaces.
void TestConvert::outputPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("a.txt"), "a"));
    QVERIFY(writeFile(dir.filePath("b.txt"), "b"));
    QVERIFY(writeFile(dir.filePath("B.ptc"), "old"));
    QVERIFY(QFile::setPermissions(dir.filePath("B.ptc"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const mode_t mask = ::umask(022);
    ConversionHarness harness;
    harness.conversion.convertFiles({dir.filePath("a.txt"), dir.filePath("b.txt")});
    ::umask(mask);

    QCOMPARE(harness.alerts, QStringList());
    struct stat a = {};
    struct stat b = {};
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("A.ptc")).constData(), &a), 0);
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("B.ptc")).constData(), &b), 0);
    QCOMPARE(a.st_mode & 07777, mode_t(0644));
    QCOMPARE(b.st_mode & 07777, mode_t(0640));
}

// A source that is not a readable regular file is reported, and nothing is made from it.
void TestConvert::unreadableSource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("handler"); // the batch, or a handler called directly
    QTest::addColumn<QString>("fileName");
    // clang-format off
    QTest::newRow("missing")             << "missing"  << "batch" << "gone.txt";
    QTest::newRow("missing, GRP")        << "missing"  << "GRP"   << "gone.ptc";
    QTest::newRow("missing, PRG")        << "missing"  << "PRG"   << "gone.ptc";
    QTest::newRow("FIFO")                << "fifo"     << "batch" << "pipe.txt";
    QTest::newRow("FIFO named .ptc")     << "fifo"     << "batch" << "pipe.ptc";
    QTest::newRow("FIFO, GRP")           << "fifo"     << "GRP"   << "pipe.ptc";
    QTest::newRow("FIFO, PRG")           << "fifo"     << "PRG"   << "pipe.ptc";
    QTest::newRow("link to /dev/null")   << "null"     << "batch" << "null.txt";
    QTest::newRow("/dev/null")           << "dev"      << "batch" << "null";
    // clang-format on
}

void TestConvert::unreadableSource()
{
    QFETCH(QString, kind);
    QFETCH(QString, handler);
    QFETCH(QString, fileName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(fileName);
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "null")
        QVERIFY(QFile::link("/dev/null", path));
    else if (kind == "dev")
        path = "/dev/null";
    const QStringList before = entries(dir.path());

    ConversionHarness harness;
    harness.gzip = true;
    if (handler == "GRP")
        harness.conversion.writeTXTToFile(path);
    else if (handler == "PRG")
        harness.conversion.writePRGTXTToFile(path);
    else
        harness.conversion.convertFiles({path});

    QCOMPARE(harness.alerts, QStringList{"Read " + fileName});
    QCOMPARE(entries(dir.path()), before);
    QVERIFY(!QFileInfo::exists("/dev/NULL.ptc"));
}

// --- Messages --------------------------------------------------------------------------

void TestConvert::messageText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("hasArgument");
    QTest::addColumn<QString>("argument");
    // clang-format off
    QTest::newRow("Save")               << "Save"      << true  << "NOTES_2.ptc";
    QTest::newRow("Unzip")              << "Unzip"     << true  << "box.ptc";
    QTest::newRow("Read")               << "Read"      << true  << "gone.txt";
    QTest::newRow("Resource, percent")  << "Resource"  << true  << "%@%";
    QTest::newRow("Save, placeholders") << "Save"      << true  << "%@%@ %1 %s %n.ptc";
    QTest::newRow("Directory")          << "Directory" << false << "";
    QTest::newRow("unknown key")        << "Missing"   << true  << "x.ptc";
    QTest::newRow("unknown, no arg")    << "Missing"   << false << "";
    // clang-format on
}

// Known keys show their own text with the argument exactly once, verbatim; an unknown key
// shows itself.
void TestConvert::messageText()
{
    QFETCH(QString, key);
    QFETCH(bool, hasArgument);
    QFETCH(QString, argument);

    const Alert alert{key, hasArgument ? std::optional<QString>(argument) : std::nullopt};
    const QString text = ptcdrop::messageText(alert);
    if (key == "Missing") {
        QCOMPARE(text, key);
        return;
    }
    QVERIFY(text != key);
    QString rest = text;
    if (hasArgument) {
        const qsizetype at = text.indexOf(argument);
        QVERIFY2(at >= 0, qPrintable(text));
        rest.remove(at, argument.size());
        QVERIFY2(!rest.contains(argument), qPrintable(text));
    }
    QVERIFY2(!rest.contains("%@"), qPrintable(text));
}

// --- The batch -------------------------------------------------------------------------

void TestConvert::emptyBatch()
{
    ConversionHarness harness;
    harness.conversion.convertFiles({});
    QCOMPARE(harness.log, QStringList{"progress 0/0"});
}

void TestConvert::unknownTagInMiddle()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray odd = patched(convertDataToPTC("x", "ODD"), 45, "XYZ");
    QVERIFY(writeFile(dir.filePath("a.txt"), "first"));
    QVERIFY(writeFile(dir.filePath("odd.ptc"), odd));
    QVERIFY(writeFile(dir.filePath("b.txt"), "third"));
    ConversionHarness harness;
    harness.conversion.convertFiles(
        {dir.filePath("a.txt"), dir.filePath("odd.ptc"), dir.filePath("b.txt")});

    QCOMPARE(harness.log,
             (QStringList{"progress 0/3", "switch", "progress 1/3", "alert Resource XYZ",
                          "progress 2/3", "switch", "progress 3/3"}));
    QCOMPARE(entries(dir.path()), (QStringList{"A.ptc", "B.ptc", "a.txt", "b.txt", "odd.ptc"}));
    QCOMPARE(readFile(dir.filePath("A.ptc")), convertDataToPTC("first", "A"));
    QCOMPARE(readFile(dir.filePath("B.ptc")), convertDataToPTC("third", "B"));
    QCOMPARE(readFile(dir.filePath("odd.ptc")), odd);
}

void TestConvert::alertsNameTheirFile_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one job") << 1;
    QTest::newRow("three jobs") << 3;
}

// Every alert names the file it is about as the batch was given it, whichever thread
// prepared the file; the folder refusal names the folder; a hint names its file too.
void TestConvert::alertsNameTheirFile()
{
    QFETCH(int, jobs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray gzipped = *gzippedData(prose(3000));
    const QMap<QString, QByteArray> files{
        {"a.txt", "first"},
        {"odd.ptc", patched(convertDataToPTC("x", "ODD"), 45, "XYZ")},
        {"plain.ptc", convertDataToPTC("abc", "PLAIN")},
        {"trail.ptc", convertDataToPTC(gzipped + "JUNK", "TRAIL")},
        {"notes.txt", "text"},
        {"notes.md", "markdown"}, // packs to NOTES.ptc as notes.txt does
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        QVERIFY(writeFile(dir.filePath(it.key()), it.value()));
    const auto paths = [&](const QStringList& names) {
        QStringList all;
        for (const QString& name : names)
            all.append(dir.filePath(name));
        return all;
    };

    ConversionHarness harness;
    harness.gzip = true;
    harness.conversion.setJobs(jobs);
    harness.conversion.convertDrop(
        paths({"a.txt", "gone.txt", "odd.ptc", "plain.ptc", "trail.ptc", "notes.txt", "notes.md"}));
    QCOMPARE(harness.alerts, (QStringList{"Read gone.txt", "Resource XYZ", "Unzip plain.ptc",
                                          "Trailing trail.ptc", "Save NOTES.ptc"}));
    QCOMPARE(harness.alertFiles,
             paths({"gone.txt", "odd.ptc", "plain.ptc", "trail.ptc", "notes.md"}));
    QCOMPARE(harness.hints, QStringList());

    QVERIFY(QDir(dir.path()).mkdir("sub"));
    ConversionHarness folder;
    folder.conversion.convertDrop(paths({"a.txt", "sub", "odd.ptc"}));
    QCOMPARE(folder.alerts, QStringList{"Directory"});
    QCOMPARE(folder.alertFiles, paths({"sub"}));

    QVERIFY(writeFile(dir.filePath("gz.ptc"), convertDataToPTC(gzipped, "GZ")));
    ConversionHarness off;
    off.conversion.setJobs(jobs);
    off.conversion.convertFiles(paths({"plain.ptc", "gz.ptc"}));
    QCOMPARE(off.alerts, QStringList());
    QCOMPARE(off.hints, QStringList{dir.filePath("gz.ptc") + " GzipData GZ.dat"});
    // The .dat is the payload as ever.
    QCOMPARE(readFile(dir.filePath("GZ.dat")),
             gzipped + zeros(ptcdrop::ptc::kPayloadSize - gzipped.size()));
}

// A file named ".ptc" with the signature is a container even when its tag is empty or the
// file ends before it: it gets "Resource" and nothing is written, so it can never be packed
// over an intact container of the same name.
void TestConvert::damagedContainers_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<bool>("packed"); // into GAME.ptc; otherwise the intact one stays

    const QByteArray game = convertDataToPTC(prose(500), "GAME");
    const QStringList resource{QStringLiteral("Resource ")};
    // clang-format off
    QTest::newRow("cut to 40 bytes")        << "game.ptc" << game.first(40)              << resource << false;
    QTest::newRow("cut to the signature")   << "game.ptc" << game.first(4)               << resource << false;
    QTest::newRow("cut before the tag")     << "game.ptc" << game.first(45)              << resource << false;
    QTest::newRow("tag bytes zero")         << "game.ptc" << patched(game, 45, zeros(3)) << resource << false;
    QTest::newRow("is the intact one's twin") << "GAME.PTC" << game.first(40)            << resource << false;
    // Still plain: no signature, or not named ".ptc".
    QTest::newRow("cut to 3 bytes")         << "game.ptc" << game.first(3)               << QStringList() << true;
    QTest::newRow("not named .ptc")         << "game.bin" << game.first(40)              << QStringList() << true;
    // clang-format on
}

void TestConvert::damagedContainers()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, alerts);
    QFETCH(bool, packed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray intact = convertDataToPTC(prose(800), "GAME");
    QVERIFY(writeFile(dir.filePath("GAME.ptc"), intact));
    QVERIFY(writeFile(dir.filePath(fileName), bytes));
    ConversionHarness harness;
    harness.conversion.convertFiles({dir.filePath(fileName)});

    QCOMPARE(harness.alerts, alerts);
    QCOMPARE(entries(dir.path()), sorted(QStringList{"GAME.ptc", fileName}));
    QCOMPARE(readFile(dir.filePath(fileName)), bytes);
    QCOMPARE(readFile(dir.filePath("GAME.ptc")), packed ? convertDataToPTC(bytes, "GAME") : intact);
}

// Each alert comes while its own file is handled, in batch order, and the gzip switch is
// read once for each plain file and "GRP" container, right when that file is handled.
void TestConvert::eventsOverABatch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray text = prose(3000);
    const QByteArray grp = convertDataToPTC(*gzippedData(text), "BOX");
    const QStringList files{"a.txt",    "box.ptc",   "prog.ptc", "odd.ptc",
                            "gone.txt", "zeros.ptc", "NOTES.ptc"};
    QVERIFY(writeFile(dir.filePath("a.txt"), text));
    QVERIFY(writeFile(dir.filePath("box.ptc"), grp));
    QVERIFY(writeFile(dir.filePath("prog.ptc"), patched(withNameField(grp, "PROG"), 45, "PRG")));
    QVERIFY(writeFile(dir.filePath("odd.ptc"), patched(grp, 45, QByteArray("GR\0", 3))));
    QVERIFY(writeFile(dir.filePath("zeros.ptc"), convertDataToPTC({}, "ZEROS")));
    QVERIFY(writeFile(dir.filePath("NOTES.ptc"), "a plain file"));
    QStringList paths;
    for (const QString& file : files)
        paths.append(dir.filePath(file));

    ConversionHarness harness;
    // a.txt packs compressed, box.ptc unpacks uncompressed, zeros.ptc and NOTES.ptc see it on.
    harness.queuedSwitch = {true, false};
    harness.gzip = true;
    const BatchSummary summary = harness.conversion.convertFiles(paths);

    // clang-format off
    QCOMPARE(harness.log, (QStringList{
        "progress 0/7", "switch",
        "progress 1/7", "switch",
        "progress 2/7",
        "progress 3/7", "alert Resource GR",
        "progress 4/7", "alert Read gone.txt",
        "progress 5/7", "switch", "alert Unzip zeros.ptc",
        "progress 6/7", "switch", "alert Save NOTES.ptc",
        "progress 7/7"}));
    // clang-format on
    QCOMPARE(harness.switchReads, 4);
    // Every file reached is told of once, in order, with what was written for it.
    QCOMPARE(harness.outcomes,
             (QStringList{"0 A.ptc", "1 BOX.dat", "2 PROG.txt", "3", "4", "5", "6"}));
    QCOMPARE(summary.outputs, (QStringList{dir.filePath("A.ptc"), dir.filePath("BOX.dat"),
                                           dir.filePath("PROG.txt")}));
    QCOMPARE(readFile(dir.filePath("A.ptc")), convertDataToPTC(*gzippedData(text), "A"));
    QCOMPARE(readFile(dir.filePath("BOX.dat")), grp.sliced(48));
    QVERIFY(!QFileInfo::exists(dir.filePath("BOX.txt")));
    QCOMPARE(readFile(dir.filePath("PROG.txt")), grp.sliced(60));
    QCOMPARE(readFile(dir.filePath("NOTES.ptc")), QByteArray("a plain file"));
}

// Two jobs: b.txt is prepared ahead with the switch off while the alert of the file before
// it is up, and the user turns the switch on meanwhile. It is prepared again as the switch
// now stands, and packs compressed, as one job converting file after file would have it.
void TestConvert::switchTurnedWhilePreparedAhead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray text = QByteArray("prepared ahead of its commit\n").repeated(400);
    const QByteArray odd = patched(convertDataToPTC("x", "ODD"), 45, QByteArray("GR\0", 3));
    QVERIFY(writeFile(dir.filePath("odd.ptc"), odd));
    QVERIFY(writeFile(dir.filePath("b.txt"), text));

    struct TurningSink : AlertSink
    {
        std::atomic<int> reads{0};
        std::atomic<bool> gzip{false};
        QStringList alerts;
        int readsBeforeTurn = -1;
        void alert(const Alert& alert) override
        {
            alerts.append(alert.key);
            // Up until another thread has begun b.txt, with the switch as it stood.
            const QDeadlineTimer deadline(120000);
            while (reads.load() == 0 && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            readsBeforeTurn = reads.load();
            gzip.store(true);
        }
    } sink;
    Conversion conversion(sink, [&sink] {
        ++sink.reads;
        return sink.gzip.load();
    });
    conversion.setJobs(2);
    conversion.convertFiles({dir.filePath("odd.ptc"), dir.filePath("b.txt")});

    QCOMPARE(sink.alerts, QStringList{"Resource"});
    QCOMPARE(sink.readsBeforeTurn, 1);
    // Read ahead, read again at the commit to compare, read by the new preparation.
    QCOMPARE(sink.reads.load(), 3);
    QCOMPARE(readFile(dir.filePath("B.ptc")), convertDataToPTC(*gzippedData(text), "B"));
}

// An output prepared ahead finds the file at its name holding its bytes already; that file
// is then written over in place (same inode, same length) before the commit. The commit
// replaces it: unchanged means the file there holds the output's bytes at the commit.
void TestConvert::changedInPlaceWhilePreparedAhead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray odd = patched(convertDataToPTC("x", "ODD"), 45, QByteArray("GR\0", 3));
    const QByteArray container = convertDataToPTC("notes", "NOTES");
    QVERIFY(writeFile(dir.filePath("odd.ptc"), odd));
    QVERIFY(writeFile(dir.filePath("notes.txt"), "notes"));
    const QByteArray output = QFile::encodeName(dir.filePath("NOTES.ptc"));
    QVERIFY(writeFile(dir.filePath("NOTES.ptc"), container));
    // An old time, so that writing it now is seen in its time whatever the clock's grain.
    const timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, output.constData(), old, 0) == 0);
    struct stat before = {};
    QVERIFY(::stat(output.constData(), &before) == 0);

    struct EditingSink : AlertSink
    {
        QByteArray output;
        std::atomic<int> notesSteps{0};
        bool preparedFirst = false;
        void alert(const Alert&) override
        {
            // Until notes.txt's preparation has written its output (its last step), then
            // the file at the output's name is edited where it stands.
            const QDeadlineTimer deadline(120000);
            while (notesSteps.load() < 2 && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            preparedFirst = notesSteps.load() >= 2;
            const int fd = ::open(output.constData(), O_WRONLY);
            if (fd >= 0) {
                (void)::pwrite(fd, "edited", 6, 100);
                ::close(fd);
            }
        }
    } sink;
    sink.output = output;
    Conversion conversion(sink, [] { return false; });
    conversion.setJobs(2);
    conversion.setProgress([&sink](const BatchProgress& progress) {
        if (progress.step == BatchProgress::Step::WithinFile && progress.fileIndex == 1)
            ++sink.notesSteps;
    });
    conversion.convertFiles({dir.filePath("odd.ptc"), dir.filePath("notes.txt")});

    QVERIFY2(sink.preparedFirst, "notes.txt was not prepared while the alert was up");
    QCOMPARE(readFile(dir.filePath("NOTES.ptc")), container);
    struct stat after = {};
    QVERIFY(::stat(output.constData(), &after) == 0);
    QVERIFY(after.st_ino != before.st_ino); // replaced, not left as it was
}

// A gzip batch of files of a few megabytes cancelled in the middle of a file, with jobs
// while a later file is being prepared too: the files committed before keep their whole
// series, nothing is left of the files in flight (no output, no temporary, named or
// unnamed), and no alert is raised. With few descriptors the file at the commit names its
// later pieces and the files ahead hold back.
void TestConvert::cancelWithFilesInFlight_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("descriptors"); // 0: as given
    // clang-format off
    QTest::newRow("one job")                  << 1 << 0;
    QTest::newRow("two jobs")                 << 2 << 0;
    QTest::newRow("three jobs")               << 3 << 0;
    QTest::newRow("two jobs, few descriptors") << 2 << 400;
    // clang-format on
}

void TestConvert::cancelWithFilesInFlight()
{
    QFETCH(int, jobs);
    QFETCH(int, descriptors);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int kFiles = 6;
    QStringList paths;
    QStringList sources;
    QList<QByteArray> contents;
    const QByteArray text = words(2 << 20, 40);
    for (int i = 0; i < kFiles; ++i) {
        sources.append(QStringLiteral("f%1.txt").arg(i));
        paths.append(dir.filePath(sources.last()));
        contents.append(text.sliced(i * 4099) + text.first(i * 4099)); // each its own
        QVERIFY(writeFile(paths.last(), contents.last()));
    }

    ConversionHarness harness;
    harness.gzip = true;
    harness.conversion.setJobs(jobs);
    std::atomic<bool> cancel{false};
    harness.conversion.setCancelFlag(&cancel);
    // Cancelled once the batch is past its first file, from inside a file in the middle of
    // its reading: with one job the file at the commit, with more a file after it.
    std::atomic<qsizetype> at{-1};
    std::atomic<bool> aheadInFlight{false};
    std::atomic<qsizetype> cancelledIn{-1};
    // With jobs, a file after the second one stops in the middle of its reading until the
    // cancel, and the commit, once past the first file, waits for such a file and cancels:
    // however the threads' timing goes, a file ahead is in flight at the cancel.
    std::atomic<qsizetype> midAhead{-1};
    const auto waitFor = [](const auto& done) {
        const QDeadlineTimer deadline(120000);
        while (!done() && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    harness.conversion.setProgress([&](const BatchProgress& progress) {
        if (progress.step == BatchProgress::Step::FileStarted) {
            at = progress.fileIndex;
            if (jobs > 1 && progress.fileIndex >= 1 && !cancel &&
                waitFor([&] { return midAhead > progress.fileIndex; })) {
                aheadInFlight = true;
                cancelledIn = midAhead.load();
                cancel = true;
            }
            return;
        }
        if (progress.step != BatchProgress::Step::WithinFile || cancel ||
            progress.bytesDone == 0 || progress.bytesDone == progress.bytesTotal)
            return;
        if (jobs > 1) {
            if (progress.fileIndex >= 2 && midAhead < 0) {
                midAhead = progress.fileIndex;
                waitFor([&] { return cancel.load(); });
            }
            return;
        }
        const qsizetype now = at;
        if (now >= 1 && progress.fileIndex == now) {
            cancelledIn = progress.fileIndex;
            cancel = true;
        }
    });
    BatchSummary summary;
    {
        std::optional<DescriptorLimit> limit;
        if (descriptors > 0)
            QVERIFY(limit.emplace(rlim_t(descriptors)).active());
        summary = harness.conversion.convertFiles(paths);
    }

    QVERIFY2(cancel, "the batch was never seen in the middle of a file");
    QCOMPARE(aheadInFlight.load(), jobs > 1);
    QVERIFY(summary.cancelled);
    QCOMPARE(harness.alerts, QStringList());
    // The files told of are the first few, none from the one cancelled in, each with its
    // whole series.
    QVERIFY(!harness.outcomes.isEmpty() && harness.outcomes.size() <= cancelledIn);
    QStringList expected = sources;
    for (qsizetype i = 0; i < harness.outcomes.size(); ++i) {
        const QStringList outputs = harness.outcomes[i].split(u' ').mid(1);
        QCOMPARE(harness.outcomes[i].section(u' ', 0, 0), QString::number(i));
        const QByteArray stream = *gzippedData(contents[i]);
        QCOMPARE(qsizetype(outputs.size()), (stream.size() + kPiece - 1) / kPiece);
        for (qsizetype piece = 0; piece < outputs.size(); ++piece) {
            QCOMPARE(outputs[piece], QStringLiteral("F%1_%2.ptc").arg(i).arg(piece));
            QCOMPARE(readFile(dir.filePath(outputs[piece])),
                     convertDataToPTC(stream.mid(piece * kPiece, kPiece),
                                      outputs[piece].chopped(4).toLatin1()));
        }
        expected.append(outputs);
    }
    QCOMPARE(entries(dir.path()), sorted(expected));
}

// While an alert waits for the user, the files after it are prepared only so far: each
// holds back once its share of unnamed temporaries is spent (with 400 descriptors, the
// least share: 8), a thread that holds back starts no other file, and nothing prepared
// ahead is given a name. Released, the batch goes on to give every file's whole series.
void TestConvert::waitingAlertBoundsWorkAhead_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("two jobs") << 2;
    QTest::newRow("three jobs") << 3;
}

void TestConvert::waitingAlertBoundsWorkAhead()
{
    QFETCH(int, jobs);
#ifdef PTCDROP_PORTABLE
    QSKIP("the portable build holds no unnamed temporaries to count");
#endif
    constexpr int kShare = 8;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths{dir.filePath("gone.txt")};
    QList<QByteArray> contents;
    const QByteArray text = words(2 << 20, 41);
    for (int i = 1; i <= 5; ++i) {
        paths.append(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
        contents.append(text.sliced(i * 4099) + text.first(i * 4099));
        QVERIFY(writeFile(paths.last(), contents.last()));
    }

    WaitingSink sink;
    Conversion conversion(sink, [] { return true; });
    conversion.setJobs(jobs);
    DescriptorLimit limit(400);
    QVERIFY(limit.active());
    BatchSummary summary;
    std::thread batch([&] { summary = conversion.convertFiles(paths); });
    // On every way out: a failed check must not leave the batch waiting.
    const auto finish = qScopeGuard([&] {
        sink.release();
        if (batch.joinable())
            batch.join();
    });
    QVERIFY(sink.waitUntilUp());

    // Until the count of temporaries has held still for half a second.
    int held = -1;
    int still = 0;
    for (int poll = 0; poll < 3000 && still < 25; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int now = unnamedTemporaries(dir.path());
        still = now == held && now > 0 ? still + 1 : 0;
        held = now;
    }
    QVERIFY2(still == 25, qPrintable(QStringLiteral("still growing: %1").arg(held)));
    QVERIFY(held <= jobs * kShare);
    QCOMPARE(entries(dir.path()),
             sorted(QStringList{"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"}));

    sink.release();
    batch.join();
    QCOMPARE(sink.alerts, QStringList{"Read gone.txt"});
    QCOMPARE(summary.filesConverted, 5);
    for (int i = 1; i <= 5; ++i) {
        const QByteArray stream = *gzippedData(contents[i - 1]);
        for (qsizetype piece = 0; piece * kPiece < stream.size(); ++piece) {
            const QString name = QStringLiteral("F%1_%2").arg(i).arg(piece);
            QCOMPARE(readFile(dir.filePath(name + ".ptc")),
                     convertDataToPTC(stream.mid(piece * kPiece, kPiece), name.toLatin1()));
        }
    }
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
