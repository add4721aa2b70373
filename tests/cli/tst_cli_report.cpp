// SPDX-License-Identifier: MIT
// Tests of what ptcdrop-cli tells and where it writes, on its real binary: the listings of
// --verbose and --dry-run, --json, the progress line on a terminal, --no-clobber,
// --output-dir, the German texts and the bash completion.
#include "CliHarness.h"
#include "TestFiles.h"
#include "codec/Gzip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/ioctl.h>

namespace {

QString existsLine(const QString& file, const QString& name)
{
    return fileLine(
        file, QStringLiteral("“%1” already exists and is kept; nothing was written for this file.")
                  .arg(name));
}

QByteArray noise(qsizetype size, quint32 state)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

// What a report must say of one file of the batch.
struct Expected
{
    QString source;
    QString action;
    QStringList outputs;
    QStringList keys; // of its problems, in order
};

// A batch of every kind: a new output, one that replaces a file, a missing file, an unknown
// tag, a series of which one piece replaces a file, a GRP and a PRG container, and a file
// whose output collides with an earlier one of the batch.
struct VariedBatch
{
    Files files;
    QStringList arguments;
    QList<Expected> expected;
    QStringList errLines;
};

VariedBatch variedBatch()
{
    VariedBatch batch;
    batch.files = Files{
        {"new.txt", "fresh"},
        {"old.txt", "replacing"},
        {"OLD.ptc", "older"},
        {"odd.ptc", withTag(convertDataToPTC("odd", "ODD"), "ZZZ")},
        {"big.bin", noise(2 * ptc::kPayloadSize + 10, 3)},
        {"BIG_1.ptc", "an older piece"},
        {"ab.ptc", convertDataToPTC("abc", "AB")},
        {"prog.ptc", programContainer()},
        {"new.md", "collides with new.txt"},
    };
    // clang-format off
    batch.expected = {
        {"new.txt",  "packed",      {"NEW.ptc"},                            {}},
        {"old.txt",  "packed",      {"OLD.ptc"},                            {}},
        {"gone.txt", "none",        {},                                     {"Read"}},
        {"odd.ptc",  "none",        {},                                     {"Resource"}},
        {"big.bin",  "packed",      {"BIG_0.ptc", "BIG_1.ptc", "BIG_2.ptc"}, {}},
        {"ab.ptc",   "unpacked",    {"AB.dat"},                             {}},
        {"prog.ptc", "programText", {"PROG.txt"},                           {}},
        {"new.md",   "none",        {},                                     {"Save"}},
    };
    // clang-format on
    for (const Expected& file : std::as_const(batch.expected))
        batch.arguments.append(file.source);
    batch.errLines = {readLine("gone.txt"), resourceLine("odd.ptc", "ZZZ"),
                      writtenLine("new.md", "NEW.ptc")};
    return batch;
}

// Each line of `out` as a JSON object; a line that is not one fails the test.
QList<QJsonObject> jsonLines(const QByteArray& out)
{
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning("not a JSON object: %s", line.constData());
            return {};
        }
        objects.append(document.object());
    }
    return objects;
}

// One output as a report gives it: path, size and whether it replaced a file.
struct Output
{
    QString path;
    qint64 size = 0;
    bool replaced = false;
    bool operator==(const Output&) const = default;
};

QList<Output> outputsOf(const QJsonObject& object)
{
    QList<Output> outputs;
    for (const QJsonValue& value : object.value("outputs").toArray()) {
        const QJsonObject output = value.toObject();
        outputs.append(Output{output.value("path").toString(), output.value("size").toInteger(-1),
                              output.value("replaced").toBool()});
    }
    return outputs;
}

QStringList problemKeys(const QJsonObject& object)
{
    QStringList keys;
    for (const QJsonValue& value : object.value("problems").toArray())
        keys.append(value.toObject().value("key").toString());
    return keys;
}

// What standard error showed on a terminal: the bytes, and the status line's stretches.
struct TerminalRun
{
    int exitCode = -1;
    QByteArray err;
};

// Runs the CLI with standard error on a pseudo-terminal `columns` wide, reading it as the
// CLI writes so that the terminal's buffer never fills.
TerminalRun runOnTerminal(const QStringList& arguments, const QString& workingDirectory,
                          int columns)
{
    TerminalRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return run;
    // Held open here too, so that what the CLI wrote stays readable once it has exited.
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const winsize size{24, ushort(columns), 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            run.err.append(buffer, got);
    };

    QProcess process;
    process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    process.setProcessEnvironment(cliEnvironment({QStringLiteral("TERM=xterm")}));
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(PTCDROP_CLI), arguments);
    for (int round = 0; round < 6000 && !process.waitForFinished(20); ++round)
        drain();
    drain();
    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    else
        process.kill();
    ::close(slave);
    ::close(master);
    return run;
}

