// SPDX-License-Identifier: MIT
// Show Outputs: the file manager opens the folder of a batch's outputs with them selected.
#pragma once

#include <QStringList>

#include <functional>

class QObject;

namespace ptcdrop {

// Asks the session's file manager (org.freedesktop.FileManager1.ShowItems) to show
// `outputs` selected; where no file manager answers, opens the folder of the first output
// with the desktop's default handler instead. Returns at once: the answer comes to
// `context`'s thread, and nothing happens once `context` is gone. `unshown` is called there
// when nothing could show the folder.
void showOutputs(const QStringList& outputs, QObject* context,
                 const std::function<void()>& unshown = {});

} // namespace ptcdrop
