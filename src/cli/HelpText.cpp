// SPDX-License-Identifier: MIT
// --help: written out here rather than by QCommandLineParser, whose headings and built-in
// option texts come from Qt's own translations, not from the program's string table.
#include "cli/HelpText.h"

#include <QStringList>

#include <algorithm>

namespace ptcdrop {
namespace {

constexpr int kMaxNamesColumn = 24;

// "  -o, --output-dir DIR" or "      --gzip": long names line up under each other.
QString namesOf(const CliOption& option)
{
    QStringList spelled;
    bool hasShort = false;
    for (const QString& name : option.names) {
        if (name.size() == 1 && name != QLatin1StringView("?")) {
            spelled.append(u'-' + name);
            hasShort = true;
        } else if (name.size() > 1) {
            spelled.append(QLatin1StringView("--") + name);
        }
    }
    QString line = (hasShort ? QStringLiteral("  ") : QStringLiteral("      ")) +
                   spelled.join(QLatin1StringView(", "));
    if (!option.valueName.isEmpty())
        line += u' ' + option.valueName;
    return line;
}

} // namespace

HelpText::HelpText(QList<CliOption> options, int width)
    : m_options(std::move(options)), m_width(width)
{
}

QString HelpText::text() const
{
    QString help = qtTrId("cli.help.usage") + u'\n';
    help += u'\n' + wrapped(qtTrId("cli.help.description"), m_width - 1) + u'\n';
    help += u'\n' + qtTrId("cli.help.options") + u'\n';

    qsizetype column = 0;
    for (const CliOption& option : m_options)
        column = std::max(column, namesOf(option).size() + 2);
    column = std::min<qsizetype>(column, kMaxNamesColumn);
    for (const CliOption& option : m_options) {
        QString names = namesOf(option);
        // Names too long for the column stand on a line of their own.
        if (names.size() + 2 > column)
            names += u'\n' + QString(column, u' ');
        else
            names = names.leftJustified(column);
        help +=
            names + wrapped(qtTrId(option.helpId), m_width - 1 - int(column), int(column)) + u'\n';
    }
    help += u'\n' + wrapped(qtTrId("cli.help.exitStatus"), m_width - 1) + u'\n';
    return help;
}

QString HelpText::wrapped(const QString& text, int width, int indent)
{
    const QString margin(indent, u' ');
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                lines.append(line);
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines.append(line);
    }
    return lines.join(u'\n' + margin);
}

} // namespace ptcdrop
