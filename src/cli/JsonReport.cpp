// SPDX-License-Identifier: MIT
// The JSON objects of --json for a conversion or a join.
#include "cli/JsonReport.h"

#include "engine/Messages.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ptcdrop {
namespace {

// Maps an output's fate to its JSON name. Fate::New alone defers to the replaced flag, so a record
// with Fate::New and replaced true prints "replaced", and one with replaced false prints "new".
QString fateName(OutputRecord::Fate fate, bool replaced)
{
    switch (fate) {
    case OutputRecord::Fate::Replaced:
        return QStringLiteral("replaced");
    case OutputRecord::Fate::Trashed:
        return QStringLiteral("trashed");
    case OutputRecord::Fate::Unchanged:
        return QStringLiteral("unchanged");
    case OutputRecord::Fate::New:
        break;
    }
    return replaced ? QStringLiteral("replaced") : QStringLiteral("new");
}

// Action::None, and any value outside the listed cases, falls out of the switch and prints "none".
QString actionName(FileOutcome::Action action)
{
    switch (action) {
    case FileOutcome::Action::Packed:
        return QStringLiteral("packed");
    case FileOutcome::Action::Unpacked:
        return QStringLiteral("unpacked");
    case FileOutcome::Action::ProgramText:
        return QStringLiteral("programText");
    case FileOutcome::Action::Joined:
        return QStringLiteral("joined");
    case FileOutcome::Action::None:
        break;
    }
    return QStringLiteral("none");
}

// A message as the problems and the hints list it: its key, argument, text and file.
QJsonObject alertObject(const Alert& alert)
{
    // An absent argument and an empty file name both become JSON null rather than being left out,
    // so every alert object carries all four keys. The text is rendered through messageText() at
    // report time.
    return QJsonObject{{QStringLiteral("key"), alert.key},
                       {QStringLiteral("argument"), alert.argument ? QJsonValue(*alert.argument)
                                                                   : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("text"), messageText(alert)},
                       {QStringLiteral("file"), alert.file.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                     : QJsonValue(alert.file)}};
}

} // namespace

QJsonObject JsonReport::file(const FileOutcome& outcome, const QList<Alert>& problems) const
{
    // The index goes out as a 64-bit JSON number. The outcome's source, action, records and hints
    // are passed through unchanged; only the problems come from the caller.
    return object(QJsonValue(qint64(outcome.index)), outcome.source, outcome.action,
                  outcome.records, problems, outcome.hints);
}

QJsonObject JsonReport::refusal(const QList<Alert>& problems) const
{
    // A refusal has null index and source, action "none", and empty outputs and hints. Only the
    // problems array is filled.
    return object(QJsonValue::Null, QJsonValue::Null, FileOutcome::Action::None, {}, problems, {});
}

QByteArray JsonReport::line(const QJsonObject& object)
{
    // Compact form keeps one object on one line, and the appended '\n' ends it, giving one object
    // per line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Both file() and refusal() build their objects here, so both kinds share one shape. dryRun is the
// flag fixed at construction, the same for every object of one report.
QJsonObject JsonReport::object(const QJsonValue& index, const QJsonValue& source,
                               FileOutcome::Action action, const QList<OutputRecord>& outputs,
                               const QList<Alert>& problems, const QList<Alert>& hints) const
{
    QJsonArray written;
    // trashedTo is null unless the output was moved to the trash. The fate name is derived from
    // both the fate and the replaced flag.
    for (const OutputRecord& output : outputs)
        written.append(QJsonObject{{QStringLiteral("path"), output.path},
                                   {QStringLiteral("size"), output.size},
                                   {QStringLiteral("replaced"), output.replaced},
                                   {QStringLiteral("fate"), fateName(output.fate, output.replaced)},
                                   {QStringLiteral("trashedTo"),
                                    output.trashedTo.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(output.trashedTo)}});
    QJsonArray told;
    for (const Alert& alert : problems)
        told.append(alertObject(alert));
    QJsonArray hinted;
    for (const Alert& hint : hints)
        hinted.append(alertObject(hint));
    return QJsonObject{{QStringLiteral("index"), index},
                       {QStringLiteral("source"), source},
                       {QStringLiteral("action"), actionName(action)},
                       {QStringLiteral("dryRun"), m_dryRun},
                       {QStringLiteral("outputs"), written},
                       {QStringLiteral("problems"), told},
                       {QStringLiteral("hints"), hinted}};
}

} // namespace ptcdrop
