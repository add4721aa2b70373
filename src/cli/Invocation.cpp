// SPDX-License-Identifier: MIT
// The command line's rules: which options go together, and the values they take.
#include "cli/Invocation.h"

#include "engine/CommandLine.h"

#include <algorithm>

namespace ptcdrop {
namespace {

// Upper bound for --jobs; the usage error quotes it.
constexpr int kMaxJobs = 256;

// An Invocation holding only the error text; every other field keeps its default.
Invocation failed(const QString& error)
{
    Invocation invocation;
    invocation.error = error;
    return invocation;
}

} // namespace

// Checks in a fixed order, and the first failure is returned alone. The order is parse errors,
// --help, --version, options that clash with --inspect, --dry-run with --no-clobber, an empty -o,
// --jobs, and then the files.
Invocation readInvocation(const QList<QByteArray>& arguments, const QList<CliOption>& options,
                          int defaultJobs)
{
    QList<QStringList> known;
    for (const CliOption& option : options)
        known.append(option.names);
    // Every name of every option is known. Only the value-taking ones, -o and --jobs, consume the
    // next argument.
    const CommandLine command = readCommandLine(arguments, known, optionsTakingValue(options));
    if (!command.error.isEmpty())
        return failed(qtTrId(command.errorId.toLatin1().constData()).arg(command.errorArgument));

    Invocation invocation;
    const auto given = [&command](const char* name) {
        return command.isSet(QString::fromLatin1(name));
    };
    // --help is tested before --version, so given both the result is Help. Neither needs files,
    // and neither is checked against the other options.
    if (given("h")) {
        invocation.mode = Invocation::Mode::Help;
        return invocation;
    }
    if (given("version")) {
        invocation.mode = Invocation::Mode::Version;
        return invocation;
    }

    invocation.gzip = given("gzip");
    invocation.json = given("json");
    invocation.verbose = given("v");
    invocation.dryRun = given("dry-run");
    invocation.noClobber = given("no-clobber");
    invocation.trash = given("trash");
    invocation.progress = !given("no-progress");
    if (given("o"))
        invocation.outputFolder = command.value(QStringLiteral("o"));

    if (given("inspect")) {
        invocation.mode = Invocation::Mode::Inspect;
        // Options about writing have no meaning when nothing is written.
        for (const char* option : {"gzip", "v", "dry-run", "no-clobber", "trash", "o"}) {
            if (given(option)) {
                // One-letter names get one dash, so "o" is shown as "-o" and "dry-run" as
                // "--dry-run", as the user would type them.
                const QString spelled = qstrlen(option) == 1
                                            ? QStringLiteral("-%1").arg(QLatin1StringView(option))
                                            : QStringLiteral("--%1").arg(QLatin1StringView(option));
                return failed(qtTrId("cli.usage.notWithInspect").arg(spelled));
            }
        }
        if (given("join"))
            return failed(qtTrId("cli.usage.inspectJoin"));
    } else if (given("join")) {
        invocation.mode = Invocation::Mode::Join;
    }
    // A dry run would have to guess which files a keeping run skips: the engine plans one
    // policy at a time.
    if (invocation.dryRun && invocation.noClobber)
        return failed(qtTrId("cli.usage.dryRunNoClobber"));
    if (given("o") && invocation.outputFolder.isEmpty())
        return failed(qtTrId("cli.usage.outputDirEmpty"));

    // A default of 0 or less becomes 1.
    invocation.jobs = std::max(1, defaultJobs);
    if (given("jobs")) {
        bool valid = false;
        // toInt fails on anything but an integer. For example, "8" gives 8, while "0", "300" and
        // "x" all fail.
        invocation.jobs = command.value(QStringLiteral("jobs")).toInt(&valid);
        if (!valid || invocation.jobs < 1 || invocation.jobs > kMaxJobs)
            return failed(qtTrId("cli.usage.jobs").arg(kMaxJobs));
    }

    // Checked last, after all the options, and in every mode, including Inspect and Join.
    if (command.operands.isEmpty())
        return failed(qtTrId("cli.usage.noFile"));
    // An empty name would resolve to the working directory itself.
    if (command.operands.contains(QByteArray()))
        return failed(qtTrId("cli.usage.emptyFile"));
    invocation.files = command.operands;
    return invocation;
}

} // namespace ptcdrop
