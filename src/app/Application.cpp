// SPDX-License-Identifier: MIT
// The window program: reads its own arguments first, then starts Qt and the delegate.
#include "app/Application.h"

#include "app/QvAppDelegate.h"
#include "app/SingleInstance.h"
#include "app/WindowArguments.h"
#include "engine/CommandLine.h"
#include "engine/Messages.h"
#include "platform/FileSystem.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

#include <cstdio>
#include <optional>
#include <vector>

namespace ptcdrop {
namespace {

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// --help, --version and usage errors are answered before any window, in the user's
// language; nothing when the window is to open.
std::optional<int> answerWithoutWindow(const WindowArguments& parsed)
{
    if (parsed.action == WindowArguments::Action::Open)
        return std::nullopt;
    if (parsed.action == WindowArguments::Action::Version) {
        print(stdout, QStringLiteral("ptcdrop " PTCDROP_VERSION "\n"));
        return 0;
    }
    // The string table needs an application object; it gets the program name alone.
    char name[] = "ptcdrop";
    char* applicationArgv[] = {name, nullptr};
    int applicationArgc = 1;
    const QCoreApplication application(applicationArgc, applicationArgv);
    QTranslator strings;
    loadStringTable(strings, QLocale::system());
    QCoreApplication::installTranslator(&strings);
    if (parsed.action == WindowArguments::Action::Help) {
        print(stdout, windowUsage());
        return 0;
    }
    print(stderr, windowUsageError(parsed));
    return 2;
}

// The arguments Qt sees: the program name and the window options it was given.
struct ToolkitArguments
{
    explicit ToolkitArguments(const char* program, const WindowArguments& parsed)
    {
        arguments.append(QByteArray(program != nullptr ? program : "ptcdrop"));
        arguments.append(parsed.toolkitArguments);
        for (QByteArray& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        argc = int(arguments.size());
    }
    QList<QByteArray> arguments;
    std::vector<char*> argv;
    int argc = 0;
};

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("ptcdrop"));
    QApplication::setApplicationVersion(QStringLiteral(PTCDROP_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("ptcdrop"));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/ptcdrop-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

// The start's own files, then every later start's, go to the delegate.
void handFilesTo(QvAppDelegate& delegate, SingleInstance& instance, const WindowArguments& parsed)
{
    if (!parsed.files.isEmpty())
        delegate.queueRequest(parsed.files, parsed.gzip, parsed.join);
    instance.setReceiver([&delegate](const QList<QByteArray>& files, std::optional<bool> gzip,
                                     bool join, const QString& token) {
        if (!delegate.queueRequest(files, gzip, join))
            return false;
        SingleInstance::bringToFront(delegate.window(), token);
        return true;
    });
}

} // namespace

int runWindowApplication(int argc, char* argv[], const std::function<void(QvAppDelegate&)>& started)
{
    // The arguments are read before Qt sees any: Qt would otherwise take a file named like
    // one of its own options (-style=x, -qmljsdebugger=...) for that option.
    const WindowArguments parsed = parseWindowArguments(argumentsOf(argc, argv));
    if (const std::optional<int> status = answerWithoutWindow(parsed))
        return *status;

    // The same process set-up as the command line's: an interrupt in the middle of a large
    // file leaves no temporary behind.
    fs::setUpProcess();
    // The launcher's token for bringing a window to the front; the toolkit takes it out of
    // the environment as it starts, and a start that hands over passes it on.
    const QString activationToken =
        qEnvironmentVariable("XDG_ACTIVATION_TOKEN", qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    ToolkitArguments toolkit(argc > 0 ? argv[0] : nullptr, parsed);
    QApplication app(toolkit.argc, toolkit.argv.data());
    setUpApplication();

    // One window per session: a window already open takes this start's files.
    SingleInstance instance;
    if (instance.claim(parsed, activationToken) == SingleInstance::Role::HandedOver)
        return 0;

    QvAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    handFilesTo(delegate, instance, parsed);
    if (started)
        started(delegate);
    return QApplication::exec();
}

} // namespace ptcdrop
