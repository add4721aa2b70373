// SPDX-License-Identifier: MIT
// The standard streams on POSIX systems.
#include "platform/ConsoleStreams.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ptcdrop::console {

bool errorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1 && qgetenv("TERM") != "dumb";
}

int errorColumns()
{
    winsize size = {};
    // The ioctl fails when standard error is not a terminal, and a terminal may report zero
    // columns; both cases fall through to 80.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void keepRunningOnClosedOutput()
{
    // Ignoring SIGPIPE applies to every thread and makes such writes fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace ptcdrop::console
