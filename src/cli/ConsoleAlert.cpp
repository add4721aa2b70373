// SPDX-License-Identifier: MIT
// Writes "ptcdrop-cli: " and the message text; nothing waits for a key.
#include "ConsoleAlert.h"

#include "Console.h"
#include "ConsoleText.h"
#include "Messages.h"

namespace ptcdrop {

// Every alert is exactly one line, so that scripts can count and parse them: control
// characters that a file name, a tag or a name field may carry are shown as escapes.
void ConsoleAlert::alert(const Alert& alert)
{
    ++m_count;
    m_console.printErr("ptcdrop-cli: " + oneLine(messageText(alert)).toUtf8() + '\n');
}

} // namespace ptcdrop
