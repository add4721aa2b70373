// SPDX-License-Identifier: MIT
// Writes "ptcdrop-cli: ", the file the message is about and the message text; nothing waits
// for a key.
#include "cli/ConsoleAlert.h"

#include "cli/Console.h"
#include "format/PathBytes.h"
#include "engine/Messages.h"

namespace ptcdrop {

// Every alert is exactly one line, "ptcdrop-cli: FILE: TEXT" as other command-line tools
// write theirs, so that scripts can count and parse them: the file and the message text
// show the control characters a file name, a tag or a name field may carry as escapes
// (readableText()). A message about no one file has no FILE part.
void ConsoleAlert::alert(const Alert& alert)
{
    ++m_count;
    QString line = QStringLiteral("ptcdrop-cli: ");
    if (!alert.file.isEmpty())
        line += readableText(alert.file) + QLatin1StringView(": ");
    m_console.printErr((line + messageText(alert)).toUtf8() + '\n');
}

} // namespace ptcdrop
