// SPDX-License-Identifier: MIT
// The option table of ptcdrop-cli.
#include "cli/CliOptions.h"

namespace ptcdrop {

// Each entry holds its names, the name of its value (empty when it takes none) and its help id.
// The lambda turns the Latin-1 literals into a QStringList. readInvocation asks for options by
// their first names ("h", "v", "o").
QList<CliOption> cliOptions()
{
    const auto names = [](std::initializer_list<const char*> list) {
        QStringList spelled;
        for (const char* name : list)
            spelled.append(QString::fromLatin1(name));
        return spelled;
    };
    // "-v" is --verbose; --version has no short name.
    return {
        {names({"gzip"}), {}, "cli.option.gzip"},
        {names({"join"}), {}, "cli.option.join"},
        {names({"inspect"}), {}, "cli.option.inspect"},
        {names({"json"}), {}, "cli.option.json"},
        {names({"v", "verbose"}), {}, "cli.option.verbose"},
        {names({"dry-run"}), {}, "cli.option.dryRun"},
        {names({"no-clobber"}), {}, "cli.option.noClobber"},
        {names({"trash"}), {}, "cli.option.trash"},
        {names({"o", "output-dir"}), QStringLiteral("DIR"), "cli.option.outputDir"},
        {names({"jobs"}), QStringLiteral("N"), "cli.option.jobs"},
        {names({"no-progress"}), {}, "cli.option.noProgress"},
        {names({"h", "help", "?"}), {}, "cli.option.help"},
        {names({"version"}), {}, "cli.option.version"},
    };
}

// Takes the first name of each option with a non-empty valueName; for the table above that gives
// "o" and "jobs". readCommandLine then reads the argument after either as its value.
QStringList optionsTakingValue(const QList<CliOption>& options)
{
    QStringList taking;
    for (const CliOption& option : options) {
        if (!option.valueName.isEmpty())
            taking.append(option.names.first());
    }
    return taking;
}

} // namespace ptcdrop
