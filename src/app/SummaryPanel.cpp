// SPDX-License-Identifier: MIT
// The summary under the switch: the session's text, its details list, Undo and notices.
#include "app/SummaryPanel.h"

#include "app/BatchController.h"
#include "app/SummaryAnnouncement.h"
#include "engine/Messages.h"
#include "engine/Undo.h"
#include "format/PathBytes.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>

namespace ptcdrop {

SummaryPanel::SummaryPanel(const Widgets& widgets, QWidget* window)
    : QObject(window), m_widgets(widgets), m_window(window),
      m_announcement(new SummaryAnnouncement(widgets.summary->parentWidget()))
{
    // Outside the layout: it takes no room, not even the layout's spacing.
    m_announcement->setObjectName(QStringLiteral("summaryAnnouncement"));
    m_widgets.details->hide();
    m_widgets.notice->hide();
    m_widgets.undoButton->hide();
    m_widgets.undoAction->setEnabled(true); // says so when there is nothing to undo
    connect(m_widgets.undoAction, &QAction::triggered, this, &SummaryPanel::undo);
    connect(m_widgets.undoButton, &QAbstractButton::clicked, this, &SummaryPanel::undo);
}

void SummaryPanel::batchStarted()
{
    if (!m_sessionOpen) {
        m_session.clear();
        m_takenBack.clear();
        m_sessionOpen = true;
    }
    m_undoable.clear();
    m_widgets.undoButton->hide();
    showNotice(QString());
}

void SummaryPanel::batchFinished(const BatchController& batches, bool idle)
{
    m_session.add(batches.lastSummary(), batches.lastOutcomes(), batches.lastAlerts(),
                  batches.lastDuration());
    // Undo takes back the last batch only, and only until the next one starts.
    setUndoable(idle ? batches.lastOutcomes() : QList<FileOutcome>());
    showSession();
    if (idle) {
        m_sessionOpen = false;
        announce();
    }
}

void SummaryPanel::setUndoable(const QList<FileOutcome>& outcomes)
{
    m_undoable.clear();
    for (const FileOutcome& outcome : outcomes) {
        bool takesBack = false;
        for (const OutputRecord& record : outcome.records)
            takesBack = takesBack || record.fate == OutputRecord::Fate::New ||
                        record.fate == OutputRecord::Fate::Trashed;
        if (takesBack)
            m_undoable.append(outcome.records);
    }
    m_widgets.undoButton->setVisible(!m_undoable.isEmpty());
}

void SummaryPanel::showSession()
{
    const QString text = m_session.text();
    // The label tells assistive technology of its new name itself.
    m_widgets.summary->setText(text);
    m_widgets.summary->setToolTip(text);
    // A Tab stop once there is something to read.
    m_widgets.summary->setFocusPolicy(Qt::StrongFocus);
    m_widgets.showOutputs->setVisible(!outputs().isEmpty());
    m_widgets.details->clear();
    m_widgets.details->addItems(m_session.details());
    m_widgets.details->setVisible(m_widgets.details->count() > 0);
}

void SummaryPanel::announce()
{
    m_announcement->announce(m_widgets.summary->text());
    // A keyboard user finds the summary where the focus is, and hears it as it gets there
    // (once the window is active again, when it is not).
    if (m_keyboardStart)
        m_widgets.summary->setFocus(Qt::OtherFocusReason);
    m_keyboardStart = false;
}

QStringList SummaryPanel::outputs() const
{
    QStringList left = m_session.summary().outputs;
    left.removeIf([this](const QString& path) { return m_takenBack.contains(path); });
    return left;
}

void SummaryPanel::showNotice(const QString& text)
{
    m_widgets.notice->setText(text);
    m_widgets.notice->setVisible(!text.isEmpty());
}

namespace {

// Undo's closing word: what it took back, what it kept and why, what failed.
QString undoText(const UndoResult& result)
{
    QStringList parts{qtTrId("window.undo.done")
                          .arg(qtTrId("window.undo.removed", int(result.removed)),
                               qtTrId("window.undo.restored", int(result.restored)))};
    if (!result.kept.isEmpty()) {
        QStringList names;
        for (const QString& kept : result.kept)
            names.append(readableText(QFileInfo(kept).fileName()));
        parts.append(qtTrId("window.undo.kept", int(result.kept.size()))
                         .arg(names.join(QStringLiteral(", "))));
    }
    for (const Alert& problem : result.problems)
        parts.append(problem.file.isEmpty()
                         ? messageText(problem)
                         : qtTrId("window.details.item")
                               .arg(readableText(problem.file), messageText(problem)));
    return parts.join(u' ');
}

} // namespace

void SummaryPanel::undo()
{
    if (m_undoable.isEmpty()) {
        showNotice(qtTrId("window.undo.nothing"));
        return;
    }
    const UndoResult result = undoOutputs(std::exchange(m_undoable, {}));
    m_widgets.undoButton->hide();
    for (const QString& path : result.takenBack)
        m_takenBack.insert(path);
    m_widgets.showOutputs->setVisible(!outputs().isEmpty());
    showNotice(undoText(result));
}

} // namespace ptcdrop
