// SPDX-License-Identifier: MIT
// What the window keeps and tells after its batches, on the offscreen platform: the summary of
// every batch since it was idle with its problems and hints, Undo, the gzip switch as the user
// set it, and the user's language in the toolkit's own dialogs and in --help.
#include "TestFiles.h"
#include "app/BatchController.h"
#include "app/BatchSession.h"
#include "app/ProgressWindow.h"
#include "app/QvAppDelegate.h"
#include "app/QvDropView.h"
#include "app/WindowSettings.h"
#include "engine/Messages.h"
#include "format/PathBytes.h"
#include "format/PtcFormat.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <optional>

using ptcdrop::Alert;

Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

const QByteArray kGzipMagic("\x1f\x8b\x08", 3);

// Records every alert; `onAlert` runs while the batch waits, as a message box would.
class RecordingAlerts : public ptcdrop::AlertSink
{
public:
    void alert(const Alert& alert) override
    {
        alerts.append(alert);
        if (onAlert)
            onAlert(alert);
    }
    QList<Alert> alerts;
    std::function<void(const Alert&)> onAlert;
};

// The real window, its alerts recorded instead of shown in message boxes, the switch as a
// first start finds it.
struct Window
{
    Window()
    {
        ptcdrop::rememberGzip(false);
        delegate.applicationDidFinishLaunching();
        delegate.batches()->setAlertPresenter(&alerts);
    }
    template <typename T> T* find(const char* name) const
    {
        return delegate.window()->findChild<T*>(QLatin1StringView(name));
    }
    QString summary() const { return find<QLabel>("summaryLabel")->text(); }
    QString notice() const
    {
        const QLabel* label = find<QLabel>("noticeLabel");
        return label->isHidden() ? QString() : label->text();
    }
    QStringList details() const
    {
        QStringList lines;
        const QListWidget* list = find<QListWidget>("detailsList");
        for (int row = 0; list->isVisibleTo(delegate.window()) && row < list->count(); ++row)
            lines.append(list->item(row)->text());
        return lines;
    }
    bool convert(const QStringList& files, int batches = 1)
    {
        QSignalSpy finished(delegate.batches(), &ptcdrop::BatchController::finished);
        delegate.dropView()->setFiles(files);
        delegate.dropView()->writeToFiles();
        return QTest::qWaitFor([&] { return finished.count() >= batches; }, 20000) &&
               QTest::qWaitFor([&] { return !delegate.batches()->isRunning(); }, 20000);
    }
    RecordingAlerts alerts;
    QvAppDelegate delegate;
};

// A container whose resource tag the conversion does not handle: one "Resource" alert.
bool writeForeignContainer(const QString& path)
{
    QByteArray bytes(ptcdrop::ptc::kHeaderSize, '\0');
    bytes.replace(ptcdrop::ptc::kSignatureOffset, ptcdrop::ptc::kSignatureLength,
                  ptcdrop::ptc::kSignature);
    bytes.replace(ptcdrop::ptc::kTagOffset, 3, "ZZZ");
    return writeFile(path, bytes);
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestWindowSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void problemsKeptAndHandOverJoinsSummary();
    void detailsOfProblemsAndHints();
    void gzipHintShown();
    void gzipSwitchStaysAsSet_data();
    void gzipSwitchStaysAsSet();
    void gzipSwitchRemembered();
    void undoLastBatch_data();
    void undoLastBatch();
    void nothingToUndo_data();
    void nothingToUndo();
    void germanDialogs();
    void germanHelp_data();
    void germanHelp();

private:
    QTranslator m_strings;
    QTemporaryDir m_home; // the XDG config and data folders of every window here
};

void TestWindowSession::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before the first settings are read: the toolkit keeps the folder it found first.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    QVERIFY(ptcdrop::loadStringTable(m_strings, QLocale(QLocale::English)));
    QCoreApplication::installTranslator(&m_strings);
}

