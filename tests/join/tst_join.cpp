// SPDX-License-Identifier: MIT
// Tests of joining a piece series back into its file, through ptcdrop-cli and the core.
#include "engine/Alert.h"
#include "format/ContainerBuilder.h"
#include "engine/Conversion.h"
#include "engine/Messages.h"
#include "format/PtcFormat.h"
#include "format/SeriesName.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <atomic>

using namespace ptcdrop;

namespace {

using Files = QMap<QString, QByteArray>;

// Outcome of one ptcdrop-cli run. exitCode stays at -1 when the process timed out or did not exit
// normally, so any comparison with 0, 1 or 2 fails instead of passing by chance.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    // Standard error split into its non-empty lines. A run that printed nothing gives an empty
    // list, which the tests compare against QStringList().
    QStringList errLines;
};

// Starts the CLI whose path the PTCDROP_CLI macro gives, inside the test folder, so that bare
// piece names in the arguments resolve there. It waits at most two minutes. On a timeout or crash
// it kills the process and returns a Run with exitCode -1.
Run runCli(const QStringList& arguments, const QString& workingDirectory)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LANG and LC_ALL set to C, with LANGUAGE dropped, keep the machine's locale settings from
    // choosing the language of the messages the tests compare word for word.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(PTCDROP_CLI), arguments);
    Run run;
    // A hung or crashed CLI returns the default Run. Output is read only after a normal exit.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    // SkipEmptyParts also drops the empty part after the final newline, so one message gives
    // exactly one line.
    run.errLines =
        QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

// Every entry of the folder, hidden ones too (a left-over temporary would be one), with
// its content.
Files snapshot(const QString& root)
{
    // Keyed by file name only. The iterator does not descend into subfolders. Comparing two
    // snapshots checks both the set of names and every content, so an added, removed or rewritten
    // file all show up.
    Files entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.insert(it.fileName(), readFile(path));
    }
    return entries;
}

// Deterministic for a given seed, so a failing row produces the same data on every run. Each byte
// is the low 8 bits of one 32-bit output.
QByteArray randomBytes(qsizetype length, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

// The piece files of DATA in `root`, in index order (DATA.ptc alone for one piece).
QStringList pieceNames(const QString& root)
{
    // When DATA.ptc exists, no numbered pieces are looked for. Otherwise counting stops at the
    // first missing index, so the tests call this before removing any piece.
    if (QFile::exists(root + QStringLiteral("/DATA.ptc")))
        return {QStringLiteral("DATA.ptc")};
    QStringList names;
    for (int i = 0; QFile::exists(root + QStringLiteral("/DATA_%1.ptc").arg(i)); ++i)
        names.append(QStringLiteral("DATA_%1.ptc").arg(i));
    return names;
}

// The line of a message about `file`, the piece as the call gave it; with `why`, the reason
// a name was refused follows, as the system's reason does.
QString line(const QString& file, const char* key, const QString& argument,
             const char* why = nullptr)
{
    return QStringLiteral("ptcdrop-cli: ") + file + QStringLiteral(": ") +
           messageText(Alert{QString::fromLatin1(key), argument, why ? qtTrId(why) : QString()});
}

// Alerts as "Key argument" lines.
class RecordingSink : public AlertSink
{
public:
    // An alert without an argument gives "Key " with a trailing space. The tests only ever expect
    // an empty list here.
    void alert(const Alert& alert) override
    {
        lines.append(alert.key + u' ' + alert.argument.value_or(QString()));
    }
    QStringList lines;
};

} // namespace

// Each slot is a Qt Test case. A slot ending in _data supplies the rows that the slot of the same
// stem runs once each.
class TestJoin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seriesNames_data();
    void seriesNames();
    void roundTrip_data();
    void roundTrip();
    void refusals_data();
    void refusals();
    void severalFilesOfOneSeries();
    void outputNeverReplacesPieceOrArgument();
    void extensionInAnyCase();
    void wrongDigestJoinsAndInspectReports();
    void inspectNamesTheSeries_data();
    void inspectNamesTheSeries();
    void progressAndCancel();
    void usage();

private:
    // Kept as a member because QCoreApplication::installTranslator stores a pointer and does not
    // take ownership. The translator must live as long as the test runs.
    QTranslator m_strings;
};