// A drawn or erased status line: carriage return, text, erase to the end of the line.
const QRegularExpression kStatus(QStringLiteral("\r[^\r\n]*\x1b\\[K"));

} // namespace

class TestCliReport : public QObject
{
    Q_OBJECT

private slots:
    void reportsAgreeWithDisk_data();
    void reportsAgreeWithDisk();
    void dryRunListsWhatARunWrites_data();
    void dryRunListsWhatARunWrites();
    void joinReports();
    void jsonOfARefusedBatch();
    void jsonIsUnicode_data();
    void jsonIsUnicode();
    void gzipHint_data();
    void gzipHint();
    void listingOutputFailure_data();
    void listingOutputFailure();
    void noClobberKeepsEveryByte_data();
    void noClobberKeepsEveryByte();
    void outputDirGivesTheSameBytes_data();
    void outputDirGivesTheSameBytes();
    void outputDirRules_data();
    void outputDirRules();
    void progressOnlyOnATerminal();
    void localized_data();
    void localized();
    void completionLoads();
};

void TestCliReport::reportsAgreeWithDisk_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one job") << "1";
    QTest::newRow("two jobs") << "2";
    QTest::newRow("five jobs") << "5";
}

// --verbose and --json of one batch in two copies of a folder: both leave the same tree, the
// JSON lists every output with its size on disk and whether it replaced a file, and every
// problem as standard error showed it; the verbose lines are the JSON's outputs.
void TestCliReport::reportsAgreeWithDisk()
{
    QFETCH(QString, jobs);
    const VariedBatch batch = variedBatch();
    QTemporaryDir verboseDir, jsonDir;
    QVERIFY(verboseDir.isValid() && jsonDir.isValid());
    QVERIFY(createFiles(verboseDir.path(), {}, batch.files));
    QVERIFY(createFiles(jsonDir.path(), {}, batch.files));
    const Files before = snapshot(jsonDir.path());

    const Run verbose =
        runCli(QStringList{"--jobs", jobs, "-v"} + batch.arguments, verboseDir.path());
    const Run json =
        runCli(QStringList{"--jobs", jobs, "--json"} + batch.arguments, jsonDir.path());
    QCOMPARE(verbose.errLines, batch.errLines);
    QCOMPARE(verbose.exitCode, 1);
    QCOMPARE(json.errLines, batch.errLines);
    QCOMPARE(json.exitCode, 1);
    const Files after = snapshot(jsonDir.path());
    compareTrees(snapshot(verboseDir.path()), after);

    const QList<QJsonObject> objects = jsonLines(json.out);
    QCOMPARE(objects.size(), batch.expected.size());
    QStringList listed, shown;
    Files expectedTree = before;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QJsonObject& object = objects[i];
        const Expected& expected = batch.expected[i];
        QCOMPARE(qsizetype(object.value("index").toInteger(-1)), i);
        QCOMPARE(object.value("source").toString(), expected.source);
        QCOMPARE(object.value("action").toString(), expected.action);
        QCOMPARE(object.value("dryRun").toBool(true), false);
        QCOMPARE(problemKeys(object), expected.keys);
        QStringList paths;
        for (const Output& output : outputsOf(object)) {
            paths.append(output.path);
            QVERIFY2(after.contains(output.path), qPrintable(output.path));
            QCOMPARE(output.size, qint64(after.value(output.path).size()));
            QCOMPARE(output.replaced, before.contains(output.path));
            expectedTree.insert(output.path, after.value(output.path));
            listed.append(expected.source + " -> " + output.path +
                          (output.replaced ? " (replaced a file)" : " (new)"));
        }
        QCOMPARE(paths, expected.outputs);
        for (const QJsonValue& value : object.value("problems").toArray()) {
            const QJsonObject problem = value.toObject();
            shown.append(
                fileLine(problem.value("file").toString(), problem.value("text").toString()));
            QVERIFY(problem.contains("argument"));
        }
    }
    QCOMPARE(shown, batch.errLines);
    QCOMPARE(objects[2].value("problems").toArray()[0].toObject().value("argument").toString(),
             QStringLiteral("gone.txt"));
    // Nothing was written that the report does not list.
    compareTrees(after, expectedTree);
    QCOMPARE(QString::fromUtf8(verbose.out).split(u'\n', Qt::SkipEmptyParts), listed);
}

void TestCliReport::dryRunListsWhatARunWrites_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one job") << "1";
    QTest::newRow("three jobs") << "3";
}