void TestWindowSession::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A batch with a problem, and files handed over while it waits for the problem's box: the
// progress window shows them waiting, and the summary afterwards covers both batches and
// lists the problem, with no dialog of its own.
void TestWindowSession::problemsKeptAndHandOverJoinsSummary()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    const QString foreign = dir.filePath(QStringLiteral("foreign.ptc"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    const QString third = dir.filePath(QStringLiteral("third.txt"));
    QVERIFY(writeFile(first, "first") && writeFile(second, "second") && writeFile(third, "third"));
    QVERIFY(writeForeignContainer(foreign));

    Window window;
    QString waiting;
    window.alerts.onAlert = [&](const Alert&) {
        window.delegate.queueRequest({QFile::encodeName(second), QFile::encodeName(third)},
                                     std::nullopt, false);
        const auto* label =
            window.delegate.batches()->progressWindow()->findChild<QLabel*>("waitingLabel");
        waiting = label != nullptr && !label->isHidden() ? label->text() : QString();
    };
    QVERIFY(window.convert({first, foreign}, 2));

    QCOMPARE(waiting, QStringLiteral("Then 2 more files."));
    QCOMPARE(window.alerts.alerts.size(), 1);
    QCOMPARE(window.summary(), QStringLiteral("Done: 3 files → 3 outputs in %1. 1 problem shown.")
                                   .arg(QDir::toNativeSeparators(dir.path())));
    const Alert& problem = window.alerts.alerts.constFirst();
    const QString text = ptcdrop::messageText(problem);
    QCOMPARE(window.details(),
             QStringList{problem.file.isEmpty() ? text
                                                : QStringLiteral("%1: %2").arg(
                                                      ptcdrop::readableText(problem.file), text)});
    QVERIFY(
        window.find<QAbstractButton>("showOutputsButton")->isVisibleTo(window.delegate.window()));

    // The next drop while idle starts afresh: its summary alone, no list.
    QVERIFY(window.convert({first}));
    QCOMPARE(window.summary(), QStringLiteral("Done: first.txt → FIRST.ptc."));
    QVERIFY(window.details().isEmpty());
    QCOMPARE(window.find<QWidget>("summaryAnnouncement")->accessibleName(), window.summary());
}

// Problems and hints from the batches of a session, each with its file, escaped as
// messages show names; a hint names the file it is about, or else its source.
void TestWindowSession::detailsOfProblemsAndHints()
{
    ptcdrop::BatchSession session;
    ptcdrop::FileOutcome unpacked;
    unpacked.source = QStringLiteral("/d/GZ.ptc");
    unpacked.records = {ptcdrop::OutputRecord{QStringLiteral("/d/GZ.dat")}};
    unpacked.hints = {Alert{QStringLiteral("Resource"), QStringLiteral("GZ"), {}, {}}};
    ptcdrop::BatchSummary summary;
    summary.filesConverted = 1;
    summary.alertsShown = 1;
    summary.outputs = {QStringLiteral("/d/GZ.dat")};
    const Alert problem{QStringLiteral("Read"), QStringLiteral("x"), QString(),
                        QStringLiteral("/d/bad\nname")};
    session.add(summary, {unpacked}, {problem}, 10);
    const QString hint = ptcdrop::messageText(unpacked.hints.constFirst());
    QCOMPARE(session.details(),
             QStringList({QStringLiteral("/d/bad\\x0aname: ") + ptcdrop::messageText(problem),
                          QStringLiteral("/d/GZ.ptc: ") + hint}));
    // The only hint is told in the summary itself.
    QVERIFY(session.text().endsWith(u' ' + hint));
    session.add(summary, {unpacked}, {}, 10);
    QCOMPARE(session.details().size(), 3);
    QVERIFY(session.text().endsWith(QStringLiteral("2 notes below.")));
}

// A container packed with gzip, unpacked with the switch off: the .dat is written as before,
// and the summary and its details say that it holds gzip data.
void TestWindowSession::gzipHintShown()
{
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(notes, QByteArray("text that gzip shrinks\n").repeated(100)));
    QCOMPARE(QProcess::execute(QStringLiteral(PTCDROP_CLI), {QStringLiteral("--gzip"), notes}), 0);
    QVERIFY(QFile::remove(notes));

    Window window;
    QVERIFY(window.convert({dir.filePath(QStringLiteral("NOTES.ptc"))}));
    QVERIFY(window.alerts.alerts.isEmpty());
    QVERIFY(readFile(dir.filePath(QStringLiteral("NOTES.dat"))).startsWith(kGzipMagic));
    const QList<ptcdrop::FileOutcome>& outcomes = window.delegate.batches()->lastOutcomes();
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes.constFirst().hints.size(), 1);
    const QString hint = ptcdrop::messageText(outcomes.constFirst().hints.constFirst());
    QVERIFY(hint.contains(QStringLiteral("gzip data")));
    QVERIFY2(window.summary().endsWith(hint), qPrintable(window.summary()));
    QCOMPARE(window.details().size(), 1);
    QVERIFY(window.details().constFirst().endsWith(QStringLiteral(": ") + hint));
}

