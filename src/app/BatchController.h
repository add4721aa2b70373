// SPDX-License-Identifier: MIT
// Runs the window's batches on a worker thread: one at a time, with progress and Cancel.
#pragma once

#include "app/AlertBridge.h"
#include "engine/Conversion.h"
#include "platform/FileSystem.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QAction;
class QWidget;

namespace ptcdrop {

class MessageBoxAlert;
class ProgressWindow;

// Owns everything a running batch needs on the window's side. The worker gets plain values
// only: the mirrored gzip switch, the cancel flag, and the alert bridge; widgets stay on the
// GUI thread. Every alert is still shown by the GUI thread, one at a time and in batch order,
// with the batch waiting for it.
class BatchController : public QObject
{
    Q_OBJECT

public:
    // Alerts and the progress window are centred on `window`.
    explicit BatchController(QWidget* window);
    // Stops a running batch and waits for the worker.
    ~BatchController() override;

    // Where alerts are shown, on the GUI thread; nullptr restores the message boxes. Not owned.
    void setAlertPresenter(AlertSink* presenter);
    // An action whose shortcut must work while an alert or the progress window has the
    // keyboard (Quit). Not owned.
    void addWindowAction(QAction* action);
    // How long a batch works before the progress window appears: the time an alert waits for
    // the user does not count, and a batch refused before its first file never shows it.
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }
    // How many files the worker converts at once (the results and alerts come in batch
    // order all the same); one per core unless set.
    void setJobs(int jobs) { m_jobs = jobs; }

    bool isRunning() const { return m_running; }
    // The gzip switch as the worker reads it, once per file.
    bool gzip() const { return m_gzip.load(); }
    const BatchSummary& lastSummary() const { return m_summary; }
    // What became of each file of the last batch that ended, in batch order.
    const QList<FileOutcome>& lastOutcomes() const { return m_outcomes; }
    // Every alert the last batch that ended raised, in the order raised, shown or not.
    const QList<Alert>& lastAlerts() const { return m_alerts; }
    // How long the last batch that ended took, alerts included.
    qint64 lastDuration() const { return m_duration; }

    // Converts `files` as one drop; false, and nothing done, while a batch runs.
    bool start(const QStringList& files);
    // The same for files named by native bytes (a file: URL's, a command line's): a name
    // that is not text refuses the batch with a "Name" alert. `gzip`, when given, is the
    // switch for this batch's files alone; without it the window's switch applies.
    bool startNames(const QList<QByteArray>& names, std::optional<bool> gzip = std::nullopt);
    // Runs `job` on the worker with a conversion set up as for a drop (alerts, gzip switch,
    // cancel flag, progress, the trash for replaced files), for work other than a drop;
    // false while a batch runs.
    using Job = std::function<BatchSummary(Conversion& conversion, AlertSink& alerts)>;
    bool startJob(qsizetype fileCount, Job job, std::optional<bool> gzip = std::nullopt);
    // Asks the running batch to stop: the file in hand leaves nothing behind.
    void cancel();
    // Cancels and waits up to `milliseconds` for the worker; true when it has ended.
    bool stop(int milliseconds);

    ProgressWindow* progressWindow() const { return m_progressWindow; }

public slots:
    void setGzip(bool on) { m_gzip.store(on); }

signals:
    void runningChanged(bool running);
    void finished(const ptcdrop::BatchSummary& summary);

private:
    // GUI thread, invoked by name once the worker is done: the summary comes through the
    // mutex below, not through the event queue.
    Q_INVOKABLE void workerDone();
    // The controller's state for a new batch of `fileCount` files.
    void resetForBatch(qsizetype fileCount);
    // The worker's whole run: a conversion set up for the window, then `job`.
    void runJob(const Job& job, std::optional<bool> gzip, int jobs, AlertSink& alerts);
    void connectConversion(Conversion& conversion);
    void showProgress();
    void endBatch();
    // The time the running batch has worked so far, the time alerts waited not counted.
    qint64 workedTime() const;
    void alertOpened();
    void alertClosed();

    QPointer<QWidget> m_window;
    std::unique_ptr<MessageBoxAlert> m_messageBoxes;
    AlertBridge m_bridge;
    ProgressWindow* m_progressWindow; // a child of the window
    QTimer m_progressTimer;
    int m_progressDelay = 500;
    int m_jobs = 0; // 0: one per core

    std::atomic<bool> m_gzip{false};
    std::atomic<bool> m_cancel{false};
    fs::Thread m_thread;
    bool m_running = false;
    // No worker could be started: the batch runs on the GUI thread, its alerts shown there.
    bool m_onThisThread = false;
    QElapsedTimer m_batchClock; // since the start
    QElapsedTimer m_workClock;  // since the start or the last alert's end
    qint64 m_workedBefore = 0;  // worked up to the last alert
    bool m_alertUp = false;
    qint64 m_duration = 0;
    BatchSummary m_summary;
    QList<FileOutcome> m_outcomes;
    QList<Alert> m_alerts;

    // The worker's latest word on where it stands, read by the progress timer.
    std::mutex m_progressMutex;
    BatchProgress m_progress;
    bool m_begun = false; // the batch has reached its first file
    BatchSummary m_workerSummary;
    QList<FileOutcome> m_workerOutcomes;
    QList<Alert> m_workerAlerts;
    bool m_workerFinished = false;
    std::condition_variable m_workerFinishedChanged;
};

} // namespace ptcdrop