// A dry run, as lines and as JSON, changes not a byte of the folder, shows the messages and
// status of the run, and lists exactly the outputs that the run then writes.
void TestCliReport::dryRunListsWhatARunWrites()
{
    QFETCH(QString, jobs);
    const VariedBatch batch = variedBatch();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {}, batch.files));
    const Files before = snapshot(dir.path());

    const Run plan = runCli(QStringList{"--jobs", jobs, "--dry-run"} + batch.arguments, dir.path());
    QCOMPARE(plan.errLines, batch.errLines);
    QCOMPARE(plan.exitCode, 1);
    compareTrees(snapshot(dir.path()), before);
    const Run planJson =
        runCli(QStringList{"--jobs", jobs, "--dry-run", "--json"} + batch.arguments, dir.path());
    QCOMPARE(planJson.errLines, batch.errLines);
    QCOMPARE(planJson.exitCode, 1);
    compareTrees(snapshot(dir.path()), before);

    const Run real = runCli(QStringList{"--jobs", jobs, "--json"} + batch.arguments, dir.path());
    QCOMPARE(real.errLines, batch.errLines);
    QCOMPARE(real.exitCode, 1);
    const QList<QJsonObject> planned = jsonLines(planJson.out);
    const QList<QJsonObject> done = jsonLines(real.out);
    QCOMPARE(planned.size(), batch.expected.size());
    QCOMPARE(done.size(), planned.size());
    QStringList lines;
    QSet<QString> written;
    for (qsizetype i = 0; i < done.size(); ++i) {
        QCOMPARE(planned[i].value("dryRun").toBool(), true);
        for (const char* field : {"index", "source", "action", "problems"})
            QCOMPARE(planned[i].value(field), done[i].value(field));
        QCOMPARE(outputsOf(planned[i]), outputsOf(done[i]));
        for (const Output& output : outputsOf(done[i])) {
            lines.append(QStringLiteral("%1 -> %2 (%3)")
                             .arg(done[i].value("source").toString(), output.path,
                                  output.replaced ? "replaces a file" : "new"));
            written.insert(output.path);
        }
    }
    QCOMPARE(QString::fromUtf8(plan.out).split(u'\n', Qt::SkipEmptyParts), lines);
    // The run changed exactly the files the plan listed.
    const Files after = snapshot(dir.path());
    QSet<QString> changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changed.insert(it.key());
    }
    QCOMPARE(changed, written);
    QVERIFY(!written.isEmpty());
}

// --join tells what it joined as --verbose, --json and --dry-run do for a conversion.
void TestCliReport::joinReports()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray first = noise(ptc::kPayloadSize, 5);
    QVERIFY(createFiles(dir.path(), {},
                        Files{{"SER_0.ptc", convertDataToPTC(first, "SER_0")},
                              {"SER_1.ptc", convertDataToPTC("tail", "SER_1")},
                              {"LONE_1.ptc", convertDataToPTC("lone", "LONE_1")},
                              {"LONE_2.ptc", convertDataToPTC("lone", "LONE_2")}}));
    const Files before = snapshot(dir.path());
    const QStringList pieces{"SER_1.ptc", "LONE_1.ptc"};
    // The message names the piece given; its text, the piece at fault.
    const QString missing = fileLine(
        "LONE_1.ptc",
        QStringLiteral("The piece “LONE_0.ptc” of the series is missing; nothing was joined."));

    const Run plan = runCli(QStringList{"--join", "--dry-run"} + pieces, dir.path());
    QCOMPARE(plan.errLines, QStringList{missing});
    QCOMPARE(plan.exitCode, 1);
    QCOMPARE(plan.out, QByteArray("SER_1.ptc -> SER.dat (new)\n"));
    compareTrees(snapshot(dir.path()), before);

    const Run json = runCli(QStringList{"--join", "--json"} + pieces, dir.path());
    QCOMPARE(json.errLines, QStringList{missing});
    QCOMPARE(json.exitCode, 1);
    const QList<QJsonObject> objects = jsonLines(json.out);
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects[0].value("action").toString(), QStringLiteral("joined"));
    QCOMPARE(outputsOf(objects[0]), (QList<Output>{{"SER.dat", 2 * ptc::kPayloadSize, false}}));
    QCOMPARE(objects[1].value("action").toString(), QStringLiteral("none"));
    QCOMPARE(outputsOf(objects[1]), QList<Output>());
    const QJsonObject problem = objects[1].value("problems").toArray()[0].toObject();
    QCOMPARE(problem.value("key").toString(), QStringLiteral("JoinMissing"));
    QCOMPARE(problem.value("argument").toString(), QStringLiteral("LONE_0.ptc"));
    QCOMPARE(readFile(dir.filePath("SER.dat")), first + padded("tail", ptc::kPayloadSize));

    // The same join again writes the bytes SER.dat holds already: it is left untouched.
    const Run verbose = runCli(QStringList{"--join", "-v"} + pieces, dir.path());
    QCOMPARE(verbose.out, QByteArray("SER_1.ptc -> SER.dat (unchanged)\n"));
}

