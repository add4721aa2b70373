// SPDX-License-Identifier: MIT
// The window started under a German locale: its texts and its message boxes are German, its
// summary grammatical in both languages, and no text is cut at its default size.
#include "engine/Alert.h"
#include "app/BatchController.h"
#include "app/MessageBoxAlert.h"
#include "engine/Messages.h"
#include "app/ProgressWindow.h"
#include "app/QvAppDelegate.h"
#include "app/SummaryText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace ptcdrop;

class TestStringsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowTexts_data();
    void windowTexts();
    void messageBox_data();
    void messageBox();
    void pluralForms_data();
    void pluralForms();
    void summary_data();
    void summary();
    void germanTextsFit();

private:
    QvAppDelegate m_delegate;
};

void TestStringsWindow::initTestCase()
{
    // Builds the window with the German table from LANG, set in main; every later test reads
    // m_delegate.window(), so this runs first.
    m_delegate.applicationDidFinishLaunching();
    QVERIFY(m_delegate.window());
}

void TestStringsWindow::windowTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("hint")  << "hintLabel"    << QByteArray("text")  << "Legen Sie Dateien auf der braunen Fläche ab oder wählen Sie sie mit Datei › Dateien umwandeln… (Strg+O): Einfache Dateien werden in .ptc-Container gepackt, Container werden entpackt.";
    QTest::newRow("gzip")  << "gzipCheckBox" << QByteArray("text")  << "gzip beim Packen, gunzip beim Entpacken";
    // Menu and action texts keep their "&" accelerator marks, so the expected strings include
    // them.
    QTest::newRow("file")  << "fileMenu"     << QByteArray("title") << "&Datei";
    QTest::newRow("quit")  << "quitAction"   << QByteArray("text")  << "&Beenden";
    QTest::newRow("help")  << "helpMenu"     << QByteArray("title") << "&Hilfe";
    QTest::newRow("about") << "aboutAction"  << QByteArray("text")  << "Ü&ber ptcdrop";
    // clang-format on
}

void TestStringsWindow::windowTexts()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QString, expected);

    // findChild searches recursively by objectName, so renaming a widget in the .ui breaks the
    // matching row.
    const QObject* found = m_delegate.window()->findChild<QObject*>(object);
    QVERIFY2(found, qPrintable(object));
    // Menus expose their text as "title", labels and actions as "text"; the column picks the
    // property.
    QCOMPARE(found->property(property.constData()).toString(), expected);
}

void TestStringsWindow::messageBox_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("argument"); // none when empty
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("Read")          << "Read"          << "x.txt" << "Die Datei „x.txt“ konnte nicht gelesen werden; sie wurde nicht umgewandelt.";
    QTest::newRow("Directory")     << "Directory"     << ""      << "Ordner können nicht umgewandelt werden. Legen Sie nur Dateien ab; es wurde nichts umgewandelt.";
    // A key missing from every table shows itself even in a message box.
    QTest::newRow("not in tables") << "NotInAnyTable" << "x.txt" << "NotInAnyTable";
    // clang-format on
}

void TestStringsWindow::messageBox()
{
    QFETCH(QString, key);
    QFETCH(QString, argument);
    QFETCH(QString, expected);

    QString shown;
    // The box is modal: read and close it from the event loop it runs.
    QTimer closer;
    closer.setInterval(20);
    // alert() runs the box's own event loop and blocks; this timer, firing every 20 ms inside that
    // loop, reads the text and accepts the box, since otherwise the test would wait forever.
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start();
    MessageBoxAlert().alert(
        {key, argument.isEmpty() ? std::nullopt : std::optional<QString>(argument)});
    // Stopped as soon as alert() returns, so the timer cannot close a later test's box.
    closer.stop();
    QCOMPARE(shown, expected);
}

namespace {

// The other language's table, put in front of the window's German one for a test.
class LanguageOverride
{
public:
    explicit LanguageOverride(const QString& language)
    {
        // German needs no override because the window's table already is German; any other
        // language is installed on top and is consulted first, as the most recently installed
        // translator.
        if (language != QLatin1StringView("de")) {
            m_installed = ptcdrop::loadStringTable(m_table, QLocale(language));
            QCoreApplication::installTranslator(&m_table);
        }
    }
    ~LanguageOverride() { QCoreApplication::removeTranslator(&m_table); }
    LanguageOverride(const LanguageOverride&) = delete;
    LanguageOverride& operator=(const LanguageOverride&) = delete;
    bool ok(const QString& language) const
    {
        // True for German without loading anything; for other languages only when their table
        // loaded.
        return language == QLatin1StringView("de") || m_installed;
    }

private:
    QTranslator m_table;
    bool m_installed = false;
};

// The texts of `top` and its children that do not fit the room they have.
QStringList cutTexts(QWidget* top)
{
    QStringList cut;
    for (const QLabel* label : top->findChildren<QLabel*>()) {
        // Hidden or empty labels take no room and are skipped.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const int room = label->contentsRect().width();
        // A wrapping label fits when the height needed at its width is no more than its height;
        // any other label fits when its size hint or its text advance fits the width it has.
        const bool fits = label->wordWrap()
                              ? label->heightForWidth(label->width()) <= label->height()
                              : label->sizeHint().width() <= label->width() ||
                                    label->fontMetrics().horizontalAdvance(label->text()) <= room;
        if (!fits)
            cut.append(label->objectName() + u'=' + label->text());
    }
    for (const QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
        // Buttons count as cut when their size hint is wider than the width the layout gave them.
        if (button->isVisible() && button->sizeHint().width() > button->width())
            cut.append(button->objectName() + u'=' + button->text());
    }
    return cut;
}

} // namespace

