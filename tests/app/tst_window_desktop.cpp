// SPDX-License-Identifier: MIT
// The window and the desktop's services on a private session bus: the notification at the
// end of a long batch nobody watched, and Show Outputs in the file manager.
#include "TestFiles.h"
#include "app/BatchController.h"
#include "app/DesktopNotification.h"
#include "app/QvAppDelegate.h"
#include "app/QvDropView.h"
#include "engine/Alert.h"
#include "engine/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

struct Notification
{
    QString title;
    QString body;
    QStringList actions;
};

// The notification service of a desktop, as far as the window uses it.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList capabilities{QStringLiteral("body")};
    QList<Notification> received;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& application, uint replaces, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(application)
        Q_UNUSED(replaces)
        Q_UNUSED(icon)
        Q_UNUSED(hints)
        Q_UNUSED(timeout)
        received.append({summary, body, actions});
        return uint(received.size());
    }
};

// The file manager's ShowItems.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId)
        shown.append(uris);
    }
};

// Where the desktop would open a URL without a file manager service.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class NoAlerts : public ptcdrop::AlertSink
{
public:
    void alert(const ptcdrop::Alert& alert) override { alerts.append(alert); }
    QList<ptcdrop::Alert> alerts;
};

// A service of the test's own, on a connection of its own, as another process would offer it.
class Service
{
public:
    Service(const QString& name, const QString& path, QObject* object)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)), m_name(name)
    {
        m_registered = m_bus.registerObject(path, object, QDBusConnection::ExportAllSlots) &&
                       m_bus.registerService(name);
    }
    ~Service()
    {
        m_bus.unregisterService(m_name);
        QDBusConnection::disconnectFromBus(m_name);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    bool registered() const { return m_registered; }
    // Sends `message` (a signal) from this service's connection.
    bool send(const QDBusMessage& message) { return m_bus.send(message); }

private:
    QDBusConnection m_bus;
    QString m_name;
    bool m_registered = false;
};

bool convert(QvAppDelegate& delegate, const QStringList& files)
{
    QSignalSpy finished(delegate.batches(), &ptcdrop::BatchController::finished);
    delegate.dropView()->setFiles(files);
    delegate.dropView()->writeToFiles();
    return finished.wait(20000) || finished.count() == 1;
}

} // namespace

class TestWindowDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void notification_data();
    void notification();
    void notificationShowsOutputs();
    void showOutputs_data();
    void showOutputs();

private:
    QTranslator m_strings;
};

void TestWindowDesktop::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
    QVERIFY(ptcdrop::loadStringTable(m_strings, QLocale(QLocale::English)));
    QCoreApplication::installTranslator(&m_strings);
}

void TestWindowDesktop::notification_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<int>("notifyAfter");
    QTest::addColumn<bool>("markup"); // the service reads markup in the body
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expectedBody"); // none expected when empty

    // clang-format off
    QTest::newRow("long batch, window not active")  << false << 0      << false << "notes.txt" << "Done: notes.txt → NOTES.ptc.";
    QTest::newRow("long batch, window active")      << true  << 0      << false << "notes.txt" << "";
    QTest::newRow("short batch, window not active") << false << 600000 << false << "notes.txt" << "";
    QTest::newRow("markup service, name of markup") << false << 0      << true  << "<i>x.txt"  << "Done: &lt;i&gt;x.txt → &lt;I&gt;X.ptc.";
    QTest::newRow("plain service, name of markup")  << false << 0      << false << "<i>x.txt"  << "Done: <i>x.txt → <I>X.ptc.";
    // clang-format on
}

// One notification when a batch that took long ends while the window is not active; none
// when the user watched it or it was short.
void TestWindowDesktop::notification()
{
    QFETCH(bool, windowActive);
    QFETCH(int, notifyAfter);
    QFETCH(bool, markup);
    QFETCH(QString, file);
    QFETCH(QString, expectedBody);

    FakeNotifications service;
    if (markup)
        service.capabilities.append(QStringLiteral("body-markup"));
    const Service registration(QStringLiteral("org.freedesktop.Notifications"),
                               QStringLiteral("/org/freedesktop/Notifications"), &service);
    QVERIFY(registration.registered());

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(file), "some text"));
    NoAlerts alerts;
    QvAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.batches()->setAlertPresenter(&alerts);
    delegate.setNotifyAfter(notifyAfter);
    QWidget other;
    QWidget* active = windowActive ? static_cast<QWidget*>(delegate.window()) : &other;
    active->show();
    active->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(active));

    QVERIFY(convert(delegate, {dir.filePath(file)}));
    QVERIFY(alerts.alerts.isEmpty());
    // A notification of the test's own, sent after the batch's end over the same
    // connection, comes after any the window sent: once it is in, every one is.
    QObject context;
    ptcdrop::notifyDesktop(QStringLiteral("end of test"), QString(), &context);
    QTRY_VERIFY_WITH_TIMEOUT(!service.received.isEmpty() && service.received.constLast().title ==
                                                                QLatin1StringView("end of test"),
                             20000);
    service.received.removeLast();

    if (expectedBody.isEmpty()) {
        QCOMPARE(service.received.size(), 0);
        return;
    }
    QCOMPARE(service.received.size(), 1);
    QCOMPARE(service.received.constFirst().title, QStringLiteral("Conversion finished"));
    QCOMPARE(service.received.constFirst().body, expectedBody);
}