// A batch refused whole (a folder among the files) is one object that names no file.
void TestCliReport::jsonOfARefusedBatch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {"sub"}, Files{{"a.txt", "A"}}));
    const Run run = runCli({"--json", "a.txt", "sub"}, dir.path());
    QCOMPARE(run.errLines, QStringList{directoryLine("sub")});
    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> objects = jsonLines(run.out);
    QCOMPARE(objects.size(), 1);
    QVERIFY(objects[0].value("index").isNull());
    QVERIFY(objects[0].value("source").isNull());
    QCOMPARE(objects[0].value("action").toString(), QStringLiteral("none"));
    QCOMPARE(outputsOf(objects[0]), QList<Output>());
    const QJsonObject problem = objects[0].value("problems").toArray()[0].toObject();
    QCOMPARE(problem.value("key").toString(), QStringLiteral("Directory"));
    QVERIFY(problem.value("argument").isNull());
    QCOMPARE(fileLine(problem.value("file").toString(), problem.value("text").toString()),
             directoryLine("sub"));
}

void TestCliReport::gzipHint_data()
{
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("hinted");

    QByteArray text;
    while (text.size() < 20000)
        text += "a line of the notes, " + QByteArray::number(text.size()) + '\n';
    const QByteArray gzipped = *gzippedData(text);
    // A stream longer than one payload: its first piece alone does not decode.
    const QByteArray series = *gzippedData(noise(2 * ptc::kPayloadSize, 5));
    QByteArray damaged = gzipped;
    damaged[damaged.size() / 2] = char(~damaged[damaged.size() / 2]);

    // clang-format off
    QTest::newRow("gzip data, switch off")       << convertDataToPTC(gzipped, "NOTES") << QStringList() << "NOTES.dat" << true;
    QTest::newRow("a short source's gzip data")  << convertDataToPTC(*gzippedData("hi"), "HI") << QStringList() << "HI.dat" << true;
    QTest::newRow("gzip data, switch on")        << convertDataToPTC(gzipped, "NOTES") << QStringList{"--gzip"} << "NOTES.txt" << false;
    QTest::newRow("plain data")                  << convertDataToPTC(text, "NOTES") << QStringList() << "NOTES.dat" << false;
    QTest::newRow("a series' first piece")       << convertDataToPTC(series.first(ptc::kPayloadSize), "SER_0") << QStringList() << "SER_0.dat" << false;
    QTest::newRow("damaged gzip data")           << convertDataToPTC(damaged, "NOTES") << QStringList() << "NOTES.dat" << false;
    // clang-format on
}

// A container whose payload is gzip data, unpacked without --gzip: the .dat is written as
// ever, and --verbose, --dry-run and --json add a hint that --gzip gives the text. Nothing
// else gets one: not a payload that is no gzip stream, nor one that does not decode whole.
void TestCliReport::gzipHint()
{
    QFETCH(QByteArray, container);
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(bool, hinted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {}, Files{{"box.ptc", container}}));
    const QString hint =
        QStringLiteral("box.ptc: “%1” holds gzip data. Unpack the container again with “Gzip when "
                       "packing, gunzip when unpacking” ticked (ptcdrop-cli --gzip) to get its "
                       "text.")
            .arg(output);
    const QStringList hints = hinted ? QStringList{hint} : QStringList();

    const Run plan = runCli(options + QStringList{"--dry-run", "box.ptc"}, dir.path());
    QCOMPARE(QString::fromUtf8(plan.out).split(u'\n', Qt::SkipEmptyParts),
             QStringList{"box.ptc -> " + output + " (new)"} + hints);
    const Run verbose = runCli(options + QStringList{"-v", "box.ptc"}, dir.path());
    QCOMPARE(verbose.errLines, QStringList());
    QCOMPARE(verbose.exitCode, 0);
    QCOMPARE(QString::fromUtf8(verbose.out).split(u'\n', Qt::SkipEmptyParts),
             QStringList{"box.ptc -> " + output + " (new)"} + hints);
    if (output.endsWith(".dat")) // the payload as it stands, hint or not
        QCOMPARE(readFile(dir.filePath(output)), ptc::payloadOf(container).toByteArray());

    const Run json = runCli(options + QStringList{"--json", "box.ptc"}, dir.path());
    const QList<QJsonObject> objects = jsonLines(json.out);
    QCOMPARE(objects.size(), 1);
    const QJsonArray told = objects[0].value("hints").toArray();
    QCOMPARE(told.size(), hinted ? 1 : 0);
    if (hinted) {
        const QJsonObject object = told[0].toObject();
        QCOMPARE(object.value("key").toString(), QStringLiteral("GzipData"));
        QCOMPARE(object.value("argument").toString(), output);
        QCOMPARE(object.value("file").toString(), QStringLiteral("box.ptc"));
        QCOMPARE(fileLine(object.value("file").toString(), object.value("text").toString()),
                 alertLine(hint));
    }
    QCOMPARE(objects[0].value("problems").toArray().size(), 0);
}

