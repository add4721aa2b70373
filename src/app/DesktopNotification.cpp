// SPDX-License-Identifier: MIT
// The notification over D-Bus: asks what the service can show, then sends it, and hears
// which of its actions the user chose.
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
const QString kShowOutputs = QStringLiteral("show-outputs");

// Hears the service's signals for one notification and runs its action once chosen; gone
// once the notification is closed (or with its context).
class NotificationActions : public QObject
{
    Q_OBJECT

public:
    NotificationActions(QDBusConnection bus, std::function<void()> action, QObject* context)
        : QObject(context), m_bus(std::move(bus)), m_action(std::move(action))
    {
        // Listening before the notification is sent: a quick click is not lost.
        m_bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                      SLOT(actionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                      SLOT(notificationClosed(uint, uint)));
    }
    ~NotificationActions() override
    {
        m_bus.disconnect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint, QString)));
        m_bus.disconnect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint, uint)));
    }
    void setId(uint id) { m_id = id; }

public slots:
    void actionInvoked(uint id, const QString& key)
    {
        if (id == m_id && m_id != 0 && key == kShowOutputs && m_action)
            m_action();
    }
    void notificationClosed(uint id, uint)
    {
        if (id == m_id && m_id != 0)
            deleteLater();
    }

private:
    QDBusConnection m_bus;
    std::function<void()> m_action;
    uint m_id = 0;
};

void send(QDBusConnection bus, const QString& title, const QString& body,
          NotificationActions* actions, QObject* context)
{
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("ptcdrop")}};
    // The label is the button's, without its mnemonic mark.
    const QStringList actionList =
        actions != nullptr ? QStringList{kShowOutputs, qtTrId("window.showOutputs").remove(u'&')}
                           : QStringList();
    notify << QStringLiteral("ptcdrop") << uint(0) << QStringLiteral("ptcdrop") << title << body
           << actionList << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [actions](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<uint> reply = *finished;
                         if (actions == nullptr)
                             return;
                         if (reply.isError())
                             actions->deleteLater();
                         else
                             actions->setId(reply.value());
                     });
}

} // namespace

void notifyDesktop(const QString& title, const QString& body, QObject* context,
                   std::function<void()> showOutputs)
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
                     [bus, title, body, context,
                      showOutputs = std::move(showOutputs)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *finished;
                         if (reply.isError())
                             return; // no notification service
                         const QStringList capabilities = reply.value();
                         NotificationActions* actions = nullptr;
                         if (showOutputs && capabilities.contains(QStringLiteral("actions")))
                             actions = new NotificationActions(bus, showOutputs, context);
                         const bool markup = capabilities.contains(QStringLiteral("body-markup"));
                         send(bus, title, markup ? body.toHtmlEscaped() : body, actions, context);
                     });
}

} // namespace ptcdrop

#include "DesktopNotification.moc"