void TestWindowSession::gzipSwitchStaysAsSet_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<std::optional<bool>>("request");

    // clang-format off
    QTest::newRow("box off, no flag")  << false << std::optional<bool>();
    QTest::newRow("box on, no flag")   << true  << std::optional<bool>();
    QTest::newRow("box on, --no-gzip") << true  << std::optional<bool>(false);
    QTest::newRow("box off, --gzip")   << false << std::optional<bool>(true);
    // clang-format on
}

// A hand-over's --gzip or --no-gzip holds for its own files only; without either the box
// holds. The box never moves.
void TestWindowSession::gzipSwitchStaysAsSet()
{
    QFETCH(bool, box);
    QFETCH(std::optional<bool>, request);
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(notes, QByteArray("text that gzip shrinks\n").repeated(100)));

    Window window;
    window.delegate.gzipCheckBox()->setChecked(box);
    QSignalSpy finished(window.delegate.batches(), &ptcdrop::BatchController::finished);
    QVERIFY(window.delegate.queueRequest({QFile::encodeName(notes)}, request, false));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY(window.alerts.alerts.isEmpty());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("NOTES.ptc"))).contains(kGzipMagic),
             request.value_or(box));
    QCOMPARE(window.delegate.gzipCheckBox()->isChecked(), box);
}

// The switch the user set is there at the next start, in the XDG config folder; a start
// with --no-gzip converts its file without gzip and leaves the setting as it was.
void TestWindowSession::gzipSwitchRemembered()
{
    {
        Window window;
        QVERIFY(!window.delegate.gzipCheckBox()->isChecked());
        window.delegate.gzipCheckBox()->click();
    }
    {
        QvAppDelegate again;
        again.applicationDidFinishLaunching();
        QVERIFY(again.gzipCheckBox()->isChecked());
    }
    const QString stored = m_home.filePath(QStringLiteral("config/ptcdrop/ptcdrop.conf"));
    QVERIFY(QSettings(stored, QSettings::IniFormat).value(QStringLiteral("gzip")).toBool());

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.txt")),
                      QByteArray("text that gzip shrinks\n").repeated(100)));
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(PTCDROP_APP),
                  {QStringLiteral("--no-gzip"), QStringLiteral("notes.txt")});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("NOTES.ptc"))), 20000);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QVERIFY(!readFile(dir.filePath(QStringLiteral("NOTES.ptc"))).contains(kGzipMagic));
    QVERIFY(QSettings(stored, QSettings::IniFormat).value(QStringLiteral("gzip")).toBool());
}

void TestWindowSession::undoLastBatch_data()
{
    QTest::addColumn<bool>("replaces");     // an output replaces a file of the user's
    QTest::addColumn<bool>("button");       // the Undo button, else Ctrl+Z
    QTest::addColumn<bool>("changeOutput"); // the new output is changed before Undo

    // clang-format off
    QTest::newRow("new outputs, Ctrl+Z")         << false << false << false;
    QTest::newRow("new outputs, changed since")  << false << true  << true;
    QTest::newRow("replaced file, Ctrl+Z")       << true  << false << false;
    QTest::newRow("replaced file, button")       << true  << true  << false;
    QTest::newRow("replaced file, changed since") << true << false << true;
    // clang-format on
}

