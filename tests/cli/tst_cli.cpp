// SPDX-License-Identifier: MIT
// Tests of ptcdrop-cli run as a process: outputs on disk, stderr lines, exit status, --inspect.
#include "CliHarness.h"
#include "format/ContainerBuilder.h"
#include "codec/Gzip.h"
#include "format/PtcFormat.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

// Each test runs the built ptcdrop-cli as a child process through runCli or runCliBytes, in a
// fresh QTemporaryDir, and then checks the stderr lines, the exit status, stdout and a snapshot of
// the whole folder. Each slot with a _data partner reads its rows through QFETCH, by the column
// names the partner declares. Across the rows, status 0 means every file was converted, 1 means at
// least one file got a message, and 2 is a usage error that converts nothing and ends with the
// kTry line.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // The table of plain conversions and usage errors; convert() runs each row, and arguments()
    // runs the rows of arguments_data() through convert().
    void convert_data();
    void convert();
    void arguments_data();
    void arguments();
    void nameBytes_data();
    void nameBytes();
    // Needs the child to reach its working folder with chdir one level at a time, which is why
    // runProgram takes a child setup function.
    void workingFolderDeeperThanPathMax();
    void gzipRoundTrip_data();
    void gzipRoundTrip();
    void helpAndVersion();
    void inspect_data();
    void inspect();
    void inspectBatchWritesNothing();
    void inspectOutputFailure();
    void inspectLargeContainerInBoundedMemory();
    void terminalSafety_data();
    void terminalSafety();
    void pathsResolvedByTheSystem();
    void fileSizeLimitMidBatch();
    void batchCollisions_data();
    void batchCollisions();
    void replacedPermissions_data();
    void replacedPermissions();
    void jobsGiveTheSameResults_data();
    void jobsGiveTheSameResults();
    void jobsGiveTheSameResultsForLargeGzipFiles_data();
    void jobsGiveTheSameResultsForLargeGzipFiles();
    void longSeriesReplacesItsOutputs();
};

void TestCli::convert_data()
{
    // Each row's values must follow this column order, because QTest matches the values fed with
    // << to the columns by position.
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("folders");
    // A folder relative to the temporary folder that the CLI runs in; an empty one runs it in the
    // temporary folder itself.
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("errLines");
    // Only the files the run must add or replace. convert() lays them over the starting tree, so
    // every other file must stay exactly as it was.
    QTest::addColumn<Files>("outputs");

    const QByteArray hello = QByteArrayLiteral("hello");
    const QByteArray ab = convertDataToPTC("abc", "AB");
    // A container built for "ZZZ" content whose tag bytes are overwritten with "ZZZ" and whose
    // digest is left as convertDataToPTC stored it.
    const QByteArray unknown = withTag(convertDataToPTC("zzz", "ZED"), "ZZZ");
    const QByteArray program = programContainer();
    // One byte more than a payload holds, so packing must split it into two pieces: a full payload
    // first, then the single remaining "x".
    const QByteArray large(ptc::kPayloadSize + 1, 'x');

    // clang-format off
    QTest::newRow("pack one file")
        << Files{{"notes.txt", hello}} << QStringList() << QString() << QStringList{"notes.txt"}
        << 0 << QStringList()
        << Files{{"NOTES.ptc", convertDataToPTC(hello, "NOTES")}};
    // A split source gets one container per piece, named by the upper-cased base name plus "_" and
    // the piece index, and each name field carries the same name.
    QTest::newRow("pack two pieces")
        << Files{{"data.bin", large}} << QStringList() << QString() << QStringList{"data.bin"}
        << 0 << QStringList()
        << Files{{"DATA_0.ptc", convertDataToPTC(large.first(ptc::kPayloadSize), "DATA_0")},
                 {"DATA_1.ptc", convertDataToPTC("x", "DATA_1")}};
    // Unpacking names the output after the container's name field ("AB"), not the file name, and
    // the payload comes back zero-padded to a full kPayloadSize.
    QTest::newRow("unpack GRP")
        << Files{{"ab.ptc", ab}} << QStringList() << QString() << QStringList{"ab.ptc"}
        << 0 << QStringList()
        << Files{{"AB.dat", padded("abc", ptc::kPayloadSize)}};
    // The ".PTC" extension is recognised in upper case too. A PRG container unpacks to a .txt that
    // holds its bytes from kProgramTextOffset to the end.
    QTest::newRow("unpack PRG")
        << Files{{"prog.PTC", program}} << QStringList() << QString() << QStringList{"prog.PTC"}
        << 0 << QStringList()
        << Files{{"PROG.txt", program.sliced(ptc::kProgramTextOffset)}};
    // A file with an unknown tag gets a message and status 1, but the files around it in the batch
    // are still converted.
    QTest::newRow("unknown tag in the middle")
        << Files{{"a.txt", "A"}, {"z.ptc", unknown}, {"b.txt", "B"}} << QStringList() << QString()
        << QStringList{"a.txt", "z.ptc", "b.txt"}
        << 1 << QStringList{resourceLine("z.ptc", "ZZZ")}
        << Files{{"A.ptc", convertDataToPTC("A", "A")}, {"B.ptc", convertDataToPTC("B", "B")}};
    // Messages appear in argument order: a missing file, an unknown tag, and then a GRP container
    // whose payload "abc" fails to decompress under --gzip. Nothing is written for any of the
    // three.
    QTest::newRow("alerts in batch order")
        << Files{{"z.ptc", unknown}, {"ab.ptc", ab}} << QStringList() << QString()
        << QStringList{"--gzip", "gone.txt", "z.ptc", "ab.ptc"}
        << 1 << QStringList{readLine("gone.txt"), resourceLine("z.ptc", "ZZZ"), unzipLine("ab.ptc")}
        << Files();
    // A folder already holds the output name, so the save fails and the system's reason for EISDIR
    // follows the message.
    QTest::newRow("output blocked by a folder")
        << Files{{"notes.txt", hello}} << QStringList{"NOTES.ptc"} << QString()
        << QStringList{"notes.txt"}
        << 1 << QStringList{saveLine("notes.txt", "NOTES.ptc", EISDIR)} << Files();
    // NOTES.ptc is not a container, so it would be packed to its own name, which notes.txt would
    // also produce. Both files get the "one of the files of this batch" message and neither is
    // written.
    QTest::newRow("output would replace a dropped file")
        << Files{{"notes.txt", hello}, {"NOTES.ptc", "not a container"}} << QStringList()
        << QString() << QStringList{"notes.txt", "NOTES.ptc"}
        << 1 << QStringList{ownFileLine("notes.txt", "NOTES.ptc"), ownFileLine("NOTES.ptc", "NOTES.ptc")} << Files();
    // Any folder among the FILEs refuses the whole batch, so a.txt is not converted either.
    QTest::newRow("folder in the batch")
        << Files{{"a.txt", "A"}} << QStringList{"sub"} << QString() << QStringList{"a.txt", "sub"}
        << 1 << QStringList{directoryLine("sub")} << Files();
    // After "--", "-x" is a FILE; its output keeps the dash and is upper-cased to "-X.ptc".
    QTest::newRow("dash file after --")
        << Files{{"-x", "dash"}} << QStringList() << QString() << QStringList{"--", "-x"}
        << 0 << QStringList() << Files{{"-X.ptc", convertDataToPTC("dash", "-X")}};
    // Without "--", the leading dash makes it an option, and an unknown option is a usage error
    // with status 2.
    QTest::newRow("dash file without --")
        << Files{{"-x", "dash"}} << QStringList() << QString() << QStringList{"-x"}
        << 2 << QStringList{alertLine("Unknown option 'x'."), kTry} << Files();
    // Relative FILEs resolve from the working folder "sub", yet each output is written beside its
    // source: "../notes.txt" yields NOTES.ptc in the temporary folder, not in "sub".
    QTest::newRow("relative paths from the working folder")
        << Files{{"notes.txt", hello}, {"sub/keep.txt", "k"}} << QStringList{"sub"} << "sub"
        << QStringList{"../notes.txt", "keep.txt"}
        << 0 << QStringList()
        << Files{{"NOTES.ptc", convertDataToPTC(hello, "NOTES")},
                 {"sub/KEEP.ptc", convertDataToPTC("k", "KEEP")}};
    QTest::newRow("no FILE")
        << Files() << QStringList() << QString() << QStringList()
        << 2 << QStringList{alertLine("no FILE given"), kTry} << Files();
    // A switch alone still names no FILE.
    QTest::newRow("no FILE after --gzip")
        << Files() << QStringList() << QString() << QStringList{"--gzip"}
        << 2 << QStringList{alertLine("no FILE given"), kTry} << Files();
    QTest::newRow("unknown option")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"--frobnicate", "notes.txt"}
        << 2 << QStringList{alertLine("Unknown option 'frobnicate'."), kTry} << Files();
    // An empty argument is refused as a usage error even when a valid FILE comes before it.
    QTest::newRow("empty FILE")
        << Files{{"notes.txt", hello}} << QStringList() << QString() << QStringList{"notes.txt", ""}
        << 2 << QStringList{alertLine("an empty FILE name"), kTry} << Files();
    // These rows pair --inspect with conversion-only options. The -o row shows that --output-dir
    // is reported by its short name.
    QTest::newRow("--inspect with --gzip")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"--inspect", "--gzip", "notes.txt"}
        << 2 << QStringList{alertLine("--inspect converts nothing, so --gzip has no meaning with it"), kTry}
        << Files();
    QTest::newRow("--jobs 0")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"--jobs", "0", "notes.txt"}
        << 2 << QStringList{alertLine("--jobs needs a number from 1 to 256"), kTry} << Files();
    QTest::newRow("--jobs not a number")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"--jobs=two", "notes.txt"}
        << 2 << QStringList{alertLine("--jobs needs a number from 1 to 256"), kTry} << Files();
    QTest::newRow("--inspect with -v")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"--inspect", "-v", "notes.txt"}
        << 2 << QStringList{alertLine("--inspect converts nothing, so -v has no meaning with it"), kTry}
        << Files();
    QTest::newRow("--inspect with --output-dir")
        << Files{{"notes.txt", hello}} << QStringList{"out"} << QString()
        << QStringList{"--inspect", "--output-dir=out", "notes.txt"}
        << 2 << QStringList{alertLine("--inspect converts nothing, so -o has no meaning with it"), kTry}
        << Files();
    // Both switches are accepted alone, but the pair is a usage error before any file is read.
    QTest::newRow("--dry-run with --no-clobber")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"--dry-run", "--no-clobber", "notes.txt"}
        << 2 << QStringList{alertLine("--dry-run and --no-clobber cannot be combined"), kTry}
        << Files();
    // An option that needs a value and comes last gets the "Missing value" line, even after a
    // valid FILE.
    QTest::newRow("-o without its folder")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"notes.txt", "-o"}
        << 2 << QStringList{alertLine("Missing value after '-o'."), kTry} << Files();
    // The three forms of the option are covered: a separate value, "-oout" with the value
    // attached, and "--output-dir=" with an empty value. A missing folder and a plain file are
    // both "not an existing folder".
    QTest::newRow("--output-dir that does not exist")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"--output-dir", "out", "notes.txt"}
        << 2 << QStringList{alertLine("--output-dir: “out” is not an existing folder"), kTry}
        << Files();
    QTest::newRow("--output-dir names a file")
        << Files{{"notes.txt", hello}, {"out", "a file"}} << QStringList() << QString()
        << QStringList{"-oout", "notes.txt"}
        << 2 << QStringList{alertLine("--output-dir: “out” is not an existing folder"), kTry}
        << Files();
    QTest::newRow("--output-dir empty")
        << Files{{"notes.txt", hello}} << QStringList() << QString()
        << QStringList{"--output-dir=", "notes.txt"}
        << 2 << QStringList{alertLine("--output-dir needs a folder"), kTry} << Files();
    // clang-format on
}

