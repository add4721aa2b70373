// SPDX-License-Identifier: MIT
// Lines about each file of a batch, in batch order.
#include "cli/FileReport.h"

#include "cli/Console.h"
#include "engine/Messages.h"
#include "format/PathBytes.h"

namespace ptcdrop {
namespace {

// "SOURCE: TEXT" for each hint of the file: what the user should know that is no problem.
QByteArray hintLines(const FileOutcome& outcome)
{
    QByteArray lines;
    for (const Alert& hint : outcome.hints)
        lines += (readableText(hint.file) + QLatin1StringView(": ") + messageText(hint) + u'\n')
                     .toUtf8();
    return lines;
}

} // namespace

FileReport::FileReport(AlertSink& shown, Console& console, Form form, bool dryRun)
    : m_shown(shown), m_console(console), m_form(form), m_json(dryRun)
{
}

void FileReport::alert(const Alert& alert)
{
    m_pending.append(alert);
    m_shown.alert(alert);
}

void FileReport::fileDone(const FileOutcome& outcome)
{
    const QList<Alert> problems = std::exchange(m_pending, {});
    QByteArray lines;
    const QString source = readableText(outcome.source);
    switch (m_form) {
    case Form::Quiet:
        return;
    case Form::Verbose:
        for (const QString& output : outcome.outputs)
            lines += (source + QLatin1StringView(" -> ") + readableText(output) + u'\n').toUtf8();
        lines += hintLines(outcome);
        break;
    case Form::Planned:
        for (const OutputRecord& output : outcome.records)
            lines += (qtTrId(output.replaced ? "cli.plan.replaces" : "cli.plan.new")
                          .arg(source, readableText(output.path)) +
                      u'\n')
                         .toUtf8();
        lines += hintLines(outcome);
        break;
    case Form::Json:
        lines = JsonReport::line(m_json.file(outcome, problems));
        break;
    }
    if (!lines.isEmpty())
        m_console.printOut(lines);
}

void FileReport::finish()
{
    const QList<Alert> problems = std::exchange(m_pending, {});
    if (m_form == Form::Json && !problems.isEmpty())
        m_console.printOut(JsonReport::line(m_json.refusal(problems)));
}

} // namespace ptcdrop
