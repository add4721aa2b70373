// SPDX-License-Identifier: MIT
// Help › Manual: the manual page, rendered to HTML when the program was built, in a window.
#pragma once

#include <QDialog>
#include <QString>

namespace ptcdrop {

// The rendered manual page: in the data folder beside the program's (an installed or
// relocated package), at the top of a build tree, or where the package installed it.
// Empty when none is found.
QString manualPage();

// Shows the manual without asking the desktop for a man: handler, which many desktops lack.
class ManualWindow : public QDialog
{
    Q_OBJECT

public:
    ManualWindow(const QString& page, QWidget* parent);
};

} // namespace ptcdrop