// Shared by convert_data and arguments_data rows. A conversion run must print nothing on stdout,
// and the folder after the run must equal the starting tree plus the row's outputs.
void TestCli::convert()
{
    QFETCH(Files, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, workingFolder);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, errLines);
    QFETCH(Files, outputs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), folders, files));
    // The starting tree is taken from disk, not from the row, so folders the row created are in it
    // as "<folder>" entries.
    Files expected = snapshot(dir.path());
    // QMap::insert of a whole map overwrites equal keys, so an output that replaces a file created
    // for the row is checked with its new content.
    expected.insert(outputs);

    // dir.filePath of the row's relative working folder; an empty one yields the temporary folder.
    const Run run = runCli(arguments, dir.filePath(workingFolder));
    // The stderr lines are compared before the status, so a failing row reports the messages,
    // which tell more than the number.
    QCOMPARE(run.errLines, errLines);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    // Any extra entry fails here, a left-over hidden temporary file included, since snapshot lists
    // hidden and system entries.
    compareTrees(snapshot(dir.path()), expected);
}

// Every argument after "--" is a FILE, whatever it looks like, and Qt takes none of them.
void TestCli::arguments_data()
{
    // The column names and types must be the same as in convert_data, because arguments() runs
    // convert(), whose QFETCH calls look up these names.
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("errLines");
    QTest::addColumn<Files>("outputs");

    const QByteArray b = QByteArrayLiteral("B");
    const QByteArray q = QByteArrayLiteral("Q");
    // clang-format off
    QTest::newRow("Qt's option after --")
        << Files{{"-qmljsdebugger=x", q}, {"b.txt", b}} << QStringList() << QString()
        << QStringList{"--", "-qmljsdebugger=x", "b.txt"}
        << 0 << QStringList()
        << Files{{"-QMLJSDE.ptc", convertDataToPTC(q, "-QMLJSDE")}, {"B.ptc", convertDataToPTC(b, "B")}};
    QTest::newRow("Qt's option as the only FILE")
        << Files{{"-qmljsdebugger=port:1.txt", q}} << QStringList() << QString()
        << QStringList{"--", "-qmljsdebugger=port:1.txt"}
        << 0 << QStringList()
        << Files{{"-QMLJSDE.ptc", convertDataToPTC(q, "-QMLJSDE")}};
    // Qt's option named after "--" is a missing FILE like any other: it gets a read message and
    // status 1, while b.txt is still packed.
    QTest::newRow("Qt's option, no such file")
        << Files{{"b.txt", b}} << QStringList() << QString()
        << QStringList{"--", "-qmljsdebugger=x", "b.txt"}
        << 1 << QStringList{readLine("-qmljsdebugger=x")}
        << Files{{"B.ptc", convertDataToPTC(b, "B")}};
    // Before "--", the CLI sees Qt's option itself and refuses it as unknown, so Qt did not remove
    // it from the arguments.
    QTest::newRow("Qt's option before --")
        << Files{{"b.txt", b}} << QStringList() << QString()
        << QStringList{"-qmljsdebugger=x", "b.txt"}
        << 2 << QStringList{alertLine("Unknown option 'qmljsdebugger=x'."), kTry} << Files();
    QTest::newRow("our option after --")
        << Files{{"--gzip", q}} << QStringList() << QString() << QStringList{"--", "--gzip"}
        << 0 << QStringList() << Files{{"--GZIP.ptc", convertDataToPTC(q, "--GZIP")}};
    QTest::newRow("window option after --")
        << Files{{"-platform", q}, {"xcb", b}} << QStringList() << QString()
        << QStringList{"--", "-platform", "xcb"}
        << 0 << QStringList()
        << Files{{"-PLATFOR.ptc", convertDataToPTC(q, "-PLATFOR")}, {"XCB.ptc", convertDataToPTC(b, "XCB")}};
    // Qt's extra help option is not offered, so it is an unknown option like any other.
    QTest::newRow("--help-all")
        << Files() << QStringList() << QString() << QStringList{"--help-all"}
        << 2 << QStringList{alertLine("Unknown option 'help-all'."), kTry} << Files();
    // clang-format on
}

// The QFETCH calls inside convert() read the current row of arguments_data, because the columns
// match.
void TestCli::arguments()
{
    convert();
}

