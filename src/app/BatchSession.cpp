// SPDX-License-Identifier: MIT
// The batches since the window was last idle, merged for the summary and its details.
#include "app/BatchSession.h"

#include "app/SummaryText.h"
#include "engine/Messages.h"
#include "format/PathBytes.h"

namespace ptcdrop {
namespace {

QString detailLine(const Alert& alert)
{
    const QString text = messageText(alert);
    if (alert.file.isEmpty())
        return text;
    return qtTrId("window.details.item").arg(readableText(alert.file), text);
}

} // namespace

// Assigning a default-constructed session zeroes every count, list and duration at once, so
// isEmpty() holds again.
void BatchSession::clear()
{
    *this = BatchSession{};
}

void BatchSession::add(const BatchSummary& summary, const QList<FileOutcome>& outcomes,
                       const QList<Alert>& alerts, qint64 duration)
{
    ++m_batches;
    m_summary.filesConverted += summary.filesConverted;
    m_summary.outputsWritten += summary.outputsWritten;
    m_summary.alertsShown += summary.alertsShown;
    // Once any merged batch was cancelled, the session stays marked cancelled, even if later
    // batches ran to the end.
    m_summary.cancelled = m_summary.cancelled || summary.cancelled;
    m_summary.outputs.append(summary.outputs);
    m_outcomes.append(outcomes);
    m_alerts.append(alerts);
    m_duration += duration;
}

QString BatchSession::text() const
{
    return summaryText(m_summary, m_outcomes);
}

QStringList BatchSession::details() const
{
    QStringList lines;
    // All alerts from every batch come first, then all hints, each group in the order it was
    // added.
    for (const Alert& alert : m_alerts)
        lines.append(detailLine(alert));
    for (const FileOutcome& outcome : m_outcomes) {
        // Each hint is taken by value, so filling in its file leaves the stored outcome untouched;
        // a hint naming no file is shown under the outcome's source file.
        for (Alert hint : outcome.hints) {
            if (hint.file.isEmpty())
                hint.file = outcome.source;
            lines.append(detailLine(hint));
        }
    }
    return lines;
}

} // namespace ptcdrop
