// SPDX-License-Identifier: MIT
// The part of the window under the switch: the summary, its details, Undo and notices.
#pragma once

#include "app/BatchSession.h"
#include "engine/BatchTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QAbstractButton;
class QAction;
class QLabel;
class QListWidget;
class QWidget;
class SummaryAnnouncement;

namespace ptcdrop {

class BatchController;

// Keeps what the batches since the window was last idle did and shows it: the summary, a
// list of every problem and hint (file and text, no dialog), Show Outputs, and Undo of the
// last batch until the next one starts. When the window becomes idle, the summary is
// announced to assistive technology.
class SummaryPanel : public QObject
{
    Q_OBJECT

public:
    struct Widgets
    {
        QLabel* summary;
        QListWidget* details;
        QLabel* notice;
        QAbstractButton* showOutputs;
        QAbstractButton* undoButton;
        QAction* undoAction;
    };
    SummaryPanel(const Widgets& widgets, QWidget* window);

    // A batch starts: a new session when the window was idle; the last batch can no longer
    // be undone.
    void batchStarted();
    // The batch that `batches` last ran has ended; `idle` when no other follows it.
    void batchFinished(const BatchController& batches, bool idle);
    // The batch was started from the keyboard: its end moves the focus to the summary.
    void setKeyboardStart(bool keyboard) { m_keyboardStart = keyboard; }

    const BatchSession& session() const { return m_session; }
    // The session's outputs that are still the batches' own: not taken back by Undo.
    QStringList outputs() const;
    // A word in the window on something that needed no dialog (Undo's result, no file
    // manager); empty hides it.
    void showNotice(const QString& text);
    // Edit › Undo: takes back the last batch's outputs, or says that there is nothing to undo.
    void undo();

private:
    void showSession();
    void announce();
    void setUndoable(const QList<FileOutcome>& outcomes);

    Widgets m_widgets;
    QPointer<QWidget> m_window;
    SummaryAnnouncement* m_announcement;
    BatchSession m_session;
    bool m_sessionOpen = false;
    bool m_keyboardStart = false;
    // The last batch's outputs, file by file, while it can be undone.
    QList<QList<OutputRecord>> m_undoable;
    // Outputs of this session that Undo took back: Show Outputs no longer shows them.
    QSet<QString> m_takenBack;
};

} // namespace ptcdrop