void TestCliReport::jsonIsUnicode_data()
{
    QTest::addColumn<RawFiles>("files");
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("field"); // of the first object, or of its first problem
    QTest::addColumn<QString>("expected");

    const QByteArray sharpS = "stra\xc3\x9f"
                              "e.txt";
    // clang-format off
    QTest::newRow("name not UTF-8: as the message shows it")
        << RawFiles{{"x\xfe.txt", "x"}} << QList<QByteArray>{"--json", "x\xfe.txt"}
        << "argument" << "x\\xfe.txt";
    QTest::newRow("name not UTF-8, terminal codes")
        << RawFiles{{"\x1b[2Jx\xff.txt", "x"}} << QList<QByteArray>{"--json", "\x1b[2Jx\xff.txt"}
        << "argument" << "\\x1b[2Jx\\xff.txt";
    QTest::newRow("join, name not UTF-8")
        << RawFiles{{"x\xfe.ptc", "x"}} << QList<QByteArray>{"--json", "--join", "x\xfe.ptc"}
        << "argument" << "x\\xfe.ptc";
    QTest::newRow("UTF-8 name: exactly")
        << RawFiles{{sharpS, "s"}} << QList<QByteArray>{"--json", sharpS}
        << "source" << QString::fromUtf8(sharpS);
    QTest::newRow("UTF-8 name with a control: exactly")
        << RawFiles{{"a\x1b[31m.txt", "a"}} << QList<QByteArray>{"--json", "a\x1b[31m.txt"}
        << "source" << "a\x1b[31m.txt";
    // clang-format on
}

// --json writes valid Unicode whatever the names: JSON text may not hold a lone surrogate
// (strict parsers refuse "\udcff"), so a name that is not UTF-8 goes as the messages show
// it; a name that is text goes exactly as it is.
void TestCliReport::jsonIsUnicode()
{
    QFETCH(RawFiles, files);
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TreeRemoval removal{dir.path()};
    QVERIFY(createRawFiles(dir.path(), {}, files));
    const Run run = runCliBytes(arguments, dir.path());
    QVERIFY2(!run.out.isEmpty(), qPrintable(run.errLines.join(u'\n')));
    QCOMPARE(QString::fromUtf8(run.out).toUtf8(), run.out); // valid UTF-8
    static const QRegularExpression surrogate(QStringLiteral("\\\\u[dD][89a-fA-F]"));
    QVERIFY2(!QString::fromUtf8(run.out).contains(surrogate), run.out.constData());
    const QList<QJsonObject> objects = jsonLines(run.out);
    QVERIFY(!objects.isEmpty());
    if (field == QLatin1StringView("source")) {
        QCOMPARE(objects[0].value(field).toString(), expected);
    } else {
        const QJsonArray problems = objects[0].value("problems").toArray();
        QVERIFY(!problems.isEmpty());
        QCOMPARE(problems.first().toObject().value(field).toString(), expected);
    }
}

void TestCliReport::listingOutputFailure_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("closedPipe"); // else /dev/full
    QTest::addColumn<bool>("writes");
    // clang-format off
    QTest::newRow("--verbose, full disk") << "-v"        << false << true;
    QTest::newRow("--json, full disk")    << "--json"    << false << true;
    QTest::newRow("--dry-run, full disk") << "--dry-run" << false << false;
    QTest::newRow("--verbose, closed pipe") << "-v"      << true  << true;
    // clang-format on
}

// A listing that cannot be written is a failure, told at the end; the batch itself is not
// cut short by it (a closed pipe does not end the process half-way).
void TestCliReport::listingOutputFailure()
{
    QFETCH(QString, option);
    QFETCH(bool, closedPipe);
    QFETCH(bool, writes);
    if (!closedPipe && !QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {}, Files{{"a.txt", "A"}, {"b.txt", "B"}}));
    Files expected = snapshot(dir.path());
    if (writes) {
        expected.insert("A.ptc", convertDataToPTC("A", "A"));
        expected.insert("B.ptc", convertDataToPTC("B", "B"));
    }

    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    process.setWorkingDirectory(dir.path());
    if (closedPipe) {
        process.setChildProcessModifier([] {
            int ends[2];
            if (::pipe(ends) != 0)
                ::_exit(97);
            ::close(ends[0]);
            ::dup2(ends[1], STDOUT_FILENO);
        });
    } else {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    }
    process.start(QStringLiteral(PTCDROP_CLI), {option, "a.txt", "b.txt"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("ptcdrop-cli: the output could not be written\n"));
    QCOMPARE(process.exitCode(), 1);
    compareTrees(snapshot(dir.path()), expected);
}

void TestCliReport::noClobberKeepsEveryByte_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one job") << "1";
    QTest::newRow("three jobs") << "3";
}

