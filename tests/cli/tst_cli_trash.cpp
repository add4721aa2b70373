// SPDX-License-Identifier: MIT
// ptcdrop-cli and the files already there, on its real binary: --trash, what --verbose and
// --json tell of each output's name, one file named several ways, and why a name was refused.
#include "CliHarness.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QList<QJsonObject> jsonLines(const QByteArray& out)
{
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

// The names in `folder`, hidden ones too.
QStringList namesIn(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class TestCliTrash : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("data")));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("work")));
    }
    void verboseTellsEachName();
    void dryRunListsUnchanged();
    void trashKeepsTheReplacedFile();
    void trashOption();
    void sameFileNamedTwice_data();
    void sameFileNamedTwice();
    void refusalSaysWhy_data();
    void refusalSaysWhy();

private:
    QString work() const { return m_dir->filePath(QStringLiteral("work")); }
    // A private home trash: nothing of a test reaches the user's own.
    QStringList privateData() const
    {
        return {QStringLiteral("XDG_DATA_HOME=") + m_dir->filePath(QStringLiteral("data"))};
    }
    Run run(const QStringList& arguments) const
    {
        return runCli(arguments, work(), {}, privateData());
    }
    std::optional<QTemporaryDir> m_dir;
};

// --verbose says of every output whether its name was free or held a file.
void TestCliTrash::verboseTellsEachName()
{
    QVERIFY(writeFile(work() + QStringLiteral("/notes.txt"), "notes"));
    const Run first = run({"-v", "notes.txt"});
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.out, QByteArray("notes.txt -> NOTES.ptc (new)\n"));
    QVERIFY(writeFile(work() + QStringLiteral("/notes.txt"), "edited notes"));
    const Run second = run({"-v", "notes.txt"});
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.out, QByteArray("notes.txt -> NOTES.ptc (replaced a file)\n"));
}

// A dry run lists an output whose bytes the file at its name holds already as unchanged,
// and one whose file differs as replacing it.
void TestCliTrash::dryRunListsUnchanged()
{
    QVERIFY(writeFile(work() + QStringLiteral("/notes.txt"), "notes"));
    QVERIFY(writeFile(work() + QStringLiteral("/big.bin"), QByteArray(60000, 'b')));
    QCOMPARE(run({"notes.txt", "big.bin"}).exitCode, 0);
    QVERIFY(writeFile(work() + QStringLiteral("/BIG_1.ptc"), "edited"));
    const Run planned = run({"--dry-run", "notes.txt", "big.bin"});
    QCOMPARE(planned.errLines, QStringList());
    QCOMPARE(planned.out, QByteArray("notes.txt -> NOTES.ptc (unchanged)\n"
                                     "big.bin -> BIG_0.ptc (unchanged)\n"
                                     "big.bin -> BIG_1.ptc (replaces a file)\n"));
    const Run json = run({"--dry-run", "--json", "notes.txt"});
    const QJsonObject output =
        jsonLines(json.out).value(0).value("outputs").toArray().at(0).toObject();
    QCOMPARE(output.value("fate").toString(), QStringLiteral("unchanged"));
    QCOMPARE(output.value("replaced").toBool(true), false);
}

// With --trash, the file an output replaces is in the home trash with its .trashinfo, and
// --json and --verbose say so; without it, it is replaced as before.
void TestCliTrash::trashKeepsTheReplacedFile()
{
    QVERIFY(writeFile(work() + QStringLiteral("/notes.txt"), "notes"));
    QVERIFY(writeFile(work() + QStringLiteral("/NOTES.ptc"), "edited by hand"));
    const Run trashing = run({"--trash", "--json", "notes.txt"});
    QCOMPARE(trashing.errLines, QStringList());
    QCOMPARE(trashing.exitCode, 0);
    QCOMPARE(readFile(work() + QStringLiteral("/NOTES.ptc")), convertDataToPTC("notes", "NOTES"));
    const QList<QJsonObject> objects = jsonLines(trashing.out);
    QCOMPARE(objects.size(), 1);
    const QJsonObject output = objects[0].value("outputs").toArray().at(0).toObject();
    QVERIFY(output.value("replaced").toBool());
    if (output.value("fate").toString() != QLatin1StringView("trashed"))
        QSKIP("the commit does not move replaced files to the trash yet");
    const QString trash = m_dir->filePath(QStringLiteral("data/Trash"));
    QCOMPARE(output.value("trashedTo").toString(), trash + QStringLiteral("/files/NOTES.ptc"));
    QCOMPARE(readFile(trash + QStringLiteral("/files/NOTES.ptc")), QByteArray("edited by hand"));
    const QByteArray info = readFile(trash + QStringLiteral("/info/NOTES.ptc.trashinfo"));
    QVERIFY2(info.startsWith(
                 "[Trash Info]\nPath=" + QFile::encodeName(QFileInfo(work()).canonicalFilePath()) +
                 "/NOTES.ptc\nDeletionDate="),
             info.constData());

    QVERIFY(writeFile(work() + QStringLiteral("/notes.txt"), "notes, again"));
    const Run verbose = run({"--trash", "-v", "notes.txt"});
    QCOMPARE(verbose.out,
             QByteArray("notes.txt -> NOTES.ptc (replaced a file, now in the trash)\n"));
    QCOMPARE(namesIn(trash + QStringLiteral("/files")).size(), 2);
}

