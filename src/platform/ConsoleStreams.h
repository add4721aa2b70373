// SPDX-License-Identifier: MIT
// What the command line asks the system about its standard streams.
#pragma once

namespace ptcdrop::console {

// True when standard error is a terminal that understands a line rewritten in place (not
// one whose TERM says "dumb").
bool errorIsTerminal();

// The width of the terminal on standard error, in columns; 80 when it does not say.
int errorColumns();

// A write to a closed pipe (`ptcdrop-cli -v ... | head -1`) fails with an error instead of
// ending the process by SIGPIPE: the batch under way goes on to its end, whole, and the
// failed output is told by the exit status.
void keepRunningOnClosedOutput();

} // namespace ptcdrop::console
