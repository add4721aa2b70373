// SPDX-License-Identifier: MIT
// A pasted or dropped file: URL reaches a local file only when it names one of this machine:
// a host that is neither empty nor "localhost" is refused, whole, with an alert from the
// string table, and nothing is converted, not even a local file that the path spells.
#include "TestFiles.h"
#include "app/BatchController.h"
#include "app/QvAppDelegate.h"
#include "app/QvDropView.h"
#include "engine/Alert.h"
#include "engine/Messages.h"
#include "format/PathBytes.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>

using ptcdrop::Alert;

namespace {

class RecordingAlerts : public ptcdrop::AlertSink
{
public:
    void alert(const Alert& alert) override { alerts.append(alert); }
    QList<Alert> alerts;
};

// Every entry of a folder, hidden ones included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class TestDropUrls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileUrls_data();
    void fileUrls();

private:
    QTranslator m_strings;
};

void TestDropUrls::initTestCase()
{
    QVERIFY(ptcdrop::loadStringTable(m_strings, QLocale(QLocale::English)));
    QCoreApplication::installTranslator(&m_strings);
}

void TestDropUrls::fileUrls_data()
{
    // In the URLs, DIR stands for the test's folder without its leading slash: a host
    // followed by it spells "//HOST/DIR/...", and "file://DIR-FIRST/DIR-REST" puts the
    // folder's first component in the host's place, which a path "//tmp/..." would reach.
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("alerted"); // the URLs told as files of another machine
    QTest::addColumn<QStringList>("outputs");

    // clang-format off
    QTest::newRow("this machine, no host")   << QStringList{"file:///DIR/a.txt"}          << QStringList()                          << QStringList{"A.ptc"};
    QTest::newRow("localhost")               << QStringList{"file://localhost/DIR/a.txt"} << QStringList()                          << QStringList{"A.ptc"};
    QTest::newRow("LOCALHOST in capitals")   << QStringList{"file://LOCALHOST/DIR/a.txt"} << QStringList()                          << QStringList{"A.ptc"};
    QTest::newRow("another machine")         << QStringList{"file://server/DIR/a.txt"}    << QStringList{"file://server/DIR/a.txt"} << QStringList();
    QTest::newRow("host spelling a folder")  << QStringList{"file://DIR-FIRST/DIR-REST/a.txt"} << QStringList{"file://DIR-FIRST/DIR-REST/a.txt"} << QStringList();
    QTest::newRow("an address")              << QStringList{"file://192.0.2.7/DIR/a.txt"} << QStringList{"file://192.0.2.7/DIR/a.txt"} << QStringList();
    QTest::newRow("escapes kept in the text") << QStringList{"file://server/DIR/my%20notes.txt"} << QStringList{"file://server/DIR/my%20notes.txt"} << QStringList();
    QTest::newRow("among local files: all refused")
        << QStringList{"file:///DIR/a.txt", "file://server/DIR/b.txt", "file:///DIR/b.txt"}
        << QStringList{"file://server/DIR/b.txt"} << QStringList();
    // clang-format on
}

void TestDropUrls::fileUrls()
{
    QFETCH(QStringList, urls);
    QFETCH(QStringList, alerted);
    QFETCH(QStringList, outputs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("a.txt")), "a"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("b.txt")), "b"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("my notes.txt")), "notes"));
    const QString folder = QDir(dir.path()).canonicalPath().mid(1);
    const QString first = folder.section(u'/', 0, 0);
    const QString rest = folder.section(u'/', 1);
    QVERIFY(!rest.isEmpty());
    const auto spelled = [&](QString url) {
        return url.replace(QStringLiteral("DIR-FIRST"), first)
            .replace(QStringLiteral("DIR-REST"), rest)
            .replace(QStringLiteral("DIR"), folder);
    };
    QList<QUrl> list;
    for (const QString& url : std::as_const(urls))
        list.append(QUrl::fromEncoded(spelled(url).toUtf8(), QUrl::StrictMode));
    QStringList expectedAlerts;
    for (const QString& url : std::as_const(alerted)) {
        const std::optional<QByteArray> name =
            ptcdrop::localFileBytes(QUrl::fromEncoded(spelled(url).toUtf8()));
        QVERIFY(name && ptcdrop::isRemoteFileName(*name));
        expectedAlerts.append(
            ptcdrop::messageText(Alert{QString::fromLatin1(ptcdrop::keys::kRemote), spelled(url)}));
    }
    QStringList expectedEntries = entries(dir.path()) + outputs;
    expectedEntries.sort();

    RecordingAlerts alerts;
    QvAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.batches()->setAlertPresenter(&alerts);
    QMimeData mime;
    mime.setUrls(list);
    QVERIFY(delegate.dropView()->pasteFiles(&mime));
    QTRY_VERIFY_WITH_TIMEOUT(!delegate.batches()->isRunning(), 20000);

    QStringList shown;
    for (const Alert& alert : std::as_const(alerts.alerts))
        shown.append(ptcdrop::messageText(alert));
    QCOMPARE(shown, expectedAlerts);
    QCOMPARE(entries(dir.path()), expectedEntries);
}

QTEST_MAIN(TestDropUrls)
#include "tst_drop_urls.moc"