void TestJoin::initTestCase()
{
    // Loads the English table so that line() yields the same texts the CLI prints under the C
    // locale.
    QVERIFY(loadStringTable(m_strings, QLocale(QLocale::English)));
    QCoreApplication::installTranslator(&m_strings);
}

void TestJoin::seriesNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("container");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<qint64>("index"); // -1: no index
    // The name that piece 2 of the same series gets. It keeps the letter case of the given ending.
    // It is empty where there is no index.
    QTest::addColumn<QString>("piece2");

    // clang-format off
    QTest::newRow("first piece")     << "NOTES_0.ptc"   << true  << "NOTES"    << 0ll  << "NOTES_2.ptc";
    // The ending's case carries over: piece 2 of NOTES_12.PTC is NOTES_2.PTC, not NOTES_2.ptc.
    QTest::newRow("ending in caps")  << "NOTES_12.PTC"  << true  << "NOTES"    << 12ll << "NOTES_2.PTC";
    QTest::newRow("underscores")     << "A_B_7.ptc"     << true  << "A_B"      << 7ll  << "A_B_2.ptc";
    QTest::newRow("no index")        << "MY_FILE.ptc"   << true  << "MY_FILE"  << -1ll << "";
    // "01" is not taken as an index, so the whole stem NOTES_01 becomes the base name and there is
    // no series number.
    QTest::newRow("leading zero")    << "NOTES_01.ptc"  << true  << "NOTES_01" << -1ll << "";
    QTest::newRow("bare underscore") << "NOTES_.ptc"    << true  << "NOTES_"   << -1ll << "";
    // An empty base is allowed: _3.ptc is piece 3 of the series "", whose piece 2 is _2.ptc.
    QTest::newRow("empty base")      << "_3.ptc"        << true  << ""         << 3ll  << "_2.ptc";
    // 2^64 does not fit in a quint64, so the digits stay part of the base name instead of
    // overflowing into an index.
    QTest::newRow("beyond 64 bits")  << "N_18446744073709551616.ptc" << true << "N_18446744073709551616" << -1ll << "";
    // 2^64 - 1 does fit, but the qint64 index column cannot hold it. The -1 here is ignored, and
    // seriesNames() checks this row against ~quint64(0) by its tag.
    QTest::newRow("largest index")   << "N_18446744073709551615.ptc" << true << "N" << -1ll << "N_2.ptc";
    // A .txt ending is not a container at all, so seriesNameOf gives no value.
    QTest::newRow("not a container") << "NOTES_0.txt"   << false << ""         << -1ll << "";
    // clang-format on
}

void TestJoin::seriesNames()
{
    QFETCH(QString, fileName);
    QFETCH(bool, container);
    QFETCH(QString, baseName);
    QFETCH(qint64, index);
    QFETCH(QString, piece2);

    const std::optional<SeriesName> series = seriesNameOf(fileName);
    QCOMPARE(series.has_value(), container);
    if (!series)
        return;
    QCOMPARE(series->baseName, baseName);
    // Only this row's index is out of reach of the qint64 column, whose -1 otherwise means "no
    // index".
    if (QTest::currentDataTag() == QLatin1StringView("largest index")) {
        QCOMPARE(series->index, std::optional<quint64>(~quint64(0)));
    } else {
        QCOMPARE(series->index.has_value(), index >= 0);
        if (index >= 0)
            QCOMPARE(*series->index, quint64(index));
    }
    // The piece-2 name is only defined for names with an index. Rows without one leave piece2
    // empty and unchecked.
    if (series->index)
        QCOMPARE(seriesPieceFileName(*series, 2), piece2);
}

void TestJoin::roundTrip_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("gzip");

    // Six sizes, each with gzip off and on, make 12 rows. They include an empty file, a single
    // byte, three consecutive sizes and one above 3 MiB.
    const qsizetype sizes[] = {0, 1, 49151, 49152, 49153, 3 * 1024 * 1024 + 17};
    for (const bool gzip : {false, true}) {
        for (const qsizetype size : sizes)
            QTest::addRow("%lld bytes, gzip %s", qlonglong(size), gzip ? "on" : "off")
                << size << gzip;
    }
}

