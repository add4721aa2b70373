// SPDX-License-Identifier: MIT
// Lines about each file of a batch, in batch order.
#include "cli/FileReport.h"

#include "cli/Console.h"
#include "engine/Messages.h"
#include "format/PathBytes.h"

namespace ptcdrop {
namespace {

// "SOURCE -> OUTPUT (what became of the name)": what a run did, or in a plan would do.
const char* fateText(const OutputRecord& output, bool planned)
{
    switch (output.fate) {
    case OutputRecord::Fate::Unchanged:
        return planned ? "cli.plan.unchanged" : "cli.done.unchanged";
    case OutputRecord::Fate::Trashed:
        return planned ? "cli.plan.replaces" : "cli.done.trashed";
    case OutputRecord::Fate::Replaced:
        return planned ? "cli.plan.replaces" : "cli.done.replaced";
    case OutputRecord::Fate::New:
        break;
    }
    // A plan of the commit before fates were told has only the flag.
    if (output.replaced)
        return planned ? "cli.plan.replaces" : "cli.done.replaced";
    return planned ? "cli.plan.new" : "cli.done.new";
}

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
    case Form::Planned:
        for (const OutputRecord& output : outcome.records)
            lines += (qtTrId(fateText(output, m_form == Form::Planned))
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
