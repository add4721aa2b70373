// SPDX-License-Identifier: MIT
// The manual's window: a text browser on the HTML page made from the manual page.
#include "app/ManualWindow.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace ptcdrop {

QString manualPage()
{
    const QDir programs(QCoreApplication::applicationDirPath());
    // An installed package: share/ptcdrop beside bin/; a build tree: share/ptcdrop at its top,
    // two folders above the programs; else where the package was meant to be installed.
    for (const QString& candidate :
         {programs.absoluteFilePath(QStringLiteral("../share/ptcdrop/ptcdrop.html")),
          programs.absoluteFilePath(QStringLiteral("../../share/ptcdrop/ptcdrop.html")),
          QStringLiteral(PTCDROP_MANUAL_HTML)}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

ManualWindow::ManualWindow(const QString& page, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("manualWindow"));
    setWindowTitle(qtTrId("window.manual.title"));
    setModal(false);
    auto* browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("manualBrowser"));
    // Links to other manual pages lead nowhere the browser could follow.
    browser->setOpenLinks(false);
    browser->setSource(QUrl::fromLocalFile(page), QTextDocument::HtmlResource);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    resize(640, 560);
}

} // namespace ptcdrop