// Pack with ptcdrop-cli, join the series from its last piece, compare with the original:
// gzip on gives it back byte for byte; off, it is followed by the last piece's zero fill.
void TestJoin::roundTrip()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, gzip);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The seed differs per size, so each row packs different bytes.
    const QByteArray original = randomBytes(size, quint32(size) + 1);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), original));
    const QStringList gzipArgument = gzip ? QStringList{QStringLiteral("--gzip")} : QStringList();

    const Run pack = runCli(gzipArgument + QStringList{QStringLiteral("data.bin")}, dir.path());
    QCOMPARE(pack.exitCode, 0);
    // Joining from the last piece shows that a join need not start at DATA_0. The snapshot is
    // taken after packing, so only the join's own changes are compared.
    const QStringList pieces = pieceNames(dir.path());
    QVERIFY(!pieces.isEmpty());
    const Files before = snapshot(dir.path());

    const Run join =
        runCli(QStringList{QStringLiteral("--join")} + gzipArgument + QStringList{pieces.last()},
               dir.path());
    // Standard error is checked before the exit code, so a failure shows the CLI's message.
    QCOMPARE(join.errLines, QStringList());
    QCOMPARE(join.exitCode, 0);

    // The output's name depends on --gzip. The test expects DATA.txt with it and DATA.dat without
    // it.
    const QString outputName = gzip ? QStringLiteral("DATA.txt") : QStringLiteral("DATA.dat");
    Files after = snapshot(dir.path());
    // take() removes the output from the map, so what is left must equal the folder as it was
    // before the join.
    const QByteArray joined = after.take(outputName);
    QCOMPARE(after, before); // the output is the only change, and no temporary is left
    if (gzip) {
        QVERIFY(joined == original);
    } else {
        // Without gzip the join cannot know the original length, so it yields whole payloads. For
        // example, 0 bytes packs into one piece and joins to kPayloadSize zero bytes.
        QCOMPARE(joined.size(), pieces.size() * ptc::kPayloadSize);
        QVERIFY(joined.startsWith(original));
        // Everything past the original's length must be zero bytes.
        QVERIFY(joined.sliced(original.size()).count('\0') == joined.size() - original.size());
    }
}

void TestJoin::refusals_data()
{
    QTest::addColumn<bool>("packGzip");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("key");
    // packGzip is how the series was made, and gzip is whether --join is asked to unzip. change is
    // a verb with a piece index. given is the file named in the call, and key with argument is the
    // one alert expected.
    QTest::addColumn<QString>("argument");

    // The series is DATA_0.ptc .. DATA_4.ptc, 200 KiB of random bytes packed as they are or
    // as a gzip stream. A series ends in zero fill (its last piece holds less than a whole
    // payload of data): a highest piece full to its last byte is not the last one.
    // clang-format off
    QTest::newRow("missing middle piece")        << true  << false << "remove 2" << "DATA_0.ptc" << "JoinMissing"   << "DATA_2.ptc";
    QTest::newRow("missing middle piece, gzip")  << true  << true  << "remove 2" << "DATA_4.ptc" << "JoinMissing"   << "DATA_2.ptc";
    QTest::newRow("missing first piece")         << true  << false << "remove 0" << "DATA_3.ptc" << "JoinMissing"   << "DATA_0.ptc";
    // Packed without gzip, DATA_3 is full to its last byte and so cannot be the last piece. The
    // join reports DATA_4 missing, even though DATA_0 to DATA_3 form an unbroken run.
    QTest::newRow("missing last piece")          << false << false << "remove 4" << "DATA_0.ptc" << "JoinMissing"   << "DATA_4.ptc";
    QTest::newRow("missing last piece, gzip")    << true  << true  << "remove 4" << "DATA_1.ptc" << "JoinMissing"   << "DATA_4.ptc";
    QTest::newRow("PRG piece")                   << true  << false << "prg 1"    << "DATA_0.ptc" << "JoinKind"      << "DATA_1.ptc";
    QTest::newRow("PRG piece, gzip")             << true  << true  << "prg 3"    << "DATA_0.ptc" << "JoinKind"      << "DATA_3.ptc";
    QTest::newRow("stream does not start")       << true  << true  << "damage 0" << "DATA_2.ptc" << "JoinDamaged"   << "DATA_0.ptc";
    // DATA_5 is a copy of DATA_1, lying beyond the stream's end and holding data. It is named as
    // damaged even though DATA_0 was the piece given.
    QTest::newRow("piece after the stream")      << true  << true  << "stale 5"  << "DATA_0.ptc" << "JoinDamaged"   << "DATA_5.ptc";
    QTest::newRow("plain file given")            << true  << false << "none"     << "data.bin"   << "JoinKind"      << "data.bin";
    // The alert names the piece as the call spelt it, DATA_1.PTC. The next row, given DATA_0.ptc,
    // gets DATA_1.ptc in its alert.
    QTest::newRow("piece spelt twice, given")    << false << false << "spell 1"  << "DATA_1.PTC" << "JoinAmbiguous" << "DATA_1.PTC";
    QTest::newRow("piece spelt twice, other")    << false << false << "spell 1"  << "DATA_0.ptc" << "JoinAmbiguous" << "DATA_1.ptc";
    QTest::newRow("piece spelt twice, gzip")     << true  << true  << "spell 3"  << "DATA_0.ptc" << "JoinAmbiguous" << "DATA_3.ptc";
    // clang-format on
}