void TestStringsWindow::pluralForms_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("en files 0")    << "en" << QByteArray("window.summary.files")    << 0 << "0 files";
    QTest::newRow("en files 1")    << "en" << QByteArray("window.summary.files")    << 1 << "1 file";
    QTest::newRow("en files 2")    << "en" << QByteArray("window.summary.files")    << 2 << "2 files";
    QTest::newRow("en outputs 0")  << "en" << QByteArray("window.summary.outputs")  << 0 << "0 outputs";
    QTest::newRow("en outputs 1")  << "en" << QByteArray("window.summary.outputs")  << 1 << "1 output";
    QTest::newRow("en outputs 2")  << "en" << QByteArray("window.summary.outputs")  << 2 << "2 outputs";
    QTest::newRow("en problems 0") << "en" << QByteArray("window.summary.problems") << 0 << "0 problems shown.";
    QTest::newRow("en problems 1") << "en" << QByteArray("window.summary.problems") << 1 << "1 problem shown.";
    QTest::newRow("en problems 2") << "en" << QByteArray("window.summary.problems") << 2 << "2 problems shown.";
    QTest::newRow("de files 0")    << "de" << QByteArray("window.summary.files")    << 0 << "0 Dateien";
    QTest::newRow("de files 1")    << "de" << QByteArray("window.summary.files")    << 1 << "1 Datei";
    QTest::newRow("de files 2")    << "de" << QByteArray("window.summary.files")    << 2 << "2 Dateien";
    QTest::newRow("de outputs 0")  << "de" << QByteArray("window.summary.outputs")  << 0 << "0 Ausgaben";
    QTest::newRow("de outputs 1")  << "de" << QByteArray("window.summary.outputs")  << 1 << "1 Ausgabe";
    QTest::newRow("de outputs 2")  << "de" << QByteArray("window.summary.outputs")  << 2 << "2 Ausgaben";
    QTest::newRow("de problems 0") << "de" << QByteArray("window.summary.problems") << 0 << "0 Probleme gemeldet.";
    QTest::newRow("de problems 1") << "de" << QByteArray("window.summary.problems") << 1 << "1 Problem gemeldet.";
    QTest::newRow("de problems 2") << "de" << QByteArray("window.summary.problems") << 2 << "2 Probleme gemeldet.";
    // The German dative plural, used in "in 2 Ordnern".
    QTest::newRow("de folders 2")  << "de" << QByteArray("window.summary.folders")  << 2 << "2 Ordnern";
    // clang-format on
}

void TestStringsWindow::pluralForms()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, id);
    QFETCH(int, count);
    QFETCH(QString, expected);
    const LanguageOverride table(language);
    QVERIFY(table.ok(language));
    // qtTrId substitutes count for %n and picks the plural form the table gives for that number.
    QCOMPARE(qtTrId(id.constData(), count), expected);
}

void TestStringsWindow::summary_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<QStringList>("outcomes"); // "source:output,output" per file
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("en nothing")         << "en" << false << 1 << QStringList{}
                                        << "Done: nothing was written. 1 problem shown.";
    QTest::newRow("en one file")        << "en" << false << 0 << QStringList{"/d/notes.txt:/d/NOTES.ptc"}
                                        << "Done: notes.txt → NOTES.ptc.";
    QTest::newRow("en one file, 2")     << "en" << false << 2 << QStringList{"/d/a.txt:/d/A_0.ptc,/d/A_1.ptc"}
                                        << "Done: a.txt → A_0.ptc, A_1.ptc. 2 problems shown.";
    // Five outputs are shortened to first … last with a count, e.g. A_0.ptc … A_4.ptc (5 outputs).
    QTest::newRow("en one file, 5")     << "en" << true  << 0 << QStringList{"/d/a.txt:/d/A_0.ptc,/d/A_1.ptc,/d/A_2.ptc,/d/A_3.ptc,/d/A_4.ptc"}
                                        << "Cancelled: a.txt → A_0.ptc … A_4.ptc (5 outputs).";
    // All outputs in one folder are named by that folder, here /d.
    QTest::newRow("en two files")       << "en" << false << 0 << QStringList{"/d/a.txt:/d/A.ptc", "/d/B.ptc:/d/B.dat"}
                                        << "Done: 2 files → 2 outputs in /d.";
    // Outputs in /d and /e are counted as 2 folders instead of being named.
    QTest::newRow("en two folders")     << "en" << false << 0 << QStringList{"/d/a.txt:/d/A.ptc", "/e/b.txt:/e/B_0.ptc,/e/B_1.ptc"}
                                        << "Done: 2 files → 3 outputs in 2 folders.";
    QTest::newRow("de nothing")         << "de" << true  << 0 << QStringList{}
                                        << "Abgebrochen: nichts wurde geschrieben.";
    QTest::newRow("de one file")        << "de" << false << 1 << QStringList{"/d/notes.txt:/d/NOTES.ptc"}
                                        << "Fertig: notes.txt → NOTES.ptc. 1 Problem gemeldet.";
    QTest::newRow("de two files")       << "de" << false << 2 << QStringList{"/d/a.txt:/d/A.ptc", "/d/b.txt:/d/B.ptc"}
                                        << "Fertig: 2 Dateien → 2 Ausgaben in /d. 2 Probleme gemeldet.";
    QTest::newRow("de two folders")     << "de" << false << 0 << QStringList{"/d/a.txt:/d/A.ptc", "/e/b.txt:/e/B.ptc"}
                                        << "Fertig: 2 Dateien → 2 Ausgaben in 2 Ordnern.";
    // A name that looks like a placeholder stays the name it is.
    QTest::newRow("en name like %2")    << "en" << false << 0 << QStringList{"/d/%2.txt:/d/%2.ptc"}
                                        << "Done: %2.txt → %2.ptc.";
    // clang-format on
}

