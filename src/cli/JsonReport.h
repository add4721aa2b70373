// SPDX-License-Identifier: MIT
// What became of each file of a conversion or a join, as one JSON object per line.
#pragma once

#include "engine/Alert.h"
#include "engine/BatchTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace ptcdrop {

// The objects --json prints; their fields are listed in the manual page. Every object has
// the same fields, so that a script need not test for them.
class JsonReport
{
public:
    explicit JsonReport(bool dryRun) : m_dryRun(dryRun) {}

    // A file the batch reached, with the alerts raised for it and its hints.
    QJsonObject file(const FileOutcome& outcome, const QList<Alert>& problems) const;
    // Alerts that concern no one file: the batch was refused whole (a folder among the files,
    // a name that is not text). "index" and "source" are null.
    QJsonObject refusal(const QList<Alert>& problems) const;

    // One object as one line, line break included.
    static QByteArray line(const QJsonObject& object);

private:
    QJsonObject object(const QJsonValue& index, const QJsonValue& source,
                       FileOutcome::Action action, const QList<OutputRecord>& outputs,
                       const QList<Alert>& problems, const QList<Alert>& hints) const;

    bool m_dryRun;
};

} // namespace ptcdrop
