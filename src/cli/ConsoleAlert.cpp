// SPDX-License-Identifier: MIT
// Writes "ptcdrop-cli: " and the message text; nothing waits for a key.
#include "cli/ConsoleAlert.h"

#include "cli/Console.h"
#include "format/PathBytes.h"
#include "engine/Messages.h"

namespace ptcdrop {

// Every alert is exactly one line, so that scripts can count and parse them: the message
// text shows the control characters a file name, a tag or a name field may carry as escapes
// (readableText()).
void ConsoleAlert::alert(const Alert& alert)
{
    ++m_count;
    m_console.printErr("ptcdrop-cli: " + messageText(alert).toUtf8() + '\n');
}

} // namespace ptcdrop
