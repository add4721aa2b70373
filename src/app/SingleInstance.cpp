// SPDX-License-Identifier: MIT
// The session bus side of one window per session: claiming the name, handing over to it.
#include "app/SingleInstance.h"

#include "app/SessionBus.h"

#include "app/WindowArguments.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

namespace ptcdrop {
namespace {

// How long a start waits for the running window to take its files. The window answers at
// once from its event loop (the batch runs on its worker), so only a hung window makes a
// start wait this long, and that start then opens a window of its own.
constexpr int kHandOverTimeout = 15000;

// The names as the running window must see them: it has a working folder of its own.
QList<QByteArray> absoluteNames(const QList<QByteArray>& files)
{
    QList<QByteArray> absolute;
    const QByteArray folder = QFile::encodeName(QDir::currentPath());
    for (const QByteArray& file : files)
        // Not cleaned: "link/.." must mean what the kernel makes of it.
        absolute.append(file.startsWith('/') ? file : folder + '/' + file);
    return absolute;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    qDBusRegisterMetaType<QList<QByteArray>>();
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim(const WindowArguments& request,
                                           const QString& activationToken)
{
    const std::optional<QDBusConnection> connection = sessionBus();
    if (!connection || connection->interface() == nullptr)
        return Role::Alone;
    QDBusConnection bus = *connection;
    // The object is in place before the name is ours, so that no call finds the name
    // without it; calls are only served once the event loop runs.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this,
                            QDBusConnection::ExportScriptableSlots))
        return Role::Alone;

    const QList<QByteArray> files = absoluteNames(request.files);
    // Asking for the name decides between two starts at the same moment. A window that is
    // closing refuses the files but may still hold the name; once it has gone the name is
    // free again, hence a second try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus.interface()->registerService(QString::fromLatin1(kServiceName),
                                             QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid())
            break;
        if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
            return Role::Primary;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
            QString::fromLatin1(kInterface), QStringLiteral("Open"));
        const int gzip = request.gzip ? int(*request.gzip) : -1;
        call << QVariant::fromValue(files) << gzip << request.join << activationToken;
        const QDBusReply<bool> answer = bus.call(call, QDBus::Block, kHandOverTimeout);
        if (answer.isValid() && answer.value())
            return Role::HandedOver;
    }
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    return Role::Alone;
}

bool SingleInstance::Open(const QList<QByteArray>& files, int gzip, bool join,
                          const QString& activationToken)
{
    // A relative name would be taken from this window's folder, not the caller's: a file
    // other than the one meant. Our own starts always send absolute names.
    for (const QByteArray& file : files) {
        if (!file.startsWith('/')) {
            if (calledFromDBus())
                sendErrorReply(QDBusError::InvalidArgs,
                               QStringLiteral("file names must be absolute"));
            return false;
        }
    }
    const std::optional<bool> switchFor = gzip < 0 ? std::nullopt : std::optional(gzip > 0);
    return m_receiver && m_receiver(files, switchFor, join, activationToken);
}

void SingleInstance::bringToFront(QWidget* window, const QString& activationToken)
{
    if (window == nullptr)
        return;
    // A Wayland compositor lets a window take the focus only with a token from the start
    // that asked for it; Qt reads it from this variable when the window asks to be active.
    if (!activationToken.isEmpty() && QGuiApplication::platformName() == u"wayland")
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace ptcdrop