// Names that are not text are refused by their bytes, with the batch; no other file, not
// even one whose name reads the same, is touched. Names that are text reach their own file,
// a leading byte order mark included.
void TestCli::nameBytes_data()
{
    // Folders and files are raw byte names, created with POSIX calls, because QString paths could
    // not hold bytes that are not UTF-8.
    QTest::addColumn<QList<QByteArray>>("folders");
    QTest::addColumn<RawFiles>("files");
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("errLines");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<RawFiles>("outputs");

    using Bytes = QList<QByteArray>;
    // A lone 0xFF byte can never appear in UTF-8; replacement is the UTF-8 encoding of U+FFFD, and
    // bom is the UTF-8 encoding of U+FEFF.
    const QByteArray ff = "\xff";
    const QByteArray replacement = "\xef\xbf\xbd";
    const QByteArray bom = "\xef\xbb\xbf";
    const QByteArray bomA = bom + "A";
    // Two folders whose names would read alike if 0xFF were decoded as U+FFFD. The "other" and
    // "precious" files in the U+FFFD folder must stay untouched when the 0xFF path is given.
    const RawFiles twins{{ff + "/a.txt", "user"},
                         {replacement + "/a.txt", "other"},
                         {replacement + "/A.ptc", "precious"}};
    // clang-format off
    QTest::newRow("folder not UTF-8, twin named U+FFFD")
        << Bytes{ff, replacement} << twins << Bytes{ff + "/a.txt"}
        << 1 << QStringList{nameLine("\\xff/a.txt")} << QByteArray() << RawFiles();
    QTest::newRow("Latin-1 name, twin named U+FFFD")
        << Bytes() << RawFiles{{"caf\xe9.txt", "mine"}, {"caf" + replacement + ".txt", "other"}, {"CAF" + replacement + ".ptc", "precious"}}
        << Bytes{"caf\xe9.txt"}
        << 1 << QStringList{nameLine("caf\\xe9.txt")} << QByteArray() << RawFiles();
    // One name that is not text refuses the whole batch: ok.txt is not packed, and the missing
    // gone.txt gets no message of its own.
    QTest::newRow("one such name refuses the batch")
        << Bytes() << RawFiles{{"ok.txt", "ok"}, {"x\xfe.txt", "x"}} << Bytes{"ok.txt", "x\xfe.txt", "gone.txt"}
        << 1 << QStringList{nameLine("x\\xfe.txt")} << QByteArray() << RawFiles();
    // The byte order mark stays part of the name, in the output file name and in the name field.
    // The plain "a.txt" twin is neither read nor packed.
    QTest::newRow("byte order mark, twin without")
        << Bytes() << RawFiles{{bom + "a.txt", "marked"}, {"a.txt", "plain"}} << Bytes{bom + "a.txt"}
        << 0 << QStringList() << QByteArray() << RawFiles{{bomA + ".ptc", convertDataToPTC("marked", bomA)}};
    // Upper-casing ß gives "SS", so "straße" becomes STRASSE.
    QTest::newRow("UTF-8 name")
        << Bytes() << RawFiles{{"stra\xc3\x9f" "e.txt", "s"}} << Bytes{"stra\xc3\x9f" "e.txt"}
        << 0 << QStringList() << QByteArray() << RawFiles{{"STRASSE.ptc", convertDataToPTC("s", "STRASSE")}};
    // The ESC byte inside an unknown option is shown as \x1b on stderr.
    QTest::newRow("usage error, control characters")
        << Bytes() << RawFiles{{"a.txt", "a"}} << Bytes{"--\x1b[2J", "a.txt"}
        << 2 << QStringList{alertLine("Unknown option '\\x1b[2J'."), kTry} << QByteArray() << RawFiles();
    QTest::newRow("output folder, line break")
        << Bytes() << RawFiles{{"a.txt", "a"}} << Bytes{"-o", "o\nut", "a.txt"}
        << 2 << QStringList{alertLine("--output-dir: “o\\x0aut” is not an existing folder"), kTry} << QByteArray() << RawFiles();
    // An output folder name that is not UTF-8 is its own usage error, and the name is still shown
    // escaped.
    QTest::newRow("output folder not UTF-8")
        << Bytes{ff, replacement} << RawFiles{{"a.txt", "a"}} << Bytes{"-o", ff, "a.txt"}
        << 2 << QStringList{alertLine("--output-dir: the name “\\xff” is not valid UTF-8 text (the bytes shown as \\xNN)"), kTry}
        << QByteArray() << RawFiles();
    // --inspect reports an undecodable name on stdout, leaves stderr empty, exits with 1 and
    // touches no file.
    QTest::newRow("--inspect, folder not UTF-8")
        << Bytes{ff, replacement} << twins << Bytes{"--inspect", ff + "/a.txt"}
        << 1 << QStringList() << QByteArray("\\xff/a.txt: cannot be read (the name is not valid UTF-8)\n") << RawFiles();
    QTest::newRow("--inspect, byte order mark")
        << Bytes() << RawFiles{{bom + "a.txt", "marked"}, {"a.txt", "plain"}} << Bytes{"--inspect", bom + "a.txt"}
        << 0 << QStringList() << bom + "a.txt: plain file (the name does not end in .ptc)\n  file length:  6 bytes\n" << RawFiles();
    // clang-format on
}

// Compares stderr, status and stdout exactly, then every raw entry of the tree by its bytes.
void TestCli::nameBytes()
{
    QFETCH(QList<QByteArray>, folders);
    QFETCH(RawFiles, files);
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, errLines);
    QFETCH(QByteArray, out);
    QFETCH(RawFiles, outputs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after the QTemporaryDir, so it is destroyed first and rm -rf removes the names QDir
    // could not before QTemporaryDir tries.
    const TreeRemoval removal{dir.path()};
    QVERIFY(createRawFiles(dir.path(), folders, files));
    RawFiles expected = rawSnapshot(dir.path());
    expected.insert(outputs);

    // runCliBytes passes each argument as octal escapes through /bin/sh, so arbitrary bytes reach
    // the CLI unchanged.
    const Run run = runCliBytes(arguments, dir.path());
    QCOMPARE(run.errLines, errLines);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    const RawFiles actual = rawSnapshot(dir.path());
    QCOMPARE(actual.keys(), expected.keys());
    // On a mismatch the key is printed as hex, because the name itself may not print.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(), it.key().toHex().constData());
}

// A working folder whose path is longer than the system's limit for a whole path: relative
// names still reach the file, its output lands beside it, and --inspect reads it.
void TestCli::workingFolderDeeperThanPathMax()
{
    // The tree is built and read only through descriptors (mkdirat, openat, fdopendir), so no call
    // ever receives the full path, which is longer than PATH_MAX.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TreeRemoval removal{dir.path()};
    // Each level is a 200-byte name; 25 levels give at least 5000 bytes of path below the
    // temporary folder.
    const QByteArray level(200, 'd');
    constexpr int kLevels = 25; // 5000 bytes and more below the temporary folder
    const QByteArray root = QFile::encodeName(dir.path());
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
    // Each step creates the next level, opens it from the current descriptor and closes the old
    // one, so fd ends on the deepest folder, or is -1 if any open failed.
    for (int i = 0; fd >= 0 && i < kLevels; ++i) {
        ::mkdirat(fd, level.constData(), 0777);
        const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    QVERIFY(fd >= 0);
    // O_EXCL makes creation fail if a.txt already exists.
    const int source = ::openat(fd, "a.txt", O_WRONLY | O_CREAT | O_EXCL, 0666);
    QVERIFY(source >= 0);
    QCOMPARE(::write(source, "deep", 4), ssize_t(4));
    ::close(source);

    // The child goes down one level at a time, as no single path can name the folder.
    const auto enter = [root, level] {
        if (::chdir(root.constData()) != 0)
            ::_exit(97);
        for (int i = 0; i < kLevels; ++i) {
            if (::chdir(level.constData()) != 0)
                ::_exit(98);
        }
    };
    // No working directory is given to QProcess; the enter function alone takes the child down to
    // the deep folder.
    const Run run = runCli({"a.txt"}, QString(), enter);
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    const Run inspected = runCli({"--inspect", "a.txt"}, QString(), enter);
    QCOMPARE(inspected.exitCode, 0);
    QCOMPARE(inspected.out, QByteArray("a.txt: plain file (the name does not end in .ptc)\n"
                                       "  file length:  4 bytes\n"));

    // Everything in the deep folder, hidden files too: the source and its one output.
    QStringList names;
    QByteArray output;
    // The descriptor is duplicated because closedir closes the one it was given, and fd is still
    // needed for openat afterwards.
    DIR* folder = ::fdopendir(::dup(fd));
    while (const dirent* entry = folder ? ::readdir(folder) : nullptr) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(QString::fromUtf8(entry->d_name));
    }
    if (folder)
        ::closedir(folder);
    const int made = ::openat(fd, "A.ptc", O_RDONLY);
    char buffer[65536];
    for (ssize_t got; made >= 0 && (got = ::read(made, buffer, sizeof buffer)) > 0;)
        output.append(buffer, got);
    if (made >= 0)
        ::close(made);
    ::close(fd);
    // readdir returns entries in no set order, so the names are sorted before the comparison.
    names.sort();
    QCOMPARE(names, (QStringList{"A.ptc", "a.txt"}));
    QCOMPARE(output, convertDataToPTC("deep", "A"));
}

