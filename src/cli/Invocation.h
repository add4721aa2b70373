// SPDX-License-Identifier: MIT
// What a ptcdrop-cli command line asks for, or the usage error it makes.
#pragma once

#include "cli/CliOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ptcdrop {

struct Invocation
{
    enum class Mode
    {
        Convert, // one drop of the FILEs
        Join,
        Inspect,
        Help,
        Version,
    };
    Mode mode = Mode::Convert;
    bool gzip = false;
    bool json = false;
    bool verbose = false;
    bool dryRun = false;
    bool noClobber = false;
    bool trash = false;   // a file an output replaces goes to the desktop trash
    bool progress = true; // when standard error is a terminal
    int jobs = 1;
    QByteArray outputFolder; // as given; empty: beside each source
    QList<QByteArray> files; // as given, bytes
    QString error;           // the usage error in the string table's language, or empty
};

// Reads the arguments (after the program name) against `options`; `defaultJobs` is taken
// when --jobs is not given. Looks at no file: whether DIR exists is the caller's to check.
Invocation readInvocation(const QList<QByteArray>& arguments, const QList<CliOption>& options,
                          int defaultJobs);

} // namespace ptcdrop
