// SPDX-License-Identifier: MIT
// The window's command line: [--join] [--gzip] [--] FILE..., --help, --version.
#include "app/WindowArguments.h"

#include "engine/CommandLine.h"

namespace ptcdrop {
namespace {

// The toolkit options a desktop or a test may give a window; each takes one value. They are
// spelt with one dash and a long name, which the argument reader would take for a group of
// one-letter options, so they are set apart first.
bool isToolkitOption(const QByteArray& argument)
{
    for (const char* option : {"-geometry", "-display", "-platform", "-style"}) {
        if (argument == option)
            return true;
    }
    return false;
}

} // namespace

WindowArguments parseWindowArguments(const QList<QByteArray>& arguments)
{
    WindowArguments result;
    QList<QByteArray> rest;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QByteArray& argument = arguments[index];
        if (argument == "--") {
            rest.append(arguments.sliced(index));
            break;
        }
        if (isToolkitOption(argument) && index + 1 < arguments.size())
            result.toolkitArguments << argument << arguments[++index];
        else
            rest.append(argument);
    }
    const CommandLine command =
        readCommandLine(rest, {{QStringLiteral("gzip")},
                               {QStringLiteral("join")},
                               {QStringLiteral("h"), QStringLiteral("help")},
                               {QStringLiteral("v"), QStringLiteral("version")}});
    if (!command.error.isEmpty()) {
        result.action = WindowArguments::Action::UsageError;
        result.error = command.error;
        return result;
    }
    if (command.isSet(QStringLiteral("h")))
        result.action = WindowArguments::Action::Help;
    else if (command.isSet(QStringLiteral("v")))
        result.action = WindowArguments::Action::Version;
    result.gzip = command.isSet(QStringLiteral("gzip"));
    result.join = command.isSet(QStringLiteral("join"));
    result.files = command.operands;
    return result;
}

QString windowUsage()
{
    return QStringLiteral(
        "Usage: ptcdrop [--gzip] [--join] [--] [FILE...]\n"
        "Opens the ptcdrop window. Files dropped on its brown area are converted beside\n"
        "themselves: plain files are packed into .ptc containers, containers are unpacked.\n"
        "FILEs given here are converted at once, as one drop of those files; the window\n"
        "then stays open for more. When a ptcdrop window is already open in this session,\n"
        "it converts the FILEs instead, with its switch set as given here (on with --gzip,\n"
        "off without), after any batch it is running; this command then ends at once.\n"
        "\n"
        "Options:\n"
        "  --gzip       turn the gzip switch on: gzip plain files before packing, gunzip\n"
        "               GRP payloads to .txt\n"
        "  --join       each FILE is a piece of a series NAME_0.ptc, NAME_1.ptc, ...: join\n"
        "               the whole series into NAME.dat (with --gzip: NAME.txt)\n"
        "  -h, --help   show this help and exit\n"
        "  -v, --version  show the version and exit\n");
}

} // namespace ptcdrop
