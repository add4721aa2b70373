// SPDX-License-Identifier: MIT
// Alerts of the command-line companion: one line each on standard error.
#pragma once

#include "engine/Alert.h"

#include <QtGlobal>

namespace ptcdrop {

class Console;

class ConsoleAlert : public AlertSink
{
public:
    explicit ConsoleAlert(Console& console) : m_console(console) {}
    void alert(const Alert& alert) override;
    qsizetype count() const { return m_count; }

private:
    Console& m_console;
    qsizetype m_count = 0;
};

} // namespace ptcdrop
