// SPDX-License-Identifier: MIT
// Test fixture: a Conversion whose alerts, gzip switch reads and progress land in one log.
#pragma once

#include "engine/Alert.h"
#include "engine/Conversion.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

// Records every alert as "Key argument", and everything the batch reports, in order, so a
// test can see not only what was said but when: "progress 1/3", "switch", "alert Save X".
class ConversionHarness : public ptcdrop::AlertSink
{
public:
    ConversionHarness() : conversion(*this, [this] { return readSwitch(); })
    {
        conversion.setProgress([this](const ptcdrop::BatchProgress& progress) {
            // Only the steps that come in batch order; in-file steps may come from any thread.
            if (progress.step != ptcdrop::BatchProgress::Step::WithinFile)
                note(QStringLiteral("progress %1/%2")
                               .arg(progress.fileIndex)
                               .arg(progress.fileCount));
        });
        conversion.setFileDone([this](const ptcdrop::FileOutcome& outcome) {
            QString line = QString::number(outcome.index);
            for (const QString& output : outcome.outputs)
                line += u' ' + output.section(u'/', -1);
            outcomes.append(line);
            outputs.append(outcome.outputs);
            for (const ptcdrop::Alert& hint : outcome.hints)
                hints.append(hint.file + u' ' + hint.key + u' ' +
                             hint.argument.value_or(QString()));
        });
    }
    ConversionHarness(const ConversionHarness&) = delete;
    ConversionHarness& operator=(const ConversionHarness&) = delete;

    void alert(const ptcdrop::Alert& alert) override
    {
        QString line = alert.key;
        if (alert.argument)
            line += u' ' + *alert.argument;
        alerts.append(line);
        alertFiles.append(alert.file);
        note(QStringLiteral("alert ") + line);
    }

    // The switch gives the queued states first, one per read, then `gzip`.
    // With several jobs the switch is read on whichever thread prepares a file.
    bool readSwitch()
    {
        const std::lock_guard lock(m_mutex);
        ++switchReads;
        log.append(QStringLiteral("switch"));
        return queuedSwitch.isEmpty() ? gzip : queuedSwitch.takeFirst();
    }

    bool gzip = false;
    QList<bool> queuedSwitch;
    int switchReads = 0;
    QStringList alerts;
    QStringList alertFiles; // the file each alert is about, in the same order
    QStringList log;
    // Each file's outcome as "index OUTPUT...", and every output path told, in order.
    QStringList outcomes;
    QStringList outputs;
    // Each hint of an outcome as "FILE Key argument".
    QStringList hints;
    ptcdrop::Conversion conversion;

private:
    void note(const QString& line)
    {
        const std::lock_guard lock(m_mutex);
        log.append(line);
    }
    std::mutex m_mutex;
};