// A file none of whose outputs exists is converted; one of whose outputs exists is skipped
// whole (no piece of a series is written beside an older one), with "Exists" naming the first
// existing output; every existing byte stays.
void TestCliReport::noClobberKeepsEveryByte()
{
    QFETCH(QString, jobs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {},
                        Files{{"new.txt", "fresh"},
                              {"old.txt", "replacing"},
                              {"OLD.ptc", "older"},
                              {"big.bin", noise(2 * ptc::kPayloadSize + 10, 7)},
                              {"BIG_1.ptc", "an older piece"},
                              {"ab.ptc", convertDataToPTC("abc", "AB")}}));
    Files expected = snapshot(dir.path());
    expected.insert("NEW.ptc", convertDataToPTC("fresh", "NEW"));
    expected.insert("AB.dat", padded("abc", ptc::kPayloadSize));

    const Run run = runCli(
        {"--jobs", jobs, "--no-clobber", "new.txt", "old.txt", "big.bin", "ab.ptc"}, dir.path());
    QCOMPARE(run.errLines,
             (QStringList{existsLine("old.txt", "OLD.ptc"), existsLine("big.bin", "BIG_1.ptc")}));
    QCOMPARE(run.exitCode, 1);
    compareTrees(snapshot(dir.path()), expected);
}

void TestCliReport::outputDirGivesTheSameBytes_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one job") << "1";
    QTest::newRow("three jobs") << "3";
}

// Sources in two folders converted into a third give the bytes, under the names, that the
// same run gives beside them; the sources are left alone, and a file already in the folder is
// replaced as beside its source.
void TestCliReport::outputDirGivesTheSameBytes()
{
    QFETCH(QString, jobs);
    const Files files{{"one/new.txt", "fresh"},
                      {"one/big.bin", noise(2 * ptc::kPayloadSize + 10, 9)},
                      {"one/ab.ptc", convertDataToPTC("abc", "AB")},
                      {"one/prog.ptc", programContainer()},
                      {"two/other.txt", "other"}};
    const QStringList arguments{"one/new.txt", "one/big.bin", "one/ab.ptc", "one/prog.ptc",
                                "two/other.txt"};
    QTemporaryDir besideDir, intoDir;
    QVERIFY(besideDir.isValid() && intoDir.isValid());
    QVERIFY(createFiles(besideDir.path(), {"one", "two"}, files));
    QVERIFY(createFiles(intoDir.path(), {"one", "two", "out"}, files));
    QVERIFY(createFiles(intoDir.path(), {}, Files{{"out/OTHER.ptc", "older"}}));
    const Files besideBefore = snapshot(besideDir.path());
    const Files intoBefore = snapshot(intoDir.path());

    const Run beside = runCli(QStringList{"--jobs", jobs} + arguments, besideDir.path());
    QCOMPARE(beside.errLines, QStringList());
    QCOMPARE(beside.exitCode, 0);
    const Run into =
        runCli(QStringList{"--jobs", jobs, "-v", "-o", "out"} + arguments, intoDir.path());
    QCOMPARE(into.errLines, QStringList());
    QCOMPARE(into.exitCode, 0);

    Files expected = intoBefore;
    const Files besideAfter = snapshot(besideDir.path());
    for (auto it = besideAfter.begin(); it != besideAfter.end(); ++it) {
        if (!besideBefore.contains(it.key()))
            expected.insert("out/" + QFileInfo(it.key()).fileName(), it.value());
    }
    QCOMPARE(expected.size(), intoBefore.size() + 6);
    compareTrees(snapshot(intoDir.path()), expected);
    // The listing names the outputs where they are.
    const QString out = QFileInfo(intoDir.filePath("out")).canonicalFilePath();
    const QStringList lines = QString::fromUtf8(into.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 7);
    for (const QString& line : lines) {
        const QString path = line.section(QStringLiteral(" -> "), 1).section(u' ', 0, 0);
        QCOMPARE(QFileInfo(intoDir.filePath(path)).canonicalPath(), out);
    }
}

// Every rule of a batch holds in the output folder: no output replaces a file of the batch,
// a later output of the batch does not replace an earlier one, a file is written whole or
// not at all.
void TestCliReport::outputDirRules_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("errLines");
    QTest::addColumn<Files>("outputs");

    const QByteArray big = noise(ptc::kPayloadSize + 10, 11);
    // clang-format off
    QTest::newRow("two sources, one name")
        << Files{{"a/notes.txt", "one"}, {"b/notes.txt", "two"}}
        << QStringList{"a/notes.txt", "b/notes.txt"}
        << QStringList{writtenLine("b/notes.txt", "NOTES.ptc")}
        << Files{{"out/NOTES.ptc", convertDataToPTC("one", "NOTES")}};
    QTest::newRow("an output would replace a file of the batch")
        << Files{{"a/x.txt", "X"}, {"out/X.ptc", "a plain file of the batch"}}
        << QStringList{"a/x.txt", "out/X.ptc"}
        << QStringList{ownFileLine("a/x.txt", "X.ptc"), ownFileLine("out/X.ptc", "X.ptc")}
        << Files();
    QTest::newRow("a series with one piece taken by the batch")
        << Files{{"a/big.bin", big}, {"out/BIG_1.ptc", "a plain file of the batch"}}
        << QStringList{"a/big.bin", "out/BIG_1.ptc"}
        << QStringList{ownFileLine("a/big.bin", "BIG_1.ptc"), ownFileLine("out/BIG_1.ptc", "BIG_1.ptc")}
        << Files();
    QTest::newRow("a file of an earlier run is replaced")
        << Files{{"a/x.txt", "X"}, {"out/X.ptc", "older"}}
        << QStringList{"a/x.txt"}
        << QStringList()
        << Files{{"out/X.ptc", convertDataToPTC("X", "X")}};
    // clang-format on
}