// Sources from one byte up to about 200 KB of repeating text. The repeating text compresses well
// enough to pack with --gzip into a single piece.
void TestCli::gzipRoundTrip_data()
{
    QTest::addColumn<QByteArray>("source");

    QByteArray text;
    while (text.size() < 200000)
        text.append("The quick brown fox jumps over the lazy dog. ");
    // clang-format off
    QTest::newRow("one byte")            << QByteArray("A");
    QTest::newRow("200 bytes")           << QByteArray(200, 'q');
    // 255 zero bytes and 256 repeated bytes are small, highly compressible inputs for the gzip
    // path.
    QTest::newRow("255 bytes")           << QByteArray(255, '\0');
    QTest::newRow("256 bytes")           << QByteArray(256, 'r');
    QTest::newRow("large, fits a piece") << text;
    // clang-format on
}

// Packing with --gzip and unpacking the container with --gzip gives back the source.
void TestCli::gzipRoundTrip()
{
    QFETCH(QByteArray, source);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {}, Files{{"notes.src", source}}));

    const Run pack = runCli({"--gzip", "notes.src"}, dir.path());
    QCOMPARE(pack.errLines, QStringList());
    QCOMPARE(pack.exitCode, 0);
    // With --gzip the output is a single container of exactly kContainerSize bytes, with no _0
    // suffix. A file name without a suffix means the source was not split.
    QCOMPARE(QFileInfo(dir.filePath("NOTES.ptc")).size(), ptc::kContainerSize);

    // Unpacking the gzip container with --gzip decompresses the payload back to the source,
    // written as NOTES.txt.
    const Run unpack = runCli({"--gzip", "NOTES.ptc"}, dir.path());
    QCOMPARE(unpack.errLines, QStringList());
    QCOMPARE(unpack.exitCode, 0);
    QFile unpacked(dir.filePath("NOTES.txt"));
    QVERIFY(unpacked.open(QIODevice::ReadOnly));
    QCOMPARE(unpacked.readAll(), source);
    // The listing includes hidden files, so a left-over temporary file would show up here.
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, (QStringList{"NOTES.ptc", "NOTES.txt", "notes.src"}));
}

// --help must list every option and the exit status section on stdout with status 0; --version
// must print one line of three dotted numbers.
void TestCli::helpAndVersion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const Run help = runCli({"--help"}, dir.path());
    QCOMPARE(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    for (const char* expected :
         {"FILE...", "--gzip", "--inspect", "--json", "--jobs", "-v, --verbose", "--dry-run",
          "--no-clobber", "-o, --output-dir DIR", "--no-progress", "--help", "--version",
          "Exit status"})
        QVERIFY2(text.contains(QLatin1StringView(expected)), expected);
    // It takes no option of Qt's, so there is no help on them to list.
    QVERIFY(!text.contains(QLatin1StringView("--help-all")));

    const Run version = runCli({"--version"}, dir.path());
    QCOMPARE(version.exitCode, 0);
    // The pattern is anchored at both ends with a single newline, so any extra output fails.
    QVERIFY2(QRegularExpression(QStringLiteral("^ptcdrop-cli \\d+\\.\\d+\\.\\d+\\n$"))
                 .match(QString::fromUtf8(version.out))
                 .hasMatch(),
             version.out.constData());
    // "-v" is --verbose, so alone it names no FILE.
    const Run verbose = runCli({"-v"}, dir.path());
    // "-v" alone is a usage error with status 2 and nothing on stdout.
    QCOMPARE(verbose.exitCode, 2);
    QCOMPARE(verbose.errLines, (QStringList{alertLine("no FILE given"), kTry}));
    QVERIFY(verbose.out.isEmpty());
    // The folder stays empty, so none of these three runs wrote anything.
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// One row per file kind; inspect() checks the same expected values against both the text report
// and the JSON object.
void TestCli::inspect_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content"); // a null array: the file does not exist
    // The path as the text report prints it, escaped where the file name holds control bytes.
    QTest::addColumn<QString>("shownPath");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<int>("payloadOffset"); // -1: not extracted
    QTest::addColumn<int>("payloadLength");
    QTest::addColumn<int>("fileLength");
    QTest::addColumn<bool>("digestMatches");
    QTest::addColumn<int>("exitCode");

    const QByteArray packed = convertDataToPTC("payload", "NOTES");
    QByteArray changed = packed;
    // Changes one payload byte (kHeaderSize + 100) without resealing, so the stored digest no
    // longer matches and the status is 1.
    changed[ptc::kHeaderSize + 100] = '\x01';
    // The explicit length of 6 keeps all six name bytes: a control byte 0x01, a byte that is not
    // UTF-8, a quote and a backslash.
    const QByteArray oddName = convertDataToPTC("x", QByteArray("A\x01\xff\"\\B", 6));
    // Resealed after the tag change, so the digest matches and only the unknown tag stands out.
    const QByteArray unknown = resealed(withTag(packed, "ZZZ"));
    // Claims the largest 16-bit data size, far past the file's end; resealed, so the digest still
    // matches.
    const QByteArray lyingSize = resealed(withDataSize(packed, 0xffff));

    // clang-format off
    QTest::newRow("packed container")
        << "NOTES.ptc" << packed << "NOTES.ptc" << "container" << "GRP" << "NOTES"
        << 49164 << 48 << 49152 << 49200 << true << 0;
    QTest::newRow("changed payload byte")
        << "NOTES.ptc" << changed << "NOTES.ptc" << "container" << "GRP" << "NOTES"
        << 49164 << 48 << 49152 << 49200 << false << 1;
    // The payload reported is what the file holds past the offset: 30000 − 48 = 29952 bytes, and
    // the digest fails.
    QTest::newRow("truncated container")
        << "NOTES.ptc" << packed.first(30000) << "NOTES.ptc" << "container" << "GRP" << "NOTES"
        << 49164 << 48 << 29952 << 30000 << false << 1;
    // The data size is reported as stored (65535), but the payload length stays 49152, the bytes
    // that are actually there.
    QTest::newRow("data size past the end")
        << "big.ptc" << lyingSize << "big.ptc" << "container" << "GRP" << "NOTES"
        << 65535 << 48 << 49152 << 49200 << true << 0;
    // As the programContainer comment says: a data size of 164, and program text from offset 60 to
    // byte 199, which is 140 bytes.
    QTest::newRow("PRG container")
        << "prog.ptc" << programContainer() << "prog.ptc" << "container" << "PRG" << "PROG"
        << 164 << 60 << 140 << 200 << true << 0;
    QTest::newRow("unknown tag")
        << "z.Ptc" << unknown << "z.Ptc" << "container" << "ZZZ" << "NOTES"
        << 49164 << -1 << 0 << 49200 << true << 0;
    // The expected name field shows the control byte and the non-UTF-8 byte as \xNN, and escapes
    // the quote and the backslash with a backslash.
    QTest::newRow("name with non-printing bytes")
        << "odd.ptc" << oddName << "odd.ptc" << "container" << "GRP" << "A\\x01\\xff\\\"\\\\B"
        << 49164 << 48 << 49152 << 49200 << true << 0;
    QTest::newRow("plain file")
        << "notes.txt" << QByteArray("hello") << "notes.txt" << "plain" << "" << ""
        << 0 << -1 << 0 << 5 << false << 0;
    // Container bytes under a name that does not end in .ptc are reported as plain, so the kind
    // follows the extension.
    QTest::newRow("container bytes under another name")
        << "notes.bin" << packed << "notes.bin" << "plain" << "" << ""
        << 0 << -1 << 0 << 49200 << false << 0;
    // A damaged container: the conversion refuses it with "Resource" and writes nothing.
    QTest::newRow("cut inside the header")
        << "short.ptc" << packed.first(40) << "short.ptc" << "container" << "" << "NOTES"
        << 49164 << -1 << 0 << 40 << false << 1;
    // The name holds %9 and %1, which must come out literally; no placeholder in it may be
    // replaced.
    QTest::newRow("name holding a placeholder")
        << "50%9 %1.txt" << QByteArray("x") << "50%9 %1.txt" << "plain" << "" << ""
        << 0 << -1 << 0 << 1 << false << 0;
    // The text report shows the line feed as \x0a. The JSON path must still be the exact name,
    // since inspect() compares it with fileName.
    QTest::newRow("name holding a line break")
        << "a\nb.txt" << QByteArray("x") << "a\\x0ab.txt" << "plain" << "" << ""
        << 0 << -1 << 0 << 1 << false << 0;
    // A null content array means no file is created, so the file is reported as unreadable with
    // status 1.
    QTest::newRow("missing file")
        << "gone.ptc" << QByteArray() << "gone.ptc" << "unreadable" << "" << ""
        << 0 << -1 << 0 << 0 << false << 1;
    // clang-format on
}