void TestStringsWindow::summary()
{
    QFETCH(QString, language);
    QFETCH(bool, cancelled);
    QFETCH(int, alerts);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, expected);
    const LanguageOverride table(language);
    QVERIFY(table.ok(language));

    ptcdrop::BatchSummary batch;
    batch.cancelled = cancelled;
    batch.alertsShown = alerts;
    QList<ptcdrop::FileOutcome> files;
    for (const QString& outcome : std::as_const(outcomes)) {
        ptcdrop::FileOutcome file;
        file.index = files.size();
        // Each outcome splits at its first ':': "/d/a.txt:/d/A_0.ptc,/d/A_1.ptc" gives source
        // /d/a.txt and two records, both also added to batch.outputs.
        file.source = outcome.section(u':', 0, 0);
        for (const QString& output : outcome.section(u':', 1).split(u',')) {
            file.records.append(ptcdrop::OutputRecord{output});
            batch.outputs += output;
        }
        // Each outcome is one converted file, so two outcome strings give filesConverted 2.
        ++batch.filesConverted;
        files.append(file);
    }
    // outputsWritten is the total across files, e.g. 1 + 2 = 3 for the two-folder row.
    batch.outputsWritten = batch.outputs.size();
    QCOMPARE(ptcdrop::summaryText(batch, files), expected);
}

// At its default size, in German, the window shows every text whole: the hint, the gzip
// switch, a summary of a batch, the buttons; and so does the progress window.
void TestStringsWindow::germanTextsFit()
{
    QMainWindow* window = m_delegate.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QSize defaultSize(440, 340); // MainWindow.ui
    // The window must open at exactly its designed size before the texts are checked.
    QCOMPARE(window->size(), defaultSize);

    auto* summary = window->findChild<QLabel*>(QStringLiteral("summaryLabel"));
    // A worst-case summary with long counts, a deep folder and problems, the widest text this
    // label is expected to carry.
    summary->setText(QStringLiteral("Abgebrochen: 1234 Dateien → 5678 Ausgaben in "
                                    "/home/benutzer/Dokumente/Umwandlungen. 12 Probleme "
                                    "gemeldet."));
    // Shown so the button is visible and takes part in the fit check.
    window->findChild<QAbstractButton*>(QStringLiteral("showOutputsButton"))->show();
    QTest::qWait(50); // the layout settles
    // The long text must fit without the layout having grown the window.
    QCOMPARE(window->size(), defaultSize);
    QCOMPARE(cutTexts(window), QStringList());

    ptcdrop::ProgressWindow* progress = m_delegate.batches()->progressWindow();
    ptcdrop::BatchProgress step;
    // Large counters, byte totals and a long file name give the progress texts their widest likely
    // form.
    step.fileIndex = 1233;
    step.fileCount = 6402;
    step.fileName = QStringLiteral("eine-sehr-lange-datei-mit-vielen-teilen.txt");
    step.bytesDone = 123456789;
    step.bytesTotal = 987654321;
    step.piecesWritten = 6401;
    progress->show(step);
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    progress->showStopping();
    // The step is shown again after showStopping, so the fit check runs on the window as left
    // after a stop request.
    progress->show(step);
    QTest::qWait(50);
    QCOMPARE(cutTexts(progress), QStringList());
    // Hidden so the progress window does not stay open behind later tests.
    progress->hide();
}

// The locale comes from the environment the program starts with, as for the real window.
int main(int argc, char* argv[])
{
    // Set before QApplication exists, so the application picks up the German locale at startup the
    // way a real launch does.
    qputenv("LANG", "de_DE.UTF-8");
    // These would override LANG, so the test clears any inherited from the shell.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    QApplication app(argc, argv);
    TestStringsWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_strings_window.moc"
