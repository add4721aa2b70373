// SPDX-License-Identifier: MIT
// The session bus, where the window may use it.
#pragma once

#include <QDBusConnection>

#include <optional>

namespace ptcdrop {

// The session bus connection, or none where it cannot be used. Qt's D-Bus runs on a thread
// of its own and, when the system refuses that thread (a process limit), waits for it
// forever: with no thread to spare, the window goes without the bus (no hand-over, no
// notification, the folder opened directly) instead of hanging.
std::optional<QDBusConnection> sessionBus();

} // namespace ptcdrop
