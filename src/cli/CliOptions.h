// SPDX-License-Identifier: MIT
// The options ptcdrop-cli knows: their names, value and help text.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ptcdrop {

struct CliOption
{
    QStringList names;            // one letter ("v") is written "-v", a longer name "--verbose"
    QString valueName;            // "N", "DIR"; empty for an option that takes no value
    const char* helpId = nullptr; // its line of --help in the string table
};

// In the order --help lists them. The first name of each is the one the program asks for.
QList<CliOption> cliOptions();

// The first names of the options that take a value.
QStringList optionsTakingValue(const QList<CliOption>& options);

} // namespace ptcdrop
