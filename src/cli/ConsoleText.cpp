// SPDX-License-Identifier: MIT
// Escaping for the console's one-line texts.
#include "ConsoleText.h"

namespace ptcdrop {

QString oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    // Works on UTF-16 units. Other control characters and U+2028/U+2029 become "\x" and at least
    // two hex digits: ESC gives "\x1b", U+2028 gives "\x2028".
    for (const QChar c : text) {
        if (c == u'\n')
            line += QLatin1StringView("\\n");
        else if (c == u'\r')
            line += QLatin1StringView("\\r");
        else if (c == u'\t')
            line += QLatin1StringView("\\t");
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                 c == QChar::ParagraphSeparator)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

} // namespace ptcdrop
