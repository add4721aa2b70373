// SPDX-License-Identifier: MIT
// The session bus, asked for only once a thread can be had.
#include "app/SessionBus.h"

#include "platform/FileSystem.h"

namespace ptcdrop {

std::optional<QDBusConnection> sessionBus()
{
    if (!fs::startThread([] {}))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

} // namespace ptcdrop