void TestCliReport::outputDirRules()
{
    QFETCH(Files, files);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, errLines);
    QFETCH(Files, outputs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {"a", "b", "out"}, files));
    Files expected = snapshot(dir.path());
    expected.insert(outputs);

    const Run run = runCli(QStringList{"--output-dir=out"} + arguments, dir.path());
    QCOMPARE(run.errLines, errLines);
    QCOMPARE(run.exitCode, errLines.isEmpty() ? 0 : 1);
    compareTrees(snapshot(dir.path()), expected);
}

// On a terminal, a batch that outlasts half a second shows one line that rewrites itself and
// is erased before each message and at the end; a name too long for the terminal gives way,
// and one that holds a control sequence shows it escaped. With --no-progress, or when
// standard error is a file, there is no trace of the line.
void TestCliReport::progressOnlyOnATerminal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("a-name-too-long-for-the-line-\x1b[31m-red.bin");
    const QStringList arguments{"--gzip", "--jobs", "1", name, "gone.txt"};
    const QByteArray message = readLine("gone.txt").toUtf8() + "\r\n";
    constexpr int kColumns = 40;

    // The batch must outlast the half second: a larger one is tried on a fast machine.
    TerminalRun shown;
    for (const qsizetype mebibytes : {8, 32, 128}) {
        QVERIFY(createFiles(dir.path(), {}, Files{{name, noise(mebibytes << 20, 13)}}));
        shown = runOnTerminal(arguments, dir.path(), kColumns);
        QCOMPARE(shown.exitCode, 1);
        if (shown.err.contains("\\x1b[31m-red.bin, "))
            break;
    }
    const QString err = QString::fromUtf8(shown.err);
    QStringList lines;
    for (const QRegularExpressionMatch& match : kStatus.globalMatch(err))
        lines.append(match.captured().mid(1).chopped(3));
    const QString drawn = QStringLiteral("File 1 of 2: \u2026");
    QVERIFY2(!lines.isEmpty(), shown.err.constData());
    QVERIFY2(lines.first().startsWith(drawn) && lines.first().contains("\\x1b[31m-red.bin, "),
             shown.err.constData());
    for (const QString& line : std::as_const(lines)) {
        QVERIFY2(line.size() < kColumns, qPrintable(line));
        QVERIFY2(!line.contains(QChar(0x1b)), qPrintable(line));
    }
    // Every message starts a line of its own: after an erased status line or a line break.
    const qsizetype at = shown.err.indexOf("ptcdrop-cli:");
    QVERIFY(at >= 0);
    QVERIFY2(at == 0 || shown.err.first(at).endsWith("\r\x1b[K") || shown.err[at - 1] == '\n',
             shown.err.constData());
    // Nothing is left on the status line at the end, and without the status stretches what
    // is left is the message alone.
    QCOMPARE(lines.last(), QString());
    QCOMPARE(QString(err).remove(kStatus), QString::fromUtf8(message));

    const TerminalRun quiet =
        runOnTerminal(QStringList{"--no-progress"} + arguments, dir.path(), kColumns);
    QCOMPARE(quiet.exitCode, 1);
    QCOMPARE(quiet.err, message);

    QProcess process;
    process.setProcessEnvironment(cliEnvironment({QStringLiteral("TERM=xterm")}));
    process.setWorkingDirectory(dir.path());
    process.setStandardErrorFile(dir.filePath("err.log"));
    process.start(QStringLiteral(PTCDROP_CLI), arguments);
    QVERIFY(process.waitForFinished(600000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(readFile(dir.filePath("err.log")), readLine("gone.txt").toUtf8() + '\n');
}

void TestCliReport::localized_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outHas");
    QTest::addColumn<QStringList>("errLines");

    // clang-format off
    QTest::newRow("English help")
        << "C" << QStringList{"--help"} << 0
        << QStringList{"Usage: ptcdrop-cli [OPTION...] [--] FILE...", "\nOptions:\n", "Exit status: 0 when"}
        << QStringList();
    QTest::newRow("German help")
        << "de_DE.UTF-8" << QStringList{"--help"} << 0
        << QStringList{"Aufruf: ptcdrop-cli [OPTION...] [--] DATEI...", "\nOptionen:\n",
                       "-o, --output-dir DIR", "Jede Ausgabe in den bestehenden Ordner DIR",
                       "Rückgabewert: 0, wenn"}
        << QStringList();
    QTest::newRow("German usage error")
        << "de_DE.UTF-8" << QStringList{"--frobnicate", "a.txt"} << 2 << QStringList()
        << QStringList{"ptcdrop-cli: Unbekannte Option „frobnicate“.",
                       "„ptcdrop-cli --help“ gibt weitere Auskunft."};
    QTest::newRow("German usage error of the command line's own")
        << "de_DE.UTF-8" << QStringList{"--jobs", "0", "a.txt"} << 2 << QStringList()
        << QStringList{"ptcdrop-cli: --jobs braucht eine Zahl von 1 bis 256",
                       "„ptcdrop-cli --help“ gibt weitere Auskunft."};
    QTest::newRow("German dry run")
        << "de_DE.UTF-8" << QStringList{"--dry-run", "a.txt"} << 0
        << QStringList{"a.txt -> A.ptc (neu)\n"} << QStringList();
    QTest::newRow("German listing of a run")
        << "de_DE.UTF-8" << QStringList{"-v", "a.txt"} << 0
        << QStringList{"a.txt -> A.ptc (neu)\n"} << QStringList();
    // clang-format on
}