// A service that shows actions gets Show Outputs on the notification; choosing it shows the
// outputs in the file manager, as the window's button does.
void TestWindowDesktop::notificationShowsOutputs()
{
    FakeNotifications service;
    service.capabilities.append(QStringLiteral("actions"));
    Service registration(QStringLiteral("org.freedesktop.Notifications"),
                         QStringLiteral("/org/freedesktop/Notifications"), &service);
    QVERIFY(registration.registered());
    FakeFileManager manager;
    const Service files(QStringLiteral("org.freedesktop.FileManager1"),
                        QStringLiteral("/org/freedesktop/FileManager1"), &manager);
    QVERIFY(files.registered());

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.txt")), "notes"));
    NoAlerts alerts;
    QvAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.batches()->setAlertPresenter(&alerts);
    delegate.setNotifyAfter(0);
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(convert(delegate, {dir.filePath(QStringLiteral("notes.txt"))}));

    QTRY_COMPARE_WITH_TIMEOUT(service.received.size(), 1, 20000);
    QCOMPARE(service.received.constFirst().actions,
             QStringList({QStringLiteral("show-outputs"), QStringLiteral("Show Outputs")}));
    // Another notification's action, then this one's: only this one's shows the outputs.
    const uint id = uint(service.received.size());
    for (const uint invoked : {id + 7, id}) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << invoked << QStringLiteral("show-outputs");
        QVERIFY(registration.send(signal));
    }
    QTRY_COMPARE_WITH_TIMEOUT(manager.shown.size(), 1, 20000);
    QCOMPARE(
        manager.shown.constFirst(),
        QStringList{QUrl::fromLocalFile(dir.filePath(QStringLiteral("NOTES.ptc"))).toString()});
    QTest::qWait(200);
    QCOMPARE(manager.shown.size(), 1);
}

void TestWindowDesktop::showOutputs_data()
{
    QTest::addColumn<bool>("fileManager");
    QTest::addColumn<bool>("folderOpens"); // the desktop opens folders
    QTest::newRow("file manager answers") << true << true;
    QTest::newRow("no file manager: the folder opens") << false << true;
    QTest::newRow("nothing can show the folder") << false << false;
}

// Show Outputs asks the file manager to show the last batch's outputs selected; without
// one, the folder opens.
void TestWindowDesktop::showOutputs()
{
    QFETCH(bool, fileManager);
    QFETCH(bool, folderOpens);
    FakeFileManager manager;
    std::unique_ptr<Service> registration;
    if (fileManager) {
        registration =
            std::make_unique<Service>(QStringLiteral("org.freedesktop.FileManager1"),
                                      QStringLiteral("/org/freedesktop/FileManager1"), &manager);
        QVERIFY(registration->registered());
    }
    UrlRecorder desktop;
    if (folderOpens)
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    const auto unset =
        qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    // Without a handler, no program that opens folders is found either.
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
    QTemporaryDir noPrograms;
    if (!folderOpens)
        qputenv("PATH", QFile::encodeName(noPrograms.path()));

    QTemporaryDir dir;
    QByteArray large(90000, 'x'); // two pieces
    for (qsizetype index = 0; index < large.size(); index += 7)
        large[index] = char('a' + index % 23);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("large.bin")), large));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("small.txt")), "small"));
    NoAlerts alerts;
    QvAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.batches()->setAlertPresenter(&alerts);
    auto* button =
        delegate.window()->findChild<QAbstractButton*>(QStringLiteral("showOutputsButton"));
    QVERIFY(button != nullptr);
    QVERIFY(button->isHidden());
    QVERIFY(convert(delegate, {dir.filePath(QStringLiteral("large.bin")),
                               dir.filePath(QStringLiteral("small.txt"))}));
    QVERIFY(alerts.alerts.isEmpty());
    QVERIFY(!button->isHidden());
    button->click();

    if (fileManager) {
        QTRY_COMPARE_WITH_TIMEOUT(manager.shown.size(), 1, 20000);
        QStringList expected;
        for (const char* name : {"LARGE_0.ptc", "LARGE_1.ptc", "SMALL.ptc"})
            expected.append(QUrl::fromLocalFile(dir.filePath(QLatin1StringView(name))).toString());
        QCOMPARE(manager.shown.constFirst(), expected);
        QTest::qWait(100);
        QVERIFY(desktop.opened.isEmpty());
    } else if (folderOpens) {
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened.size(), 1, 20000);
        QCOMPARE(desktop.opened.constFirst(), QUrl::fromLocalFile(dir.path()));
    } else {
        // The window says so, without a dialog.
        auto* notice = delegate.window()->findChild<QLabel*>(QStringLiteral("noticeLabel"));
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isHidden(), 20000);
        QCOMPARE(notice->text(),
                 QStringLiteral("No file manager or folder viewer could show the outputs."));
    }
}

// The test runs on a session bus of its own, started here, so that no desktop's real
// services take part and CI (no session bus at all) runs it the same way.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("PTCDROP_PRIVATE_BUS")) {
        qputenv("PTCDROP_PRIVATE_BUS", "1");
        std::vector<char*> command{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int index = 0; index < argc; ++index)
            command.push_back(argv[index]);
        command.push_back(nullptr);
        ::execvp(command.front(), command.data());
        std::perror("tst_window_desktop: dbus-run-session");
        return 1;
    }
    QApplication app(argc, argv);
    TestWindowDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_desktop.moc"
