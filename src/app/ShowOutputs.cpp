// SPDX-License-Identifier: MIT
// Show Outputs over D-Bus, falling back to opening the folder.
#include "app/ShowOutputs.h"

#include "app/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

namespace ptcdrop {
namespace {

// Opens the folder that holds `output` with the desktop's default handler; `unshown` runs only
// when that open fails and a callback was given.
void openFolder(const QString& output, const std::function<void()>& unshown)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(output).absolutePath())) &&
        unshown)
        unshown();
}

} // namespace

void showOutputs(const QStringList& outputs, QObject* context, const std::function<void()>& unshown)
{
    // An empty list does nothing at all, and `unshown` is not called.
    if (outputs.isEmpty())
        return;
    const std::optional<QDBusConnection> connection = sessionBus();
    // With no usable bus, the folder of the first output is opened directly.
    if (!connection) {
        openFolder(outputs.constFirst(), unshown);
        return;
    }
    QDBusConnection bus = *connection;
    QStringList uris;
    for (const QString& output : outputs)
        uris.append(QUrl::fromLocalFile(output).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the URI list and a startup id, sent empty here.
    call << uris << QString();
    // Not waited for: a file manager started for the call may take its time, and the window
    // stays answerable meanwhile.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    // Copied by value: the lambda runs after `outputs` may be gone.
    const QString first = outputs.constFirst();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [first, unshown](QDBusPendingCallWatcher* finished) {
                         // A failed call, such as when no file manager owns the name, falls back
                         // to opening the folder.
                         if (finished->isError())
                             openFolder(first, unshown);
                         // The watcher frees itself once answered instead of living as long as
                         // `context`.
                         finished->deleteLater();
                     });
}

} // namespace ptcdrop