// Each file in both forms: the text lines and the JSON object say the same.
void TestCli::inspect()
{
    // Runs --inspect twice on one file, once as text and once with --json, and checks every field
    // against the row.
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, shownPath);
    QFETCH(QString, kind);
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QFETCH(int, dataSize);
    QFETCH(int, payloadOffset);
    QFETCH(int, payloadLength);
    QFETCH(int, fileLength);
    QFETCH(bool, digestMatches);
    QFETCH(int, exitCode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A null array (the missing-file row) creates nothing; an empty but non-null array would
    // create an empty file.
    if (!content.isNull())
        QVERIFY(createFiles(dir.path(), {}, Files{{fileName, content}}));

    const Run text = runCli({"--inspect", fileName}, dir.path());
    QCOMPARE(text.errLines, QStringList());
    QCOMPARE(text.exitCode, exitCode);
    const QStringList lines = QString::fromUtf8(text.out).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // An unreadable file gets exactly one line, with the reason in parentheses.
    if (kind == QLatin1StringView("unreadable")) {
        QCOMPARE(lines, QStringList{shownPath + ": cannot be read (no such file)"});
    } else if (kind == QLatin1StringView("plain")) {
        // A plain file gets two lines: one naming it plain, with a reason that is not checked, and
        // one giving its length.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(shownPath + ": plain file ("), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("  file length:  %1 bytes").arg(fileLength));
    } else {
        // The payload line differs when the tag is unknown: a fixed text instead of a length and
        // an offset.
        const QString payload =
            payloadOffset < 0
                ? QStringLiteral("not extracted (unknown resource tag)")
                : QStringLiteral("%1 bytes from offset %2").arg(payloadLength).arg(payloadOffset);
        // A "GRP" container is also a piece: the series a join would take it into.
        const bool piece = tag == QLatin1StringView("GRP");
        // A GRP container gets a tenth line naming its series, taken from the file's base name
        // ("NOTES" for NOTES.ptc), not from the name field.
        QCOMPARE(lines.size(), piece ? 10 : 9);
        if (piece)
            QCOMPARE(lines[9], "  series:       \"" + QFileInfo(fileName).completeBaseName() +
                                   "\", a series of one");
        QCOMPARE(lines[0], shownPath + ": container");
        QCOMPARE(lines[1], QStringLiteral("  signature:    \"PX01\""));
        QCOMPARE(lines[2], "  resource tag: \"" + tag + '"');
        QCOMPARE(lines[3], "  name field:   \"" + name + '"');
        QCOMPARE(lines[4], QStringLiteral("  data size:    %1").arg(dataSize));
        QCOMPARE(lines[5], QStringLiteral("  fixed byte:   2"));
        QCOMPARE(lines[6], "  payload:      " + payload);
        QCOMPARE(lines[7], QStringLiteral("  file length:  %1 bytes").arg(fileLength));
        // Only the start of a mismatch line is checked; the stored and computed digests that
        // follow are not compared here.
        if (digestMatches)
            QCOMPARE(lines[8], QStringLiteral("  digest:       matches"));
        else
            QVERIFY2(lines[8].startsWith(QStringLiteral("  digest:       does not match (stored ")),
                     qPrintable(lines[8]));
    }

    // The JSON form must be exactly one line ending in a newline, for this single file.
    const Run json = runCli({"--inspect", "--json", fileName}, dir.path());
    QCOMPARE(json.errLines, QStringList());
    QCOMPARE(json.exitCode, exitCode);
    QVERIFY(json.out.endsWith('\n'));
    QCOMPARE(json.out.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The path comes back exactly as given, even where the text report escapes it.
    QCOMPARE(object.value("path").toString(), fileName);
    QCOMPARE(object.value("kind").toString(), kind);
    // An unreadable file's object is checked for no field other than path and kind.
    if (kind == QLatin1StringView("unreadable"))
        return;
    QCOMPARE(object.value("fileLength").toInteger(), fileLength);
    if (kind == QLatin1StringView("plain")) {
        // A plain file's object carries no digest fields at all.
        QVERIFY(!object.contains("digestMatches"));
        return;
    }
    QCOMPARE(object.value("signature").toString(), QStringLiteral("PX01"));
    QCOMPARE(object.value("tag").toString(), tag);
    QCOMPARE(object.value("name").toString(), name);
    QCOMPARE(object.value("dataSize").toInteger(), dataSize);
    QCOMPARE(object.value("fixedByte").toInteger(), 2);
    // When the payload is not extracted, the offset is JSON null rather than a number.
    if (payloadOffset < 0)
        QVERIFY(object.value("payloadOffset").isNull());
    else
        QCOMPARE(object.value("payloadOffset").toInteger(), payloadOffset);
    QCOMPARE(object.value("payloadLength").toInteger(), payloadLength);
    QCOMPARE(object.value("digestMatches").toBool(), digestMatches);
    // The stored digest is the hex of the bytes at kDigestOffset in the file itself. The computed
    // one must equal the test's own containerDigest of the whole content.
    QCOMPARE(object.value("storedDigest").toString(),
             QString::fromLatin1(content.mid(ptc::kDigestOffset, ptc::kDigestLength).toHex()));
    QCOMPARE(object.value("computedDigest").toString(),
             QString::fromLatin1(containerDigest(content).toHex()));
}

// One run over files of every kind: one JSON line per file in order, status 1 for the one
// bad digest, and not a byte written (a plain file's output name is even taken).
void TestCli::inspectBatchWritesNothing()
{
    // A batch of a plain file, a good container, a container with a bad digest and a folder,
    // inspected with --json and then as text.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray changed = convertDataToPTC("payload", "NOTES");
    // Overwrites the first payload byte (kHeaderSize) without resealing, so only bad.ptc fails its
    // digest.
    changed[ptc::kHeaderSize] = 'P';
    QVERIFY(createFiles(dir.path(), {"sub"},
                        Files{{"notes.txt", "hello"},
                              {"NOTES.ptc", convertDataToPTC("payload", "NOTES")},
                              {"bad.ptc", changed}}));
    // Taken before either run; the tree must still equal it after both, NOTES.ptc included.
    const Files before = snapshot(dir.path());

    // "sub" is a folder; under --inspect it is reported as unreadable, not refused with the batch
    // as a conversion would.
    const QStringList files{"notes.txt", "NOTES.ptc", "bad.ptc", "sub"};
    const Run run = runCli(QStringList{"--inspect", "--json"} + files, dir.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errLines, QStringList());
    // trimmed() drops the final newline, so the split yields one element per JSON line.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), files.size());
    QStringList paths, kinds;
    for (const QByteArray& line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        paths.append(object.value("path").toString());
        kinds.append(object.value("kind").toString());
    }
    QCOMPARE(paths, files);
    QCOMPARE(kinds, (QStringList{"plain", "container", "container", "unreadable"}));

    // The text form of the first three files also ends with status 1, for the one bad digest.
    const Run text = runCli(QStringList{"--inspect"} + files.first(3), dir.path());
    QCOMPARE(text.exitCode, 1);
    compareTrees(snapshot(dir.path()), before);
}

// An inspection whose report cannot be written has not succeeded.
void TestCli::inspectOutputFailure()
{
    // Writes to /dev/full fail with ENOSPC, which makes the CLI's report on stdout fail.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {}, Files{{"NOTES.ptc", convertDataToPTC("x", "NOTES")}}));
    // QProcess is used directly instead of runProgram, because stdout must go to a file.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(PTCDROP_CLI), {"--inspect", "NOTES.ptc"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Status 1 and exactly one stderr line are expected, even though the container itself would
    // inspect cleanly.
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("ptcdrop-cli: the output could not be written\n"));
}

// "link/.." names the parent of the link's target, as the system resolves it, not the
// folder that holds the link: that file is packed, and its output lands beside it.
// --inspect reads a container of any size in bounded memory: a 4 GiB container (its
// header and payload, then a hole of zeros) under an address-space limit of about 1 GB,
// which holding the file would need four times over. The digest covers it to its end.
void TestCli::inspectLargeContainerInBoundedMemory()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Under these sanitizers the limit on address space below could not be met, so the test is
    // skipped.
    QSKIP("The sanitizer reserves far more address space than any limit leaves");
