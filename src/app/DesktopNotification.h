// SPDX-License-Identifier: MIT
// A desktop notification for the end of a batch the user was not watching.
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace ptcdrop {

// Sends one notification (org.freedesktop.Notifications.Notify) with `title` and `body`,
// shown as the plain text it is. Returns at once; without a notification service nothing
// is shown and nothing is said. The answers come to `context`'s thread. When `showOutputs`
// is given and the service shows actions, the notification offers Show Outputs, and
// `showOutputs` runs there once the user chose it (ActionInvoked).
void notifyDesktop(const QString& title, const QString& body, QObject* context,
                   std::function<void()> showOutputs = {});

} // namespace ptcdrop
