// SPDX-License-Identifier: MIT
// The real window read through the accessibility tree on a private session bus, under Xvfb:
// what a screen reader learns of the drop area, and that its action opens Convert Files….
#include "XvfbSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>
#include <vector>

class TestWindowAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dropAreaThroughTheTree();
    void summaryAnnounced();

private:
    // The environment of a window and a reader on the test's X server and session bus.
    QProcessEnvironment environment() const;

    std::unique_ptr<XvfbSession> m_x;
};

void TestWindowAccessibility::initTestCase()
{
    const QString missing = XvfbSession::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the accessibility tree test needs Xvfb and xdotool; "
                                        "missing: ") +
                         missing + QStringLiteral(" (scripts/deps.sh installs them)")));
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
        QSKIP("the accessibility tree test needs python3-pyatspi (scripts/deps.sh installs it)");
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "no private session bus");
    m_x = std::make_unique<XvfbSession>();
    QString error;
    QVERIFY2(m_x->start(&error), qPrintable(error));
}

QProcessEnvironment TestWindowAccessibility::environment() const
{
    QProcessEnvironment environment = m_x->environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    // The toolkit's bridge is on without a screen reader having asked for it.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

void TestWindowAccessibility::dropAreaThroughTheTree()
{
    const QProcessEnvironment environment = this->environment();

    QProcess window;
    endWithParent(window);
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(QStringLiteral(PTCDROP_APP), {});
    QVERIFY(window.waitForStarted());

    QProcess reader;
    endWithParent(reader);
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PTCDROP_TREE_SCRIPT)});
    const bool done = reader.waitForFinished(90000);
    const QByteArray output = reader.readAllStandardOutput();
    const QByteArray errors = reader.readAllStandardError();
    window.terminate();
    window.waitForFinished(5000);
    QVERIFY2(done, errors.constData());
    QVERIFY2(reader.exitCode() == 0, (output + errors).constData());

    const QJsonObject tree = QJsonDocument::fromJson(output).object();
    QCOMPARE(tree.value(QLatin1StringView("role")).toString(), QStringLiteral("push button"));
    QCOMPARE(tree.value(QLatin1StringView("description")).toString(),
             QStringLiteral("Drop files here to convert them, or press Enter to choose files."));
    QVERIFY(tree.value(QLatin1StringView("focusable")).toBool());
    QVERIFY(tree.value(QLatin1StringView("actions"))
                .toVariant()
                .toStringList()
                .contains(QStringLiteral("Press")));
    QCOMPARE(tree.value(QLatin1StringView("labelledBy")).toVariant().toStringList(),
             QStringList{QStringLiteral("Drop files on the brown area")});
    QCOMPARE(tree.value(QLatin1StringView("hintLabelFor")).toVariant().toStringList(),
             QStringList{QStringLiteral("Drop area")});
    QCOMPARE(tree.value(QLatin1StringView("dialog")).toString(), QStringLiteral("Convert Files"));
}

// When a batch ends, a screen reader listening to the window hears an event whose object
// carries the summary: here a batch handed over by a second start, as a file manager's
// context menu starts it, while the reader listens.
void TestWindowAccessibility::summaryAnnounced()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("notes") == 5);
    notes.close();
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));

    QProcess window;
    endWithParent(window);
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(QStringLiteral(PTCDROP_APP), {});
    QVERIFY(window.waitForStarted());

    QProcess listener;
    endWithParent(listener);
    listener.setProcessEnvironment(environment);
    listener.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(PTCDROP_ANNOUNCEMENT_SCRIPT)});
    QVERIFY(listener.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(listener.canReadLine() || listener.state() != QProcess::Running,
                             90000);
    QCOMPARE(listener.readLine().trimmed(), QByteArray("ready"));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(PTCDROP_APP), {notes.fileName()});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);

    const bool done = listener.waitForFinished(90000);
    const QByteArray output = listener.readAllStandardOutput();
    const QByteArray errors = listener.readAllStandardError();
    window.terminate();
    window.waitForFinished(5000);
    QVERIFY2(done, errors.constData());
    QVERIFY2(listener.exitCode() == 0, (output + errors).constData());
    // A notification appears carrying the summary: what a screen reader speaks unasked.
    const QJsonArray events = QJsonDocument::fromJson(output).array();
    bool announced = false;
    for (const QJsonValue& event : events) {
        const QJsonObject heard = event.toObject();
        announced =
            announced ||
            (heard.value(QLatin1StringView("role")).toString() == u"notification" &&
             heard.value(QLatin1StringView("type")).toString() == u"object:state-changed:showing" &&
             heard.value(QLatin1StringView("name")).toString() ==
                 QStringLiteral("Done: notes.txt → NOTES.ptc."));
    }
    QVERIFY2(announced, output.constData());
}

// The test runs on a session bus of its own, started here: the accessibility bus and its
// registry are started on it on demand, and no desktop's own take part.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("PTCDROP_PRIVATE_BUS")) {
        qputenv("PTCDROP_PRIVATE_BUS", "1");
        std::vector<char*> command{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int index = 0; index < argc; ++index)
            command.push_back(argv[index]);
        command.push_back(nullptr);
        ::execvp(command.front(), command.data());
        std::perror("tst_window_accessibility: dbus-run-session");
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestWindowAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_accessibility.moc"