// --help, usage errors and listings speak the locale's language.
void TestCliReport::localized()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outHas);
    QFETCH(QStringList, errLines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(createFiles(dir.path(), {}, Files{{"a.txt", "A"}}));
    const Run run = runCli(arguments, dir.path(), {},
                           {"LANG=" + locale, "LC_ALL=" + locale, "LC_MESSAGES=" + locale});
    QCOMPARE(run.errLines, errLines);
    QCOMPARE(run.exitCode, exitCode);
    const QString out = QString::fromUtf8(run.out);
    for (const QString& expected : outHas)
        QVERIFY2(out.contains(expected), qPrintable(expected + " not in:\n" + out));
}

// The completion file is valid bash and loads without a word on standard error; with
// bash-completion it offers the options, a folder after -o and containers (.ptc in any
// letter case) after --join.
void TestCliReport::completionLoads()
{
    const QString file = QStringLiteral(PTCDROP_COMPLETION);
    const Run syntax = runProgram("bash", {"-n", file}, QDir::tempPath());
    QCOMPARE(syntax.exitCode, 0);
    QCOMPARE(syntax.errLines, QStringList());
    const Run plain = runProgram(
        "bash", {"-c", "source \"$1\" && complete -p ptcdrop-cli", "bash", file}, QDir::tempPath());
    QCOMPARE(plain.errLines, QStringList());
    QCOMPARE(plain.out, QByteArray("complete -F _ptcdrop_cli ptcdrop-cli\n"));

    const QString library = QStringLiteral("/usr/share/bash-completion/bash_completion");
    if (!QFileInfo::exists(library))
        QSKIP("bash-completion is not installed (scripts/deps.sh installs it)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(
        createFiles(dir.path(), {"sub"},
                    Files{{"A.ptc", "a"}, {"b.PTC", "b"}, {"c.txt", "c"}, {"d.Ptc", "d"},
                          {"e.pTc", "e"}, {"f.ptcx", "f"}}));
    // Each case prints the words offered, sorted, on one line.
    const QString script = QStringLiteral(R"(
source "$1" && source "$2" || exit 1
offer() {
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    _ptcdrop_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '; echo
}
offer ptcdrop-cli --no-
offer ptcdrop-cli -
offer ptcdrop-cli ''
offer ptcdrop-cli --join ''
offer ptcdrop-cli --join e
offer ptcdrop-cli --gzip --inspect --json ''
offer ptcdrop-cli -o ''
offer ptcdrop-cli --jobs ''
offer ptcdrop-cli -- --j
)");
    const Run offered = runProgram("bash", {"-c", script, "bash", library, file}, dir.path());
    QCOMPARE(offered.errLines, QStringList());
    QCOMPARE(offered.exitCode, 0);
    QCOMPARE(QString::fromUtf8(offered.out).split(u'\n'),
             (QStringList{"--no-clobber --no-progress ",
                          "-- --dry-run --gzip --help --inspect --jobs --join --json "
                          "--no-clobber --no-progress --output-dir --trash --verbose --version "
                          "-h -o -v ",
                          "A.ptc b.PTC c.txt d.Ptc e.pTc f.ptcx sub ",
                          "A.ptc b.PTC d.Ptc e.pTc sub ", "e.pTc ",
                          "A.ptc b.PTC d.Ptc e.pTc sub ", "sub ",
                          "1 2 4 8 ", " ", ""}));
}

QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_cli_report.moc"
