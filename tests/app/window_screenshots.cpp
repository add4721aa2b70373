// SPDX-License-Identifier: MIT
// Renders the window for the documentation: after a batch, with the drop area focused, in
// the language of the locale it starts with. Usage: window_screenshots OUTPUT.png
#include "app/BatchController.h"
#include "app/QvAppDelegate.h"
#include "app/QvDropView.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: window_screenshots OUTPUT.png\n", stderr);
        return 2;
    }
    QTemporaryDir dir;
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    if (!notes.open(QIODevice::WriteOnly))
        return 1;
    // Three pieces' worth of text that does not shrink much: three outputs.
    for (int line = 0; notes.size() < 120000; ++line)
        notes.write(QByteArray::number(line * 2654435761u) + " notes\n");
    notes.close();

    QvAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QSignalSpy finished(delegate.batches(), &ptcdrop::BatchController::finished);
    delegate.dropView()->setFiles({notes.fileName()});
    delegate.dropView()->writeToFiles();
    if (!finished.wait(20000))
        return 1;
    delegate.window()->activateWindow();
    if (!QTest::qWaitForWindowActive(delegate.window()))
        return 1;
    delegate.dropView()->setFocus(Qt::TabFocusReason);
    QTest::qWait(100);
    return delegate.window()->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
