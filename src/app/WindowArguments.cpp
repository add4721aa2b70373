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

// The last of --gzip and --no-gzip before "--", if any.
std::optional<bool> gzipOf(const QList<QByteArray>& arguments)
{
    std::optional<bool> gzip;
    for (const QByteArray& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "--gzip" || argument == "--no-gzip")
            gzip = argument == "--gzip";
    }
    return gzip;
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
                               {QStringLiteral("no-gzip")},
                               {QStringLiteral("join")},
                               {QStringLiteral("h"), QStringLiteral("help")},
                               {QStringLiteral("v"), QStringLiteral("version")}});
    if (!command.error.isEmpty()) {
        result.action = WindowArguments::Action::UsageError;
        result.error = command.error;
        result.errorId = command.errorId;
        result.errorArgument = command.errorArgument;
        return result;
    }
    if (command.isSet(QStringLiteral("h")))
        result.action = WindowArguments::Action::Help;
    else if (command.isSet(QStringLiteral("v")))
        result.action = WindowArguments::Action::Version;
    result.gzip = gzipOf(rest);
    result.join = command.isSet(QStringLiteral("join"));
    result.files = command.operands;
    return result;
}

QString windowUsage()
{
    return qtTrId("window.help");
}

QString windowUsageError(const WindowArguments& arguments)
{
    const QString text =
        arguments.errorId.isEmpty()
            ? arguments.error
            : qtTrId(arguments.errorId.toLatin1().constData()).arg(arguments.errorArgument);
    return QStringLiteral("ptcdrop: ") + text + u'\n' + qtTrId("window.usage.try") + u'\n';
}

} // namespace ptcdrop
