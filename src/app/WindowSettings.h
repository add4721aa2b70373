// SPDX-License-Identifier: MIT
// What the user set in the window and finds again at the next start.
#pragma once

namespace ptcdrop {

// The gzip switch as the user left it, from the settings file in the XDG config folder
// (ptcdrop/ptcdrop.conf); off when it was never set.
bool rememberedGzip();
// Keeps the switch for the next start.
void rememberGzip(bool on);

} // namespace ptcdrop