// Each fault is named by its piece, and the folder is left exactly as it was.
void TestJoin::refusals()
{
    QFETCH(bool, packGzip);
    QFETCH(bool, gzip);
    QFETCH(QString, change);
    QFETCH(QString, given);
    QFETCH(QString, key);
    QFETCH(QString, argument);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), randomBytes(200 * 1024, 7)));
    QStringList pack{QStringLiteral("data.bin")};
    if (packGzip)
        pack.prepend(QStringLiteral("--gzip"));
    QCOMPARE(runCli(pack, dir.path()).exitCode, 0);
    // The change verbs rely on exactly five pieces, DATA_0 to DATA_4.
    QCOMPARE(pieceNames(dir.path()).size(), 5);

    const QStringList words = change.split(u' ');
    const QString piece =
        words.size() > 1 ? dir.filePath(QStringLiteral("DATA_%1.ptc").arg(words[1])) : QString();
    if (words[0] == QLatin1StringView("remove")) {
        QVERIFY(QFile::remove(piece));
    } else if (words[0] == QLatin1StringView("prg")) {
        QByteArray bytes = readFile(piece);
        // Overwrites the kind tag in place, so the piece remains a well-formed container of the
        // wrong kind.
        bytes.replace(ptc::kTagOffset, ptc::kTagLength, ptc::kTagPRG);
        QVERIFY(writeFile(piece, bytes));
    } else if (words[0] == QLatin1StringView("damage")) {
        QByteArray bytes = readFile(piece);
        // kHeaderSize is the first payload byte, where a gzip stream's magic must stand in the
        // first piece.
        bytes[ptc::kHeaderSize] = 'X'; // no gzip magic where the stream must begin
        QVERIFY(writeFile(piece, bytes));
    } else if (words[0] == QLatin1StringView("stale")) {
        // Left over from an older, longer series: it holds bytes where only zero fill may be.
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("DATA_1.ptc")), piece));
    } else if (words[0] == QLatin1StringView("spell")) {
        // Another file, of the series' name but for the letter case of its ending.
        QString other = piece;
        // The second spelling gets DATA_2's bytes. The join must refuse because the name is spelt
        // twice, not because the content differs.
        other.replace(QStringLiteral(".ptc"), QStringLiteral(".PTC"));
        QVERIFY(writeFile(other, readFile(dir.filePath(QStringLiteral("DATA_2.ptc")))));
    }
    // Snapshot taken after the change, so the final comparison shows that a refused join writes
    // nothing and leaves no temporary file.
    const Files before = snapshot(dir.path());

    QStringList arguments{QStringLiteral("--join")};
    if (gzip)
        arguments.append(QStringLiteral("--gzip"));
    arguments.append(given);
    const Run run = runCli(arguments, dir.path());
    QCOMPARE(run.errLines, QStringList{line(given, key.toLatin1().constData(), argument)});
    // Exit code 1 marks a refused join. Usage errors give 2, as usage() checks.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(snapshot(dir.path()), before);
}

