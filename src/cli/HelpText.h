// SPDX-License-Identifier: MIT
// The text of ptcdrop-cli --help, from the string table.
#pragma once

#include "cli/CliOptions.h"

#include <QString>

namespace ptcdrop {

// Usage, description, the options with their help and the exit status, in the language of
// the installed string table, wrapped to `width` columns.
class HelpText
{
public:
    explicit HelpText(QList<CliOption> options, int width = 80);
    QString text() const;

    // `text` wrapped at spaces to lines of at most `width` characters (a longer word stands
    // alone), each line after the first indented by `indent` spaces; line breaks are kept.
    static QString wrapped(const QString& text, int width, int indent = 0);

private:
    QList<CliOption> m_options;
    int m_width;
};

} // namespace ptcdrop