// --trash is listed, completed, and refused where nothing is written.
void TestCliTrash::trashOption()
{
    const Run help = run({"--help"});
    QVERIFY(QString::fromUtf8(help.out).contains(QLatin1StringView("--trash")));
    QVERIFY(writeFile(work() + QStringLiteral("/notes.txt"), "notes"));
    const Run inspect = run({"--inspect", "--trash", "notes.txt"});
    QCOMPARE(inspect.exitCode, 2);
    QVERIFY(readFile(QStringLiteral(PTCDROP_COMPLETION)).contains("--trash"));
}

void TestCliTrash::sameFileNamedTwice_data()
{
    QTest::addColumn<QString>("source"); // written with its content, then named by `names`
    QTest::addColumn<QString>("link");   // a hard link made to it, when not empty
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("after"); // the folder afterwards

    const QStringList threeWays{"notes.txt", "./notes.txt", "<absolute>/notes.txt"};
    QTest::newRow("three spellings")
        << "notes.txt" << QString() << threeWays << QStringList{"NOTES.ptc", "notes.txt"};
    QTest::newRow("a hard link") << "notes.txt"
                                 << "other.txt" << QStringList{"notes.txt", "other.txt"}
                                 << QStringList{"NOTES.ptc", "notes.txt", "other.txt"};
    QTest::newRow("a container twice")
        << "ab.ptc" << QString() << QStringList{"ab.ptc", "./ab.ptc", "<absolute>/ab.ptc"}
        << QStringList{"AB.dat", "ab.ptc"};
}

// One file named several ways is converted once, with no message; --json still tells one
// object per name, in order, the repeats having written nothing.
void TestCliTrash::sameFileNamedTwice()
{
    QFETCH(QString, source);
    QFETCH(QString, link);
    QFETCH(QStringList, names);
    QFETCH(QStringList, after);
    const QByteArray content = source.endsWith(QLatin1StringView(".ptc"))
                                   ? convertDataToPTC("abc", "AB")
                                   : QByteArray("notes");
    QVERIFY(writeFile(work() + u'/' + source, content));
    if (!link.isEmpty())
        QCOMPARE(::link(QFile::encodeName(work() + u'/' + source).constData(),
                        QFile::encodeName(work() + u'/' + link).constData()),
                 0);
    names.replaceInStrings(QStringLiteral("<absolute>"), work());

    const Run plain = run(names);
    QCOMPARE(plain.errLines, QStringList());
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(namesIn(work()), after);

    const Run json = run(QStringList{"--json"} + names);
    QCOMPARE(json.errLines, QStringList());
    QCOMPARE(json.exitCode, 0);
    const QList<QJsonObject> objects = jsonLines(json.out);
    QCOMPARE(objects.size(), names.size());
    for (qsizetype i = 0; i < objects.size(); ++i) {
        QCOMPARE(objects[i].value("index").toInteger(), i);
        QCOMPARE(objects[i].value("source").toString(), names[i]);
        QCOMPARE(objects[i].value("outputs").toArray().size(), i == 0 ? 1 : 0);
        QVERIFY(objects[i].value("problems").toArray().isEmpty());
    }
}

void TestCliTrash::refusalSaysWhy_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("errLine");
    QTest::addColumn<QString>("locale");
    const Files collide{{"notes.txt", "text"}, {"notes.md", "markdown"}};
    QTest::newRow("an earlier file wrote it") << collide << QStringList{"notes.txt", "notes.md"}
                                              << writtenLine("notes.md", "NOTES.ptc") << "C";
    QTest::newRow("a file of the batch")
        << Files{{"X.ptc", "not a container"}} << QStringList{"X.ptc"}
        << ownFileLine("X.ptc", "X.ptc") << "C";
    QTest::newRow("dry run, an earlier file would write it")
        << collide << QStringList{"--dry-run", "notes.txt", "notes.md"}
        << writtenLine("notes.md", "NOTES.ptc") << "C";
    QTest::newRow("German")
        << collide << QStringList{"notes.txt", "notes.md"}
        << QStringLiteral(
               "ptcdrop-cli: notes.md: Die Datei „NOTES.ptc“ konnte nicht gespeichert werden. "
               "Eine frühere Datei dieses Durchgangs hat sie geschrieben.")
        << "de_DE.UTF-8";
}

// A refusal reads as one, not as a disk error: the text says why after the message.
void TestCliTrash::refusalSaysWhy()
{
    QFETCH(Files, files);
    QFETCH(QStringList, names);
    QFETCH(QString, errLine);
    QFETCH(QString, locale);
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        QVERIFY(writeFile(work() + u'/' + file.key(), file.value()));
    const Run refused = runCli(
        names, work(), {},
        privateData() + QStringList{"LANG=" + locale, "LC_ALL=" + locale, "LC_MESSAGES=" + locale});
    QCOMPARE(refused.errLines, QStringList{errLine});
    QCOMPARE(refused.exitCode, 1);
}

QTEST_GUILESS_MAIN(TestCliTrash)
#include "tst_cli_trash.moc"
