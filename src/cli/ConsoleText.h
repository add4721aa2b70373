// SPDX-License-Identifier: MIT
// Text as the console shows it: one line, whatever a file name or a field holds.
#pragma once

#include <QString>

namespace ptcdrop {

// `text` with line breaks, tabs and every other control character shown as an escape
// ("\n", "\t", "\x1b"), so that a name can neither break a line that scripts count nor
// send the terminal a control sequence.
QString oneLine(const QString& text);

} // namespace ptcdrop