// Pieces of one series given several times join it once; another series in the same call
// is joined too, in order; no output replaces an earlier one.
void TestJoin::severalFilesOfOneSeries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray original = randomBytes(120000, 3);
    const QByteArray other = randomBytes(100, 4);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), original));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("other.bin")), other));
    // One gzip pack of both files. other.bin, at 100 bytes, becomes the single container
    // OTHER.ptc.
    QCOMPARE(
        runCli({QStringLiteral("--gzip"), QStringLiteral("data.bin"), QStringLiteral("other.bin")},
               dir.path())
            .exitCode,
        0);

    // DATA's pieces come out of order and three times, with OTHER between them. Each series must
    // still be joined exactly once.
    const Run run = runCli({QStringLiteral("--join"), QStringLiteral("--gzip"),
                            QStringLiteral("DATA_2.ptc"), QStringLiteral("DATA_0.ptc"),
                            QStringLiteral("OTHER.ptc"), QStringLiteral("DATA_1.ptc")},
                           dir.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(readFile(dir.filePath(QStringLiteral("DATA.txt"))) == original);
    QVERIFY(readFile(dir.filePath(QStringLiteral("OTHER.txt"))) == other);

    // DATA.ptc alone is a series of its own, whose output would replace the one just written.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("DATA.ptc")), convertDataToPTC("abc", "DATA")));
    // Without --gzip, the DATA_0 series writes DATA.dat first. The alert for DATA.ptc shows its
    // own output is then refused rather than replacing that file.
    const Run collision =
        runCli({QStringLiteral("--join"), QStringLiteral("DATA_0.ptc"), QStringLiteral("DATA.ptc")},
               dir.path());
    QCOMPARE(collision.errLines, QStringList{line(QStringLiteral("DATA.ptc"), keys::kSave,
                                                  QStringLiteral("DATA.dat"), keys::kSaveWritten)});
    // DATA.dat still holds the three-piece join of the gzip stream, not the one-piece DATA.ptc.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("DATA.dat"))).size(), 3 * ptc::kPayloadSize);
}

// A file named in the call, or a second name of a piece, is never what the output replaces;
// an unrelated file of the output's name is replaced, as unpacking replaces one.
void TestJoin::outputNeverReplacesPieceOrArgument()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), randomBytes(60000, 5)));
    // 60000 plain bytes pack into DATA_0.ptc and DATA_1.ptc.
    QCOMPARE(runCli({QStringLiteral("data.bin")}, dir.path()).exitCode, 0);

    // DATA.dat is named in the call.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("DATA.dat")), "keep"));
    Files before = snapshot(dir.path());
    Run run =
        runCli({QStringLiteral("--join"), QStringLiteral("DATA_0.ptc"), QStringLiteral("DATA.dat")},
               dir.path());
    // Two alerts in call order. DATA_0's series may not save over DATA.dat because it is named in
    // the call, and DATA.dat is then refused as not a container.
    QCOMPARE(run.errLines,
             (QStringList{line(QStringLiteral("DATA_0.ptc"), keys::kSave,
                               QStringLiteral("DATA.dat"), keys::kSaveBatchFile),
                          line(QStringLiteral("DATA.dat"), keys::kJoinKind,
                               QStringLiteral("DATA.dat"))}));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(snapshot(dir.path()), before);

    // DATA.dat is a link to a piece.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("DATA.dat"))));
    // A relative symbolic link, so writing DATA.dat would write through to DATA_1.ptc. The join
    // counts it as a second name of a piece.
    QVERIFY(QFile::link(QStringLiteral("DATA_1.ptc"), dir.filePath(QStringLiteral("DATA.dat"))));
    before = snapshot(dir.path());
    run = runCli({QStringLiteral("--join"), QStringLiteral("DATA_0.ptc")}, dir.path());
    QCOMPARE(run.errLines, QStringList{line(QStringLiteral("DATA_0.ptc"), keys::kSave,
                                            QStringLiteral("DATA.dat"), keys::kSaveBatchFile)});
    QCOMPARE(snapshot(dir.path()), before);

    // An unrelated DATA.dat.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("DATA.dat"))));
    // Unrelated content, neither a piece nor an argument, so the two-payload join replaces it and
    // exits 0.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("DATA.dat")), "old"));
    run = runCli({QStringLiteral("--join"), QStringLiteral("DATA_0.ptc")}, dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("DATA.dat"))).size(), 2 * ptc::kPayloadSize);
}

// A series copied off with its endings in capitals is still one series.
void TestJoin::extensionInAnyCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray original = randomBytes(150000, 6);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), original));
    QCOMPARE(runCli({QStringLiteral("--gzip"), QStringLiteral("data.bin")}, dir.path()).exitCode,
             0);
    // Listed before renaming, since pieceNames() only finds lowercase .ptc names.
    for (const QString& name : pieceNames(dir.path())) {
        QString upper = name;
        upper.replace(QStringLiteral(".ptc"), QStringLiteral(".PTC"));
        QVERIFY(QFile::rename(dir.filePath(name), dir.filePath(upper)));
    }
    // A middle piece is given in capitals, and the join must find the others, also in capitals.
    const Run run =
        runCli({QStringLiteral("--join"), QStringLiteral("--gzip"), QStringLiteral("DATA_1.PTC")},
               dir.path());
    QCOMPARE(run.errLines, QStringList());
    QVERIFY(readFile(dir.filePath(QStringLiteral("DATA.txt"))) == original);
}

