// SPDX-License-Identifier: MIT
// What the window was asked to do on its command line: files to convert, help or version.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace ptcdrop {

struct WindowArguments
{
    enum class Action
    {
        Open,
        Help,
        Version,
        UsageError
    };
    Action action = Action::Open;
    // --gzip (on) or --no-gzip (off), the last of them given: the switch for these files
    // alone. Without either the window's switch applies.
    std::optional<bool> gzip;
    bool join = false;       // --join: the files are pieces whose series are joined
    QList<QByteArray> files; // as given, in order, the system's bytes
    // The toolkit's own window options that were given (-geometry WxH+X+Y, -display D,
    // -platform P, -style S), passed on to it with their values.
    QList<QByteArray> toolkitArguments;
    QString error; // for UsageError, in English
    // The same error as a string table id and what its "%1" stands for.
    QString errorId;
    QString errorArgument;
};

// Reads the arguments after the program name. Every argument after "--", and every one that
// does not start with "-", is a file; "-" alone is a file too. The toolkit gets only the few
// window options it is known for, and only before "--": a file named like one of its
// options (given after "--") stays a file.
WindowArguments parseWindowArguments(const QList<QByteArray>& arguments);

// The text of --help, from the installed string table.
QString windowUsage();
// A usage error as printed: "ptcdrop: TEXT" and where to look for help, from the string table.
QString windowUsageError(const WindowArguments& arguments);

} // namespace ptcdrop
