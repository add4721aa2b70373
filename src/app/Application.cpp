// SPDX-License-Identifier: MIT
// The window program: reads its own arguments first, then starts Qt and the delegate.
#include "app/Application.h"

#include "engine/CommandLine.h"
#include "platform/FileSystem.h"
#include "app/QvAppDelegate.h"
#include "app/SingleInstance.h"
#include "app/WindowArguments.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>

#include <cstdio>
#include <vector>

namespace ptcdrop {
namespace {

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int runWindowApplication(int argc, char* argv[], const std::function<void(QvAppDelegate&)>& started)
{
    // The arguments are read before Qt sees any: Qt would otherwise take a file named like
    // one of its own options (-style=x, -qmljsdebugger=...) for that option.
    const WindowArguments parsed = parseWindowArguments(argumentsOf(argc, argv));
    switch (parsed.action) {
    case WindowArguments::Action::Help:
        print(stdout, windowUsage());
        return 0;
    case WindowArguments::Action::Version:
        print(stdout, QStringLiteral("ptcdrop " PTCDROP_VERSION "\n"));
        return 0;
    case WindowArguments::Action::UsageError:
        print(stderr, QStringLiteral("ptcdrop: %1\nTry 'ptcdrop --help' for more information.\n")
                          .arg(parsed.error));
        return 2;
    case WindowArguments::Action::Open:
        break;
    }

    // The same process set-up as the command line's: an interrupt in the middle of a large
    // file leaves no temporary behind.
    fs::setUpProcess();
    // The launcher's token for bringing a window to the front; the toolkit takes it out of
    // the environment as it starts, and a start that hands over passes it on.
    const QString activationToken =
        qEnvironmentVariable("XDG_ACTIVATION_TOKEN", qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    // Qt sees the program name and the window options it was given, nothing else.
    QList<QByteArray> qtArguments{QByteArray(argc > 0 ? argv[0] : "ptcdrop")};
    for (const QByteArray& argument : parsed.toolkitArguments)
        qtArguments.append(argument);
    std::vector<char*> qtArgv;
    for (QByteArray& argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArguments.size());
    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("ptcdrop"));
    QApplication::setApplicationVersion(QStringLiteral(PTCDROP_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("ptcdrop"));

    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/ptcdrop-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    // One window per session: a window already open takes this start's files.
    SingleInstance instance;
    if (instance.claim(parsed, activationToken) == SingleInstance::Role::HandedOver)
        return 0;

    QvAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    if (parsed.join)
        delegate.queueRequest(parsed.files, parsed.gzip, true);
    else if (!parsed.files.isEmpty())
        delegate.openFiles(parsed.files, parsed.gzip);
    else if (parsed.gzip)
        delegate.openFiles({}, true);
    instance.setReceiver(
        [&delegate](const QList<QByteArray>& files, bool gzip, bool join, const QString& token) {
            if (!delegate.queueRequest(files, gzip, join))
                return false;
            SingleInstance::bringToFront(delegate.window(), token);
            return true;
        });
    if (started)
        started(delegate);
    return QApplication::exec();
}

} // namespace ptcdrop