// The join does not check digests; --inspect does, and says where the piece belongs.
void TestJoin::wrongDigestJoinsAndInspectReports()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray original = randomBytes(100000, 8);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), original));
    QCOMPARE(runCli({QStringLiteral("--gzip"), QStringLiteral("data.bin")}, dir.path()).exitCode,
             0);
    const QString piece = dir.filePath(QStringLiteral("DATA_1.ptc"));
    QByteArray bytes = readFile(piece);
    // XOR with 0x55 always changes the byte, so the digest can no longer match.
    bytes[ptc::kDigestOffset] = char(bytes[ptc::kDigestOffset] ^ 0x55);
    QVERIFY(writeFile(piece, bytes));

    const Run join =
        runCli({QStringLiteral("--join"), QStringLiteral("--gzip"), QStringLiteral("DATA_1.ptc")},
               dir.path());
    // The join ignores the digest, and the data itself is untouched, so the output still equals
    // the original.
    QCOMPARE(join.errLines, QStringList());
    QVERIFY(readFile(dir.filePath(QStringLiteral("DATA.txt"))) == original);

    const Run inspect =
        runCli({QStringLiteral("--inspect"), QStringLiteral("DATA_1.ptc")}, dir.path());
    // --inspect exits 1 on a digest mismatch. The label and its padding must match exactly.
    QCOMPARE(inspect.exitCode, 1);
    const QString text = QString::fromUtf8(inspect.out);
    QVERIFY2(text.contains(QStringLiteral("digest:       does not match")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("series:       \"DATA\", piece 1\n")), qPrintable(text));
}

void TestJoin::inspectNamesTheSeries_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("inspected");
    QTest::addColumn<QString>("textLine");
    QTest::addColumn<QString>("series");
    // -1 means the expected JSON seriesIndex is null.
    QTest::addColumn<qint64>("index"); // -1: none

    // clang-format off
    QTest::newRow("piece of a series") << QStringList{"NOTES_0.ptc", "NOTES_3.ptc"} << "NOTES_3.ptc"
                                       << "series:       \"NOTES\", piece 3" << "NOTES" << 3ll;
    QTest::newRow("no index")          << QStringList{"NOTES.ptc"} << "NOTES.ptc"
                                       << "series:       \"NOTES\", a series of one" << "NOTES" << -1ll;
    // x_1.txt packs into the single container X_1.ptc.
    QTest::newRow("alone with index")  << QStringList{"X_1.ptc"} << "X_1.ptc"
                                       << "series:       \"X_1\", a series of one" << "X_1" << -1ll;
    // clang-format on
}

void TestJoin::inspectNamesTheSeries()
{
    QFETCH(QStringList, present);
    QFETCH(QString, inspected);
    QFETCH(QString, textLine);
    QFETCH(QString, series);
    QFETCH(qint64, index);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& name : present)
        QVERIFY(writeFile(dir.filePath(name), convertDataToPTC("abc", "N")));

    const Run text = runCli({QStringLiteral("--inspect"), inspected}, dir.path());
    QCOMPARE(text.exitCode, 0);
    // The leading newline with two spaces and the trailing newline make the expected text match
    // one whole indented line, not part of a longer one.
    QVERIFY2(QString::fromUtf8(text.out).contains(QStringLiteral("\n  ") + textLine + u'\n'),
             text.out.constData());

    const Run json =
        runCli({QStringLiteral("--inspect"), QStringLiteral("--json"), inspected}, dir.path());
    // The same facts in JSON. A series of one has a null seriesIndex, even for X_1.ptc, whose name
    // ends in an index.
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(object.value(QStringLiteral("series")).toString(), series);
    if (index < 0)
        QVERIFY(object.value(QStringLiteral("seriesIndex")).isNull());
    else
        QCOMPARE(object.value(QStringLiteral("seriesIndex")).toInteger(), index);
}