#endif
    // 4 GiB, which is 4294967296 bytes, the number the expected length line shows.
    constexpr qint64 kLength = qint64(4) << 30;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray container = convertDataToPTC("a payload", "HUGE");
    // Computes the digest the 4 GiB file needs: MD5 over kDigestPrefix, then the container bytes
    // from kDigestedOffset, then zeros up to the full length. It is stored in place of the one
    // convertDataToPTC wrote.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(ptc::kDigestPrefix));
    hash.addData(QByteArrayView(container).sliced(ptc::kDigestedOffset));
    const QByteArray zeros(1 << 20, '\0');
    // Feeds the zeros in 1 MiB chunks; the last chunk is cut to what is left, since 4 GiB minus
    // the container's size is not a whole number of MiB.
    for (qint64 left = kLength - container.size(); left > 0; left -= zeros.size())
        hash.addData(QByteArrayView(zeros).first(qsizetype(std::min<qint64>(left, zeros.size()))));
    container.replace(ptc::kDigestOffset, ptc::kDigestLength, hash.result());
    {
        QFile file(dir.filePath(QStringLiteral("HUGE.ptc")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(container), container.size());
        // Extends the file to 4 GiB; the bytes past the written container read back as zeros.
        QVERIFY(file.resize(kLength));
    }
    const auto limited = [] {
        // 1000000 KiB is about 1 GB of address space. The limit is set in the child before exec,
        // so only the CLI runs under it.
        const rlimit limit{rlim_t(1000000) * 1024, rlim_t(1000000) * 1024};
        ::setrlimit(RLIMIT_AS, &limit);
    };
    const QByteArray lengthLine = "  file length:  4294967296 bytes\n";

    const Run whole = runCli({"--inspect", "HUGE.ptc"}, dir.path(), limited);
    QCOMPARE(whole.errLines, QStringList());
    QVERIFY2(whole.out.contains(lengthLine), whole.out.constData());
    QVERIFY2(whole.out.contains("  digest:       matches\n"), whole.out.constData());
    QCOMPARE(whole.exitCode, 0);

    // One byte changed at the very end: the digest no longer matches.
    {
        QFile file(dir.filePath(QStringLiteral("HUGE.ptc")));
        // Only the last byte of the file changes, so the digest check must have read to the very
        // end to notice it.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(kLength - 1));
        QCOMPARE(file.write("x", 1), qint64(1));
    }
    const Run changed = runCli({"--inspect", "HUGE.ptc"}, dir.path(), limited);
    QCOMPARE(changed.errLines, QStringList());
    QVERIFY2(changed.out.contains(lengthLine), changed.out.constData());
    QVERIFY2(changed.out.contains("  digest:       does not match"), changed.out.constData());
    QCOMPARE(changed.exitCode, 1);
}

// The first character in `bytes` that would act on a terminal instead of showing (any
// control but the line feed that ends a line, C1 controls, bidirectional controls), or
// an empty string when there is none.
QString firstTerminalControl(const QByteArray& bytes)
{
    // Works on UTF-16 units after decoding. Invalid UTF-8 becomes U+FFFD, which is not flagged;
    // U+2028 to U+202E are the line and paragraph separators and the bidirectional embeddings and
    // overrides, and U+2066 to U+2069 are the isolates. A hit is returned as "U+" followed by four
    // lower-case hex digits, such as U+001b.
    for (const QChar c : QString::fromUtf8(bytes)) {
        const char16_t unit = c.unicode();
        if (unit != u'\n' &&
            (unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || (unit >= 0x2028 && unit <= 0x202e) ||
             (unit >= 0x2066 && unit <= 0x2069)))
            return QStringLiteral("U+%1").arg(uint(unit), 4, 16, QLatin1Char('0'));
    }
    return QString();
}

// A name or an argument that carries terminal codes reaches the terminal escaped on every
// way out: a usage error, a message, --inspect as text and as JSON. Nothing is swallowed
// or forges a line of its own, and JSON still gives the name back exactly.
void TestCli::terminalSafety_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("title and clear")    << QByteArray("\x1b]2;owned\x07\x1b[2J\x1b[3J") << "\\x1b]2;owned\\x07\\x1b[2J\\x1b[3J";
    QTest::newRow("forged line")        << QByteArray("a\nptcdrop-cli: done\r")       << "a\\x0aptcdrop-cli: done\\x0d";
    QTest::newRow("C1 CSI")             << QByteArray("\xc2\x9b" "2J\xc2\x85")       << "\\u009b2J\\u0085";
    QTest::newRow("right-to-left")      << QByteArray("a\xe2\x80\xae" "gpj.exe")     << "a\\u202egpj.exe";
    QTest::newRow("isolate and DEL")    << QByteArray("\xe2\x81\xa7x\x7f")           << "\\u2067x\\x7f";
    // clang-format on
}

void TestCli::terminalSafety()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each name is valid UTF-8, so the file can be created through QString::fromUtf8.
    const QByteArray file = name + ".txt";
    {
        QFile plain(dir.path() + u'/' + QString::fromUtf8(file));
        QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("x") == 1);
    }
    const QString shownFile = shown + QStringLiteral(".txt");
    // Checks stdout and stderr alike. The newlines that join() puts between stderr lines are let
    // through by firstTerminalControl.
    const auto check = [&](const char* what, const Run& run) {
        const QByteArray err = run.errLines.join(u'\n').toUtf8();
        QVERIFY2(firstTerminalControl(run.out).isEmpty(),
                 qPrintable(QStringLiteral("%1: %2 on stdout")
                                .arg(QLatin1StringView(what), firstTerminalControl(run.out))));
        QVERIFY2(firstTerminalControl(err).isEmpty(),
                 qPrintable(QStringLiteral("%1: %2 on stderr")
                                .arg(QLatin1StringView(what), firstTerminalControl(err))));
    };

    // The name used as an option after "--" gives a usage error that quotes it escaped.
    const Run usage = runCliBytes({"--" + name, file}, dir.path());
    check("usage error", usage);
    QCOMPARE(usage.exitCode, 2);
    QCOMPARE(usage.errLines, (QStringList{alertLine("Unknown option '" + shown + "'."), kTry}));

    // A "gone-" prefix names a file that does not exist, so the read message carries the escaped
    // name.
    const Run message = runCliBytes({"gone-" + file}, dir.path());
    check("message", message);
    QCOMPARE(message.exitCode, 1);
    QCOMPARE(message.errLines, QStringList{readLine("gone-" + shownFile)});

    const Run text = runCliBytes({"--inspect", file}, dir.path());
    check("--inspect", text);
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.out.startsWith((shownFile + QStringLiteral(": plain file (")).toUtf8()),
             text.out.constData());

    // JSON must both escape the controls on the wire and decode back to the exact original name.
    const Run json = runCliBytes({"--inspect", "--json", file}, dir.path());
    check("--inspect --json", json);
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.out.count('\n'), 1);
    QCOMPARE(QJsonDocument::fromJson(json.out).object().value(u"path"_qs).toString(),
             QString::fromUtf8(file));
}

// work/link points to ../real/sub. "link/../notes.txt", resolved by the kernel, reaches
// real/notes.txt, not the decoy work/notes.txt, and the output is expected in "real".
void TestCli::pathsResolvedByTheSystem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {"real/sub", "work"},
                        Files{{"real/notes.txt", "real"}, {"work/notes.txt", "decoy"}}));
    QVERIFY(QFile::link(QStringLiteral("../real/sub"), dir.filePath("work/link")));
    Files expected = snapshot(dir.path());

    const Run run = runCli({"link/../notes.txt"}, dir.filePath("work"));
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    expected.insert("real/NOTES.ptc", convertDataToPTC("real", "NOTES"));
    compareTrees(snapshot(dir.path()), expected);
}

