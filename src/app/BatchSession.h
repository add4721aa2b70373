// SPDX-License-Identifier: MIT
// What the window tells of the batches run since it was last idle: summary, problems, hints.
#pragma once

#include "engine/Alert.h"
#include "engine/BatchTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ptcdrop {

// Files handed over while a batch runs make batches of their own; the window's closing word
// covers all of them, so that a hand-over never hides what the batch before it did.
class BatchSession
{
public:
    // Forgets the batches before: the window was idle.
    void clear();
    void add(const BatchSummary& summary, const QList<FileOutcome>& outcomes,
             const QList<Alert>& alerts, qint64 duration);

    bool isEmpty() const { return m_batches == 0; }
    const BatchSummary& summary() const { return m_summary; }
    const QList<FileOutcome>& outcomes() const { return m_outcomes; }
    // How long the batches took together.
    qint64 duration() const { return m_duration; }

    // The summary line, from the string table (see summaryText()).
    QString text() const;
    // One line per problem and per hint, in the order they came: "FILE: TEXT", the file
    // escaped as messages show names; the text alone where a message is about no file.
    QStringList details() const;

private:
    int m_batches = 0;
    BatchSummary m_summary;
    QList<FileOutcome> m_outcomes;
    QList<Alert> m_alerts;
    qint64 m_duration = 0;
};

} // namespace ptcdrop