// Through the core, as the window's job calls it: progress per given piece with the pieces
// joined so far, and a cancel in the middle leaves nothing behind.
void TestJoin::progressAndCancel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), randomBytes(300000, 9)));
    QCOMPARE(runCli({QStringLiteral("data.bin")}, dir.path()).exitCode, 0);
    const QStringList pieces = pieceNames(dir.path());
    // 300000 plain bytes give seven pieces, enough to cancel in the middle at three.
    QCOMPARE(pieces.size(), 7);
    const Files before = snapshot(dir.path());

    RecordingSink sink;
    // The second argument is a callback that always answers false.
    Conversion conversion(sink, [] { return false; });
    QStringList steps;
    qint64 mostPieces = 0;
    bool cancelAtThree = true;
    // The conversion reads the flag through the pointer passed to setCancelFlag. The progress
    // callback sets it.
    std::atomic<bool> cancel{false};
    conversion.setCancelFlag(&cancel);
    conversion.setProgress([&](const BatchProgress& progress) {
        // WithinFile events carry piecesWritten for the series in progress. Every other step is
        // recorded as "index/count name".
        if (progress.step == BatchProgress::Step::WithinFile) {
            mostPieces = std::max(mostPieces, progress.piecesWritten);
            // Setting the flag at the third piece must stop the join with no output, no alert and
            // an unchanged folder.
            if (cancelAtThree && progress.piecesWritten == 3)
                cancel.store(true);
        } else {
            steps.append(QStringLiteral("%1/%2 %3")
                             .arg(progress.fileIndex)
                             .arg(progress.fileCount)
                             .arg(progress.fileName));
        }
    });

    const BatchSummary cancelled =
        conversion.joinSeries({dir.filePath(QStringLiteral("DATA_0.ptc"))});
    QVERIFY(cancelled.cancelled);
    QCOMPARE(cancelled.outputsWritten, 0);
    QCOMPARE(sink.lines, QStringList());
    QCOMPARE(snapshot(dir.path()), before);

    // The same Conversion is reused, so the flag, the switch and the recordings are reset before
    // the second run.
    cancel.store(false);
    cancelAtThree = false;
    steps.clear();
    mostPieces = 0;
    // Two pieces of one series make one file converted and one output. mostPieces reaches 7
    // because the first piece pulls in the whole series.
    const BatchSummary joined = conversion.joinSeries(
        {dir.filePath(QStringLiteral("DATA_0.ptc")), dir.filePath(QStringLiteral("DATA_5.ptc"))});
    QVERIFY(!joined.cancelled);
    QCOMPARE(joined.filesConverted, 1);
    QCOMPARE(joined.outputsWritten, 1);
    QCOMPARE(joined.outputs, QStringList{dir.filePath(QStringLiteral("DATA.dat"))});
    QCOMPARE(mostPieces, qint64(pieces.size()));
    // One step per given piece, numbered from 0, then a final "2/2" step with an empty name.
    QCOMPARE(steps, (QStringList{QStringLiteral("0/2 DATA_0.ptc"), QStringLiteral("1/2 DATA_5.ptc"),
                                 QStringLiteral("2/2 ")}));
    // A plain join gives whole payloads: 7 × kPayloadSize bytes.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("DATA.dat"))).size(),
             pieces.size() * ptc::kPayloadSize);
}

// --join converts, so it does not go with --inspect; it needs a FILE like any conversion.
// (--json goes with it: one object per file joined.)
void TestJoin::usage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("NOTES.ptc")), convertDataToPTC("abc", "NOTES")));
    const Files before = snapshot(dir.path());
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--join"), QStringLiteral("--inspect"),
                      QStringLiteral("NOTES.ptc")},
          QStringList{QStringLiteral("--join")}}) {
        const Run run = runCli(arguments, dir.path());
        // Exit code 2 marks a usage error. The folder must not change.
        QCOMPARE(run.exitCode, 2);
    }
    QCOMPARE(snapshot(dir.path()), before);
    const Run help = runCli({QStringLiteral("--help")}, dir.path());
    QVERIFY(help.out.contains("--join"));
    // Help must warn that the original length is not recorded, which is why plain joins end in
    // zero fill.
    QVERIFY2(help.out.contains("does not record how long the original file was"), help.out);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which installTranslator in initTestCase needs.
QTEST_GUILESS_MAIN(TestJoin)
#include "tst_join.moc"