// Under a file size limit, with SIGXFSZ at its default (which would kill the process), a
// file whose containers do not fit gives one "Save" for its first piece and none of them is
// written, the batch goes on to the end, and no temporary file is left.
void TestCli::fileSizeLimitMidBatch()
{
    // A source of 2 × 49152 + 10 bytes and a small file; under the 40960-byte limit, even a single
    // container (49200 bytes in the inspect rows) cannot be written.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(
        createFiles(dir.path(), {},
                    Files{{"big.bin", QByteArray(2 * 49152 + 10, 'b')}, {"after.txt", "after"}}));
    Files expected = snapshot(dir.path());

    const Run run = runCli({"big.bin", "after.txt"}, dir.path(), [] {
        // With the default action restored, a signal that ended the CLI would make runProgram
        // return an exit code of -1, failing the comparison below.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{40960, 40960};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    // One save message per source file, each with the EFBIG reason: the big file names only its
    // first piece, and after.txt still gets its own turn.
    QCOMPARE(run.errLines, QStringList({saveLine("big.bin", "BIG_0.ptc", EFBIG),
                                        saveLine("after.txt", "AFTER.ptc", EFBIG)}));
    QCOMPARE(run.exitCode, 1);
    // The tree must be unchanged: no piece of big.bin, no AFTER.ptc and no temporary file.
    compareTrees(snapshot(dir.path()), expected);
}

// Outputs of one batch that share a name: the first one written stays, every later one is
// "Save" and writes nothing, and a file of which one output collides writes none of its
// outputs, so that no series is mixed from two files. An output of an earlier batch is
// replaced as before. The folder's whole state is compared, hidden files included.
void TestCli::batchCollisions_data()
{
    // Each row gives the source files, the arguments, the expected messages and the outputs; the
    // status is derived from whether messages are expected.
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("errLines");
    QTest::addColumn<Files>("outputs");

    // report gives pieces REPOR_0 to REPOR_2, and reporting gives REPOR_0 to REPOR_4. Its first
    // three collide, so none of its five is written.
    const QByteArray report(2 * ptc::kPayloadSize + 10, 'r');
    const QByteArray reporting(4 * ptc::kPayloadSize + 5, 'd');
    // Builds the expected series: i runs while i × kPayloadSize ≤ size. For 2 × kPayloadSize + 10
    // that gives i = 0, 1, 2, and a size that is an exact multiple would get a final empty piece.
    const auto series = [](const QByteArray& source, const QByteArray& base) {
        Files pieces;
        for (qsizetype i = 0; i * ptc::kPayloadSize <= source.size(); ++i) {
            const QByteArray name = base + '_' + QByteArray::number(i);
            pieces.insert(
                QString::fromLatin1(name + ".ptc"),
                convertDataToPTC(source.mid(i * ptc::kPayloadSize, ptc::kPayloadSize), name));
        }
        return pieces;
    };
    // One message for the later file, naming its first output refused.
    const QStringList reportingLines{writtenLine("reporting.doc", "REPOR_0.ptc")};
    // Two containers whose name fields are both "SAME", so both unpack to SAME.dat.
    const QByteArray first = convertDataToPTC("first", "SAME");
    const QByteArray second = convertDataToPTC("second", "SAME");

    // clang-format off
    QTest::newRow("two sources, one container name")
        << Files{{"notes.txt", "text"}, {"notes.md", "markdown"}}
        << QStringList{"notes.txt", "notes.md"}
        << QStringList{writtenLine("notes.md", "NOTES.ptc")}
        << Files{{"NOTES.ptc", convertDataToPTC("text", "NOTES")}};
    QTest::newRow("two series of one base name")
        << Files{{"report.pdf", report}, {"reporting.doc", reporting}}
        << QStringList{"report.pdf", "reporting.doc"}
        << reportingLines
        << series(report, "REPOR");
    // Neither .ptc file is a container, so both pack: b.ptc writes B.ptc first, and B.PTC would
    // write the same name.
    QTest::newRow("plain .ptc files in two letter cases")
        << Files{{"b.ptc", "lower"}, {"B.PTC", "upper"}}
        << QStringList{"b.ptc", "B.PTC"}
        << QStringList{writtenLine("B.PTC", "B.ptc")}
        << Files{{"B.ptc", convertDataToPTC("lower", "B")}};
    QTest::newRow("two containers with one name field")
        << Files{{"one.ptc", first}, {"two.ptc", second}}
        << QStringList{"one.ptc", "two.ptc"}
        << QStringList{writtenLine("two.ptc", "SAME.dat")}
        << Files{{"SAME.dat", padded("first", ptc::kPayloadSize)}};
    QTest::newRow("the later file of three still written")
        << Files{{"notes.txt", "text"}, {"notes.md", "markdown"}, {"other.txt", "other"}}
        << QStringList{"notes.txt", "notes.md", "other.txt"}
        << QStringList{writtenLine("notes.md", "NOTES.ptc")}
        << Files{{"NOTES.ptc", convertDataToPTC("text", "NOTES")},
                 {"OTHER.ptc", convertDataToPTC("other", "OTHER")}};
    // NOTES.ptc existed before the batch, so it is replaced without any message and the status is
    // 0.
    QTest::newRow("an earlier batch's output is replaced")
        << Files{{"notes.txt", "text"}, {"NOTES.ptc", convertDataToPTC("older", "NOTES")}}
        << QStringList{"notes.txt"}
        << QStringList()
        << Files{{"NOTES.ptc", convertDataToPTC("text", "NOTES")}};
    // clang-format on
}

// Each row runs with 1 job and with 3 jobs, each time in a fresh folder, and both must give the
// same messages and tree.
void TestCli::batchCollisions()
{
    QFETCH(Files, files);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, errLines);
    QFETCH(Files, outputs);

    for (const char* jobs : {"1", "3"}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(createFiles(dir.path(), {}, files));
        Files expected = snapshot(dir.path());
        expected.insert(outputs);

        const Run run = runCli(QStringList{"--jobs", jobs} + arguments, dir.path());
        QCOMPARE(run.errLines, errLines);
        // The status must be 1 exactly when the row expects messages.
        QCOMPARE(run.exitCode, errLines.isEmpty() ? 0 : 1);
        compareTrees(snapshot(dir.path()), expected);
    }
}

// A file replaced by an output passes on its permission bits and nothing more: a setuid,
// setgid or sticky file must not make its replacement (now owned by whoever converted)
// setuid, setgid or sticky.
void TestCli::replacedPermissions_data()
{
    // The output file's mode before the run, and the mode the replacement must have.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("output");

    const QByteArray container = convertDataToPTC("payload", "OUT");
    // clang-format off
    QTest::newRow("setuid, packing")     << 04755 << 0755 << "out.txt" << QByteArray("text") << "OUT.ptc";
    QTest::newRow("setgid, packing")     << 02775 << 0775 << "out.txt" << QByteArray("text") << "OUT.ptc";
    QTest::newRow("sticky, packing")     << 01777 << 0777 << "out.txt" << QByteArray("text") << "OUT.ptc";
    QTest::newRow("all three, unpacking") << 07640 << 0640 << "box.ptc" << container        << "OUT.dat";
    QTest::newRow("plain bits kept")     << 0600  << 0600 << "out.txt" << QByteArray("text") << "OUT.ptc";
    // clang-format on
}

void TestCli::replacedPermissions()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, output);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The output name exists beforehand with "older", so the run replaces it rather than creating
    // it.
    QVERIFY(createFiles(dir.path(), {}, Files{{source, bytes}, {output, "older"}}));
    const QByteArray target = QFile::encodeName(dir.filePath(output));
    QCOMPARE(::chmod(target.constData(), mode_t(before)), 0);
    struct stat info = {};
    QCOMPARE(::stat(target.constData(), &info), 0);
    // Confirms the system really set the special bits; otherwise the check below would prove
    // nothing.
    QCOMPARE(int(info.st_mode & 07777), before);
    Files expected = snapshot(dir.path());
    // The output is left out of the comparison; its content is checked on its own below.
    expected.remove(output);

    const Run run = runCli({source}, dir.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(::stat(target.constData(), &info), 0);
    // Only the rwx bits carry over; setuid, setgid and sticky must be cleared.
    QCOMPARE(int(info.st_mode & 07777), after);
    Files now = snapshot(dir.path());
    // take() removes the output from the tree before the comparison; its content must no longer be
    // "older".
    QVERIFY(now.take(output) != QByteArray("older"));
    compareTrees(now, expected);
}

// Any number of jobs gives the outputs of one job, byte for byte, and the same alert lines
// in the same order, over a batch of every kind of file.
void TestCli::jobsGiveTheSameResults_data()
{
    // The same batch runs once without and once with --gzip.
    QTest::addColumn<bool>("gzip");
    QTest::newRow("switch off") << false;
    QTest::newRow("switch on") << true;
}

