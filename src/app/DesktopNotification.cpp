// SPDX-License-Identifier: MIT
// The notification over D-Bus: asks what the service can show, then sends it.
#include "app/DesktopNotification.h"

#include "app/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace ptcdrop {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

void send(QDBusConnection bus, const QString& title, const QString& body)
{
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("ptcdrop")}};
    notify << QStringLiteral("ptcdrop") << uint(0) << QStringLiteral("ptcdrop") << title << body
           << QStringList() << hints << int(-1);
    bus.asyncCall(notify);
}

} // namespace

void notifyDesktop(const QString& title, const QString& body, QObject* context)
{
    const std::optional<QDBusConnection> connection = sessionBus();
    if (!connection)
        return;
    QDBusConnection bus = *connection;
    // A service that reads markup in the body would take a file name such as
    // "<b>x</b>.txt" for markup: it gets the name escaped, any other the name as it is.
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kService,
                                                     QStringLiteral("GetCapabilities"))),
        context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [bus, title, body](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *finished;
                         if (reply.isError())
                             return; // no notification service
                         const bool markup = reply.value().contains(QStringLiteral("body-markup"));
                         send(bus, title, markup ? body.toHtmlEscaped() : body);
                     });
}

} // namespace ptcdrop
