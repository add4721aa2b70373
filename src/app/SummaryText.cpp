// SPDX-License-Identifier: MIT
// The summary of a batch from its outputs, in the string table's words and plural forms.
#include "app/SummaryText.h"

#include "engine/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace ptcdrop {
namespace {

// Up to this many output names are listed for one file; more are shown as a range.
constexpr qsizetype kListedOutputs = 3;

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString outputsOfOneFile(const QList<OutputRecord>& outputs)
{
    if (outputs.size() <= kListedOutputs) {
        QStringList names;
        for (const OutputRecord& output : outputs)
            names.append(fileName(output.path));
        return names.join(QStringLiteral(", "));
    }
    return qtTrId("window.summary.range")
        .arg(fileName(outputs.constFirst().path), fileName(outputs.constLast().path),
             qtTrId("window.summary.outputs", int(outputs.size())));
}

QString whatWasWritten(const BatchSummary& summary, const QList<FileOutcome>& outcomes)
{
    if (summary.outputs.isEmpty())
        return qtTrId("window.summary.nothing");
    QList<const FileOutcome*> written;
    for (const FileOutcome& outcome : outcomes) {
        if (!outcome.records.isEmpty())
            written.append(&outcome);
    }
    if (written.size() == 1)
        return qtTrId("window.summary.one")
            .arg(fileName(written.constFirst()->source),
                 outputsOfOneFile(written.constFirst()->records));

    QSet<QString> folders;
    for (const QString& output : summary.outputs)
        folders.insert(QFileInfo(output).absolutePath());
    const QString where = folders.size() == 1
                              ? QDir::toNativeSeparators(*folders.constBegin())
                              : qtTrId("window.summary.folders", int(folders.size()));
    const qsizetype files = written.isEmpty() ? summary.filesConverted : written.size();
    return qtTrId("window.summary.many")
        .arg(qtTrId("window.summary.files", int(files)),
             qtTrId("window.summary.outputs", int(summary.outputs.size())), where);
}

// What became of the files the outputs replaced: in the trash, or gone without a copy.
QString whatWasReplaced(const QList<FileOutcome>& outcomes)
{
    int trashed = 0;
    int replaced = 0;
    for (const FileOutcome& outcome : outcomes) {
        for (const OutputRecord& record : outcome.records) {
            trashed += record.fate == OutputRecord::Fate::Trashed ? 1 : 0;
            replaced += record.fate == OutputRecord::Fate::Replaced ? 1 : 0;
        }
    }
    QString text;
    if (trashed > 0)
        text += u' ' + qtTrId("window.summary.trashed", trashed);
    if (replaced > 0)
        text += u' ' + qtTrId("window.summary.replaced", replaced);
    return text;
}

// A hint is told in the summary itself when it is the only one; more are counted, and
// the details list below the summary tells each.
QString hintsOf(const QList<FileOutcome>& outcomes)
{
    QList<Alert> hints;
    for (const FileOutcome& outcome : outcomes)
        hints.append(outcome.hints);
    if (hints.isEmpty())
        return QString();
    if (hints.size() == 1)
        return u' ' + messageText(hints.constFirst());
    return u' ' + qtTrId("window.summary.hints", int(hints.size()));
}

} // namespace

QString summaryText(const BatchSummary& summary, const QList<FileOutcome>& outcomes)
{
    QString text = qtTrId(summary.cancelled ? "window.summary.cancelled" : "window.summary.done")
                       .arg(whatWasWritten(summary, outcomes));
    text += whatWasReplaced(outcomes);
    if (summary.alertsShown > 0)
        text += u' ' + qtTrId("window.summary.problems", int(summary.alertsShown));
    return text + hintsOf(outcomes);
}

} // namespace ptcdrop