// Builds a batch of every kind and runs it with 1, 2 and 5 jobs; the 1-job run is the baseline the
// others must match.
void TestCli::jobsGiveTheSameResults()
{
    QFETCH(bool, gzip);

    Files files;
    QStringList arguments;
    const auto add = [&](const QString& name, const QByteArray& bytes) {
        files.insert(name, bytes);
        arguments.append(name);
    };
    QByteArray noise;
    // A fixed seed makes the noise the same in every run; the top byte of each state becomes one
    // byte of noise.
    quint32 state = 7;
    for (int i = 0; i < 700000; ++i) {
        state = state * 1664525u + 1013904223u;
        noise.append(char(state >> 24));
    }
    QByteArray text;
    for (int line = 0; text.size() < 600000; ++line)
        text += "line " + QByteArray::number(line % 113) + " of the notes\n";
    int index = 0;
    // Sizes around the piece boundary (kPayloadSize − 1, kPayloadSize, kPayloadSize + 1), along
    // with zero, small and multi-piece sizes. The index fills the %1 in "n%1ise.bin", giving
    // n0ise.bin to n7ise.bin.
    for (const qsizetype size :
         {qsizetype(0), qsizetype(1), qsizetype(300), ptc::kPayloadSize - 1, ptc::kPayloadSize,
          ptc::kPayloadSize + 1, 3 * ptc::kPayloadSize + 7, qsizetype(700000)})
        add(QStringLiteral("n%1ise.bin").arg(index++), noise.first(size));
    add("text.txt", text);
    add("grp.ptc", convertDataToPTC(noise.first(500), "GRP1"));
    // A GRP container whose payload is gzip data, which unpacks cleanly with --gzip.
    add("gzgrp.ptc", convertDataToPTC(*gzippedData(text.first(5000)), "GZ"));
    add("prog.ptc", programContainer());
    add("odd.ptc", withTag(convertDataToPTC("odd", "ODD"), "ODD"));
    // Named as a FILE but never created, so it always gets a read message.
    arguments.append("missing.txt");
    add("notes.txt", "text");
    add("notes.md", "markdown"); // collides with notes.txt
    // Starts with the signature text but is not a container.
    add("z.ptc", "PX01 a plain file with the signature");

    QStringList baseline;
    Files baselineTree;
    // The first pass sets the baseline; each later pass must give the same stderr lines in the
    // same order and the same tree, byte for byte.
    for (const char* jobs : {"1", "2", "5"}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(createFiles(dir.path(), {}, files));
        QStringList all = QStringList{"--jobs", jobs} + arguments;
        if (gzip)
            all.prepend("--gzip");
        const Run run = runCli(all, dir.path());
        QCOMPARE(run.exitCode, 1);
        const Files tree = snapshot(dir.path());
        if (baseline.isEmpty()) {
            baseline = run.errLines;
            baselineTree = tree;
            QVERIFY(run.errLines.contains(readLine("missing.txt")));
            QVERIFY(run.errLines.contains(writtenLine("notes.md", "NOTES.ptc")));
            // More than ten outputs beyond the sources, so a baseline in which nothing was written
            // cannot pass.
            QVERIFY(tree.size() > files.size() + 10);
            continue;
        }
        QCOMPARE(run.errLines, baseline);
        compareTrees(tree, baselineTree);
    }
}

// A batch of files of a few megabytes packed with gzip, where several jobs deflate files
// side by side, gives the outputs and alert lines of one job, byte for byte and in order,
// with files that fail in the middle: one missing, one of an unknown tag, one whose
// outputs collide with an earlier file's. With few descriptors the files prepared ahead
// hold back after a handful of pieces, and the file at the commit names its later ones.
void TestCli::jobsGiveTheSameResultsForLargeGzipFiles_data()
{
    QTest::addColumn<int>("descriptors"); // the process's limit; 0: as given
    QTest::newRow("descriptors as given") << 0;
    QTest::newRow("few descriptors") << 400;
}

void TestCli::jobsGiveTheSameResultsForLargeGzipFiles()
{
    QFETCH(int, descriptors);

    // Words in a random order, which compress about 3:1 as prose does.
    quint32 state = 25;
    // A fixed seed again, returning the upper 24 bits of each state.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // Words joined by spaces, with about one in eleven followed by ".\n", then cut to exactly size
    // bytes.
    const auto text = [&next](qsizetype size) {
        static const QList<QByteArray> words =
            QByteArray("the of and to in a is that for it as was with be by on not this are or "
                       "from at which but have an they you were one all can has been if more "
                       "when will would who so no file folder piece batch stream gzip pack")
                .split(' ');
        QByteArray bytes;
        bytes.reserve(size + 16);
        while (bytes.size() < size)
            bytes += words[next() % words.size()] + (next() % 11 == 0 ? ".\n" : " ");
        bytes.truncate(size);
        return bytes;
    };
    // 2 MiB of noise, which barely compresses and so fills many pieces.
    QByteArray noise(2 << 20, Qt::Uninitialized);
    for (char& byte : noise)
        byte = char(next());
    const Files files{
        {"a.txt", text(3 << 20)}, {"b.bin", noise},
        {"c.txt", text(3 << 20)}, {"odd.ptc", withTag(convertDataToPTC("odd", "ODD"), "ODD")},
        {"c.md", text(1 << 20)}, // packs to C_0.ptc ... as c.txt did
        {"d.txt", text(2 << 20)}};
    const QStringList arguments{"--gzip", "a.txt",   "b.bin", "missing.txt",
                                "c.txt",  "odd.ptc", "c.md",  "d.txt"};
    // Runs in the child; with 0 the child keeps the limit it inherits.
    const std::function<void()> limit = [descriptors] {
        if (descriptors > 0) {
            const rlimit few{rlim_t(descriptors), rlim_t(descriptors)};
            ::setrlimit(RLIMIT_NOFILE, &few);
        }
    };

    QStringList baseline;
    Files baselineTree;
    for (const char* jobs : {"1", "2", "3"}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(createFiles(dir.path(), {}, files));
        const Run run = runCli(QStringList{"--jobs", jobs} + arguments, dir.path(), limit);
        QCOMPARE(run.exitCode, 1);
        const Files tree = snapshot(dir.path());
        if (baseline.isEmpty()) {
            baseline = run.errLines;
            baselineTree = tree;
            // Three messages: missing.txt first, then one for odd.ptc and one for c.md, in batch
            // order.
            QCOMPARE(baseline.size(), 3);
            QCOMPARE(baseline[0], readLine("missing.txt"));
            // Only the text before the opening quote is checked, since the piece named in c.md's
            // message may differ.
            QVERIFY(baseline[2].startsWith(saveLine("c.md", "C_0.ptc").section(u'“', 0, 0)));
            // Each large file is checked by one of its later pieces, so all three must have been
            // written well past their first piece.
            QVERIFY(tree.contains("A_17.ptc") && tree.contains("B_42.ptc") &&
                    tree.contains("D_11.ptc"));
            continue;
        }
        QCOMPARE(run.errLines, baseline);
        compareTrees(tree, baselineTree);
    }
}

// A long series that replaces the outputs of an earlier run, with two jobs: past the
// first megabyte its pieces read their own slices, and the files they replace are freed
// by the pool after the renames. Every output is the container of its slice, each passes
// on the permission bits of the file it replaced, and nothing else is left in the folder.
void TestCli::longSeriesReplacesItsOutputs()
{
    // One more piece than kPieces: 300 full payloads plus 100 bytes gives AB_0 to AB_300.
    constexpr qsizetype kPieces = 300; // more than the committing thread closes alone
    QByteArray source;
    quint32 state = 11;
    for (qsizetype i = 0; i < kPieces * ptc::kPayloadSize + 100; ++i) {
        state = state * 1664525u + 1013904223u;
        source.append(char(state >> 24));
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Files files{{"ab.bin", source}};
    Files expected = files;
    // Every piece name exists beforehand as "older", so each output replaces a file.
    for (qsizetype i = 0; i <= kPieces; ++i) {
        const QString name = QStringLiteral("AB_%1").arg(i);
        files.insert(name + ".ptc", "older");
        expected.insert(name + ".ptc",
                        convertDataToPTC(source.mid(i * ptc::kPayloadSize, ptc::kPayloadSize),
                                         name.toLatin1()));
    }
    QVERIFY(createFiles(dir.path(), {}, files));
    // Three pieces get their own modes, at the start, early on and near the end of the series;
    // after the run each must keep its mode.
    const QMap<QString, int> modes{{"AB_0.ptc", 0600}, {"AB_7.ptc", 0640}, {"AB_299.ptc", 0604}};
    for (auto it = modes.begin(); it != modes.end(); ++it)
        QCOMPARE(::chmod(QFile::encodeName(dir.filePath(it.key())).constData(), mode_t(it.value())),
                 0);

    const Run run = runCli({"--jobs", "2", "ab.bin"}, dir.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    // Matching the expected map exactly means no temporary file or "older" file is left.
    compareTrees(snapshot(dir.path()), expected);
    for (auto it = modes.begin(); it != modes.end(); ++it) {
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(it.key())).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), it.value());
    }
}

// Uses QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
