// SPDX-License-Identifier: MIT
// The message box: no title of its own, the message literally and under it the file it is
// about, one OK button.
#include "app/MessageBoxAlert.h"

#include "engine/Messages.h"
#include "format/PathBytes.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace ptcdrop {

void MessageBoxAlert::alert(const Alert& alert)
{
    QMessageBox box(QMessageBox::Warning, QString(), messageText(alert), QMessageBox::Ok,
                    m_parent.data());
    // A file name such as "<b>x</b>.txt" must show as those characters.
    box.setTextFormat(Qt::PlainText);
    // The file, escaped as the message's own names are, under the text. The box's text
    // format does not reach the label of that text (Qt 6.4), so it is set there too.
    if (!alert.file.isEmpty()) {
        box.setInformativeText(readableText(alert.file));
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    box.setWindowModality(Qt::ApplicationModal);
    for (const QPointer<QAction>& action : std::as_const(m_actions)) {
        if (action != nullptr)
            box.addAction(action);
    }

    // Alerts come in the middle of a batch that shows the busy cursor; the user has to be
    // able to see that the box waits for a click.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
}

} // namespace ptcdrop