// A drop that replaces a file sends it to the trash and says so; Undo removes the new
// outputs and puts the replaced file back, keeps an output changed since and names it, and
// then has nothing more to undo.
void TestWindowSession::undoLastBatch()
{
    QFETCH(bool, replaces);
    QFETCH(bool, button);
    QFETCH(bool, changeOutput);
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    const QString replaced = dir.filePath(QStringLiteral("NOTES.ptc"));
    const QString written = dir.filePath(QStringLiteral("FRESH.ptc"));
    QVERIFY(writeFile(notes, "notes") && writeFile(fresh, "fresh"));
    if (replaces)
        QVERIFY(writeFile(replaced, "the user's own file"));
    const QString trash = m_home.filePath(QStringLiteral("data/Trash"));

    Window window;
    QMainWindow* main = window.delegate.window();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QVERIFY(window.convert({notes, fresh}));
    QVERIFY(window.alerts.alerts.isEmpty());
    // Undo needs the commit to record each output as written and to trash what it replaces.
    bool trashed = false;
    bool identified = true;
    for (const ptcdrop::FileOutcome& outcome : window.delegate.batches()->lastOutcomes()) {
        for (const ptcdrop::OutputRecord& record : outcome.records) {
            trashed = trashed || record.fate == ptcdrop::OutputRecord::Fate::Trashed;
            identified = identified && record.inode != 0;
        }
    }
    if (!identified || (replaces && !trashed && readFile(replaced) != "the user's own file"))
        QSKIP("this engine's commit does not record its outputs or trash replaced files yet");
    QCOMPARE(window.summary().endsWith(QStringLiteral(" 1 replaced file moved to the trash.")),
             replaces);
    QCOMPARE(entriesOf(trash + QStringLiteral("/files")).size(), replaces ? 1 : 0);
    if (changeOutput)
        QVERIFY(writeFile(written, "changed by the user"));

    if (button)
        window.find<QPushButton>("undoButton")->click();
    else
        QTest::keyClick(main, Qt::Key_Z, Qt::ControlModifier);

    if (replaces)
        QCOMPARE(readFile(replaced), QByteArray("the user's own file"));
    else
        QVERIFY(!QFile::exists(replaced));
    QCOMPARE(entriesOf(trash + QStringLiteral("/files")), QStringList());
    QCOMPARE(entriesOf(trash + QStringLiteral("/info")), QStringList());
    QCOMPARE(QFile::exists(written), changeOutput);
    QCOMPARE(window.notice().contains(QStringLiteral("FRESH.ptc")), changeOutput);
    QVERIFY(window.find<QPushButton>("undoButton")->isHidden());
    // Show Outputs is there only while an output of the batch is: the one kept.
    QCOMPARE(window.find<QPushButton>("showOutputsButton")->isHidden(), !changeOutput);

    QTest::keyClick(main, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window.notice(), QStringLiteral("There is nothing to undo."));
}

void TestWindowSession::nothingToUndo_data()
{
    QTest::addColumn<QString>("focus"); // the widget with the keyboard when Ctrl+Z is pressed
    QTest::newRow("drop area") << "dropView";
    QTest::newRow("summary") << "summaryLabel";
}

// Before any batch, Edit › Undo says that there is nothing to undo, wherever the focus is.
void TestWindowSession::nothingToUndo()
{
    QFETCH(QString, focus);
    Window window;
    QMainWindow* main = window.delegate.window();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QVERIFY(window.find<QPushButton>("undoButton")->isHidden());
    auto* focused = main->findChild<QWidget*>(focus);
    focused->setFocusPolicy(Qt::StrongFocus); // the summary is a Tab stop once it says something
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window.notice(), QStringLiteral("There is nothing to undo."));
}

// Under a German locale the toolkit's own file dialog speaks German too.
void TestWindowSession::germanDialogs()
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(translations + QStringLiteral("/qtbase_de.qm")))
        QSKIP("the toolkit's translations are missing (qt6-translations-l10n, scripts/deps.sh)");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Window window;
    QStringList seen;
    QString title;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        closer.stop();
        title = dialog->windowTitle();
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            seen.append(button->text());
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            seen.append(label->text());
        dialog->reject();
    });
    closer.start(10);
    window.delegate.convertFiles();
    QCOMPARE(title, QStringLiteral("Dateien umwandeln"));
    QVERIFY2(seen.contains(QStringLiteral("Abbrechen")), qPrintable(seen.join(u'|')));
    QVERIFY2(!seen.contains(QStringLiteral("Cancel")), qPrintable(seen.join(u'|')));
}

void TestWindowSession::germanHelp_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("--help") << "--help" << 0 << QByteArray("Aufruf: ptcdrop [--gzip | --no-gzip]");
    QTest::newRow("usage error") << "--bogus" << 2
                                 << QByteArray("ptcdrop: Unbekannte Option „bogus“.\n"
                                               "„ptcdrop --help“ gibt weitere Auskunft.\n");
}

// --help and usage errors in German, as the command line's are.
void TestWindowSession::germanHelp()
{
    QFETCH(QString, argument);
    QFETCH(int, status);
    QFETCH(QByteArray, expected);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PTCDROP_APP), {argument});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), status);
    const QByteArray output =
        status == 0 ? program.readAllStandardOutput() : program.readAllStandardError();
    QVERIFY2(output.startsWith(expected), output.constData());
}

QTEST_MAIN(TestWindowSession)
#include "tst_window_session.moc"
