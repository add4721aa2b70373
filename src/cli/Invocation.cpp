// SPDX-License-Identifier: MIT
// The command line's rules: which options go together, and the values they take.
#include "cli/Invocation.h"

#include "engine/CommandLine.h"

#include <algorithm>

namespace ptcdrop {
namespace {

constexpr int kMaxJobs = 256;

Invocation failed(const QString& error)
{
    Invocation invocation;
    invocation.error = error;
    return invocation;
}

bool given(const CommandLine& command, const char* name)
{
    return command.isSet(QString::fromLatin1(name));
}

// Inspecting or joining; an error when the options given do not go with it.
QString readMode(const CommandLine& command, Invocation& invocation)
{
    if (given(command, "inspect")) {
        invocation.mode = Invocation::Mode::Inspect;
        // Options about writing have no meaning when nothing is written.
        for (const char* option : {"gzip", "v", "dry-run", "no-clobber", "trash", "o"}) {
            if (given(command, option)) {
                const QString spelled = qstrlen(option) == 1
                                            ? QStringLiteral("-%1").arg(QLatin1StringView(option))
                                            : QStringLiteral("--%1").arg(QLatin1StringView(option));
                return qtTrId("cli.usage.notWithInspect").arg(spelled);
            }
        }
        if (given(command, "join"))
            return qtTrId("cli.usage.inspectJoin");
    } else if (given(command, "join")) {
        invocation.mode = Invocation::Mode::Join;
    }
    return QString();
}

// The switches, each of one option.
void readSwitches(const CommandLine& command, Invocation& invocation)
{
    invocation.gzip = given(command, "gzip");
    invocation.json = given(command, "json");
    invocation.verbose = given(command, "v");
    invocation.dryRun = given(command, "dry-run");
    invocation.noClobber = given(command, "no-clobber");
    invocation.trash = given(command, "trash");
    invocation.progress = !given(command, "no-progress");
    if (given(command, "o"))
        invocation.outputFolder = command.value(QStringLiteral("o"));
}

} // namespace

Invocation readInvocation(const QList<QByteArray>& arguments, const QList<CliOption>& options,
                          int defaultJobs)
{
    QList<QStringList> known;
    for (const CliOption& option : options)
        known.append(option.names);
    const CommandLine command = readCommandLine(arguments, known, optionsTakingValue(options));
    if (!command.error.isEmpty())
        return failed(qtTrId(command.errorId.toLatin1().constData()).arg(command.errorArgument));

    Invocation invocation;
    if (given(command, "h")) {
        invocation.mode = Invocation::Mode::Help;
        return invocation;
    }
    if (given(command, "version")) {
        invocation.mode = Invocation::Mode::Version;
        return invocation;
    }
    readSwitches(command, invocation);
    if (const QString error = readMode(command, invocation); !error.isEmpty())
        return failed(error);
    // A dry run would have to guess which files a keeping run skips: the engine plans one
    // policy at a time.
    if (invocation.dryRun && invocation.noClobber)
        return failed(qtTrId("cli.usage.dryRunNoClobber"));
    if (given(command, "o") && invocation.outputFolder.isEmpty())
        return failed(qtTrId("cli.usage.outputDirEmpty"));

    invocation.jobs = std::max(1, defaultJobs);
    if (given(command, "jobs")) {
        bool valid = false;
        invocation.jobs = command.value(QStringLiteral("jobs")).toInt(&valid);
        if (!valid || invocation.jobs < 1 || invocation.jobs > kMaxJobs)
            return failed(qtTrId("cli.usage.jobs").arg(kMaxJobs));
    }

    if (command.operands.isEmpty())
        return failed(qtTrId("cli.usage.noFile"));
    // An empty name would resolve to the working directory itself.
    if (command.operands.contains(QByteArray()))
        return failed(qtTrId("cli.usage.emptyFile"));
    invocation.files = command.operands;
    return invocation;
}

} // namespace ptcdrop
