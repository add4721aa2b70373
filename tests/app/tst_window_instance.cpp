// SPDX-License-Identifier: MIT
// One window per session: real ptcdrop processes on a private session bus hand their files
// to the window that is open, and the window queues them behind its running batch.
#include "TestFiles.h"
#include "app/BatchController.h"
#include "app/QvAppDelegate.h"
#include "app/SingleInstance.h"
#include "app/WindowSettings.h"
#include "engine/Alert.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kGzipMagic("\x1f\x8b\x08", 3);

class RecordingAlerts : public ptcdrop::AlertSink
{
public:
    void alert(const ptcdrop::Alert& alert) override
    {
        alerts.append(alert);
        if (onAlert)
            onAlert();
    }
    QList<ptcdrop::Alert> alerts;
    std::function<void()> onAlert;
};

// Bytes that gzip cannot shrink: packed, they need several pieces.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& byte : bytes)
        byte = char(random.generate());
    return bytes;
}

// A ptcdrop window started as a desktop would start it, on the test's session bus.
struct WindowProcess
{
    explicit WindowProcess(const QString& folder)
    {
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(PTCDROP_APP), {});
    }
    ~WindowProcess()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
    // True once the window owns the session's name.
    bool ownsName()
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const QString name = QString::fromLatin1(ptcdrop::SingleInstance::kServiceName);
        return bus->isServiceRegistered(name) && bus->servicePid(name) == process.processId();
    }
    QProcess process;
};

} // namespace

class TestWindowInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void handedOverToOpenWindow_data();
    void handedOverToOpenWindow();
    void withoutSessionBusOwnWindow();
    void queuedBehindRunningBatch();

private:
    QProcess m_bus;
    QTemporaryDir m_config; // the windows' settings, this test's own
};

void TestWindowInstance::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_config.filePath(QStringLiteral("data"))));
    // A session bus of the test's own, as dbus-run-session would give it: this process and
    // every ptcdrop it starts use it, never the bus of a desktop the test runs in.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon (Debian: dbus-daemon) is needed");
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 20000);
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestWindowInstance::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished(5000);
}

void TestWindowInstance::handedOverToOpenWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("boxOn"); // the open window's switch
    QTest::addColumn<bool>("gzipped");

    // clang-format off
    QTest::newRow("convert")               << QStringList{"notes.txt"}               << "NOTES.ptc"    << false << false;
    QTest::newRow("convert, switch on")    << QStringList{"notes.txt"}               << "NOTES.ptc"    << true  << true;
    QTest::newRow("convert with gzip")     << QStringList{"--gzip", "notes.txt"}     << "NOTES.ptc"    << false << true;
    QTest::newRow("--no-gzip, switch on")  << QStringList{"--no-gzip", "notes.txt"}  << "NOTES.ptc"    << true  << false;
    QTest::newRow("named like option")     << QStringList{"--", "-style=x.txt"}      << "-STYLE=X.ptc" << false << false;
    QTest::newRow("join with gzip")        << QStringList{"--join", "--gzip", "DATA_1.ptc"} << "DATA.txt" << false << false;
    // clang-format on
}

// The second start gives its files to the open window and ends with status 0; the window,
// still the only one, converts them with the switch the second start was given, or its own
// where none was, and keeps its own as it was.
void TestWindowInstance::handedOverToOpenWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(bool, boxOn);
    QFETCH(bool, gzipped);
    ptcdrop::rememberGzip(boxOn);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray notes =
        QByteArray("notes to pack, notes to pack, notes to pack\n").repeated(50);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.txt")), notes));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("-style=x.txt")), notes));
    const QByteArray data = noise(120000);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("data.bin")), data));
    QCOMPARE(
        QProcess::execute(QStringLiteral(PTCDROP_CLI),
                          {QStringLiteral("--gzip"), dir.filePath(QStringLiteral("data.bin"))}),
        0);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("DATA_2.ptc"))));

    WindowProcess window(dir.path());
    QVERIFY(window.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(window.ownsName(), 20000);

    QProcess second;
    second.setWorkingDirectory(dir.path());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(PTCDROP_APP), arguments);
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(output)), 20000);
    QCOMPARE(window.process.state(), QProcess::Running);
    QVERIFY(window.ownsName());
    const QByteArray written = readFile(dir.filePath(output));
    if (output == u"DATA.txt")
        QVERIFY(written == data);
    else
        QCOMPARE(written.contains(kGzipMagic), gzipped);
    QCOMPARE(ptcdrop::rememberedGzip(), boxOn);
}

// A start that finds no session bus opens a window of its own, as before.
void TestWindowInstance::withoutSessionBusOwnWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.txt")), "notes"));
    WindowProcess window(dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(window.ownsName(), 20000);

    QProcess alone;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    alone.setProcessEnvironment(environment);
    alone.setWorkingDirectory(dir.path());
    alone.start(QStringLiteral(PTCDROP_APP), {QStringLiteral("notes.txt")});
    QVERIFY(alone.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("NOTES.ptc"))), 20000);
    // Its own window stays open for more: it ends by the signal, not by itself.
    alone.terminate();
    QVERIFY(alone.waitForFinished(30000));
    QCOMPARE(alone.exitStatus(), QProcess::CrashExit);
}

// Requests that come while a batch runs (here: while it waits for an alert) are not refused:
// each runs after it, in the order they came, with the switch it asked for, and the
// window's switch stays as it was.
void TestWindowInstance::queuedBehindRunningBatch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray text = QByteArray("text that gzip shrinks\n").repeated(100);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("first.txt")), text));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("second.txt")), text));

    RecordingAlerts alerts;
    ptcdrop::rememberGzip(false);
    QvAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.batches()->setAlertPresenter(&alerts);
    QList<bool> switchAtStart;
    QObject::connect(delegate.batches(), &ptcdrop::BatchController::runningChanged,
                     [&](bool running) {
                         if (running)
                             switchAtStart.append(delegate.gzipCheckBox()->isChecked());
                     });
    QSignalSpy finished(delegate.batches(), &ptcdrop::BatchController::finished);
    bool queued = false;
    alerts.onAlert = [&] {
        if (queued)
            return;
        QVERIFY(delegate.batches()->isRunning());
        queued =
            delegate.queueRequest({QFile::encodeName(dir.filePath("first.txt"))}, true, false) &&
            delegate.queueRequest({QFile::encodeName(dir.filePath("second.txt"))}, false, false);
        QVERIFY(!delegate.gzipCheckBox()->isChecked());
    };
    delegate.openFiles({QFile::encodeName(dir.filePath(QStringLiteral("missing.txt")))});

    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 30000);
    QVERIFY(queued);
    QCOMPARE(alerts.alerts.size(), 1);
    QCOMPARE(switchAtStart, (QList<bool>{false, false, false}));
    QVERIFY(readFile(dir.filePath(QStringLiteral("FIRST.ptc"))).contains(kGzipMagic));
    QVERIFY(!readFile(dir.filePath(QStringLiteral("SECOND.ptc"))).contains(kGzipMagic));
}

QTEST_MAIN(TestWindowInstance)
#include "tst_window_instance.moc"
