// SPDX-License-Identifier: MIT
// The window's settings through QSettings, in the XDG config folder.
#include "app/WindowSettings.h"

#include <QSettings>

namespace ptcdrop {
namespace {

QSettings settings()
{
    // Named here rather than through the application's names, so that tests and the
    // window find the same file.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ptcdrop"),
                     QStringLiteral("ptcdrop"));
}

const QString kGzipKey = QStringLiteral("gzip");

} // namespace

bool rememberedGzip()
{
    return settings().value(kGzipKey, false).toBool();
}

void rememberGzip(bool on)
{
    QSettings stored = settings();
    stored.setValue(kGzipKey, on);
    // Written now: a window that is killed later still starts with the switch as set.
    stored.sync();
}

} // namespace ptcdrop
