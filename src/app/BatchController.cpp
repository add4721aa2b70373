// SPDX-License-Identifier: MIT
// The window's batch runner: worker thread, alert bridge, progress window, cancel and stop.
#include "app/BatchController.h"

#include "app/MessageBoxAlert.h"
#include "app/ProgressWindow.h"
#include "engine/DroppedNames.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace ptcdrop {
namespace {

// How often the progress window is brought up to date.
constexpr int kProgressInterval = 100;

} // namespace

BatchController::BatchController(QWidget* window)
    : QObject(window), m_window(window), m_messageBoxes(std::make_unique<MessageBoxAlert>(window)),
      m_bridge(*m_messageBoxes), m_progressWindow(new ProgressWindow(window))
{
    connect(m_progressWindow, &ProgressWindow::cancelRequested, this, &BatchController::cancel);
    connect(&m_bridge, &AlertBridge::alertOpened, this, &BatchController::alertOpened);
    connect(&m_bridge, &AlertBridge::alertClosed, this, &BatchController::alertClosed);
    m_progressTimer.setInterval(kProgressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &BatchController::showProgress);
}

BatchController::~BatchController()
{
    stop(-1);
}

void BatchController::addWindowAction(QAction* action)
{
    m_messageBoxes->addAction(action);
    m_progressWindow->addAction(action);
}

void BatchController::setAlertPresenter(AlertSink* presenter)
{
    m_bridge.setPresenter(presenter != nullptr ? *presenter : *m_messageBoxes);
}

bool BatchController::start(const QStringList& files)
{
    return startJob(files.size(), [files](Conversion& conversion, AlertSink&) {
        return conversion.convertDrop(files);
    });
}

bool BatchController::startNames(const QList<QByteArray>& names, std::optional<bool> gzip)
{
    return startJob(
        names.size(),
        [names](Conversion& conversion, AlertSink& alerts) {
            return convertDroppedNames(conversion, alerts, names);
        },
        gzip);
}

namespace {

// Passes each alert on and keeps a copy for the window's list of problems.
class RecordingSink : public AlertSink
{
public:
    RecordingSink(AlertSink& shown, std::mutex& mutex, QList<Alert>& recorded)
        : m_shown(shown), m_mutex(mutex), m_recorded(recorded)
    {
    }
    void alert(const Alert& alert) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_recorded.append(alert);
        }
        m_shown.alert(alert);
    }

private:
    AlertSink& m_shown;
    std::mutex& m_mutex;
    QList<Alert>& m_recorded;
};

} // namespace

void BatchController::resetForBatch(qsizetype fileCount)
{
    m_cancel.store(false);
    m_bridge.rearm();
    {
        const std::lock_guard lock(m_progressMutex);
        m_progress = BatchProgress{};
        m_progress.fileCount = fileCount;
        m_begun = false;
        m_workerFinished = false;
        m_workerOutcomes.clear();
        m_workerAlerts.clear();
    }
    m_batchClock.start();
    m_workClock.start();
    m_workedBefore = 0;
    m_alertUp = false;
    // Whatever the last batch left on it (a cancel greys its button out), the window
    // starts afresh.
    m_progressWindow->reset();
}

void BatchController::connectConversion(Conversion& conversion)
{
    conversion.setCancelFlag(&m_cancel);
    // A file an output replaces goes to the desktop trash, whence Undo takes it back.
    conversion.setTrash(true);
    conversion.setFileDone([this](const FileOutcome& outcome) {
        const std::lock_guard lock(m_progressMutex);
        m_workerOutcomes.append(outcome);
    });
    conversion.setProgress([this](const BatchProgress& progress) {
        const std::lock_guard lock(m_progressMutex);
        m_begun = true;
        if (progress.step == BatchProgress::Step::WithinFile &&
            progress.fileIndex != m_progress.fileIndex)
            return; // a file prepared ahead of the one the batch is at
        // Field by field, the name as a copy of its own: text shared with a worker's
        // temporary would be released on whichever thread lets go of it last.
        const QString name = m_progress.fileName == progress.fileName
                                 ? m_progress.fileName
                                 : QString(progress.fileName.constData(), progress.fileName.size());
        m_progress =
            BatchProgress{progress.step,      progress.fileIndex,  progress.fileCount,    name,
                          progress.bytesDone, progress.bytesTotal, progress.piecesWritten};
    });
}

void BatchController::runJob(const Job& job, std::optional<bool> gzip, int jobs, AlertSink& shown)
{
    RecordingSink alerts(shown, m_progressMutex, m_workerAlerts);
    // A batch's own switch (a hand-over's --gzip or --no-gzip) holds for its files only.
    Conversion conversion(alerts, [this, gzip] { return gzip ? *gzip : m_gzip.load(); });
    conversion.setJobs(jobs > 0 ? jobs : QThread::idealThreadCount());
    connectConversion(conversion);
    const BatchSummary summary = job(conversion, alerts);
    {
        const std::lock_guard lock(m_progressMutex);
        m_workerSummary = summary;
        m_workerFinished = true;
        m_workerFinishedChanged.notify_all();
    }
    QMetaObject::invokeMethod(this, "workerDone", Qt::QueuedConnection);
}

bool BatchController::startJob(qsizetype fileCount, Job job, std::optional<bool> gzip)
{
    if (isRunning())
        return false;
    resetForBatch(fileCount);
    const auto work = [this, job = std::move(job), gzip, jobs = m_jobs](AlertSink& alerts) {
        runJob(job, gzip, jobs, alerts);
    };
    std::optional<fs::Thread> worker = fs::startThread([this, work] { work(m_bridge); });
    m_running = true;
    m_onThisThread = !worker;
    if (worker)
        m_thread = std::move(*worker);

    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_progressTimer.start();
    emit runningChanged(true);
    // The system refused a thread (a process limit, no memory for a stack): the batch runs
    // here, the window answering only while an alert is up, rather than not at all.
    if (m_onThisThread)
        work(m_bridge.presenter());
    return true;
}

void BatchController::cancel()
{
    if (!isRunning())
        return;
    m_cancel.store(true);
    m_bridge.release();
    m_progressWindow->showStopping();
}

bool BatchController::stop(int milliseconds)
{
    if (!isRunning())
        return true;
    cancel();
    // The batch runs on this thread, below this call: it ends once the call returns.
    if (m_onThisThread)
        return false;
    {
        std::unique_lock lock(m_progressMutex);
        const auto finished = [this] { return m_workerFinished; };
        if (milliseconds < 0)
            m_workerFinishedChanged.wait(lock, finished);
        else if (!m_workerFinishedChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                                   finished))
            return false;
    }
    m_thread.join();
    m_running = false;
    // The worker's own word on its end is still queued; the batch ends here instead.
    endBatch();
    return true;
}

void BatchController::workerDone()
{
    if (!isRunning())
        return; // already ended by stop()
    m_thread.join();
    m_running = false;
    m_onThisThread = false;
    {
        const std::lock_guard lock(m_progressMutex);
        m_summary = m_workerSummary;
        m_outcomes = m_workerOutcomes;
        m_alerts = m_workerAlerts;
    }
    endBatch();
    emit finished(m_summary);
}

void BatchController::endBatch()
{
    m_duration = m_batchClock.elapsed();
    m_progressTimer.stop();
    m_progressWindow->hide();
    QApplication::restoreOverrideCursor();
    emit runningChanged(false);
}

qint64 BatchController::workedTime() const
{
    return m_workedBefore + (m_alertUp ? 0 : m_workClock.elapsed());
}

void BatchController::alertOpened()
{
    if (!isRunning() || m_alertUp)
        return;
    m_workedBefore += m_workClock.elapsed();
    m_alertUp = true;
}

void BatchController::alertClosed()
{
    if (!m_alertUp)
        return;
    m_alertUp = false;
    m_workClock.start();
}

void BatchController::showProgress()
{
    if (workedTime() < m_progressDelay)
        return;
    if (m_cancel.load())
        return; // "stopping" stays up until the batch has ended
    BatchProgress progress;
    {
        const std::lock_guard lock(m_progressMutex);
        // A batch refused before its first file (a folder among the files) has nothing
        // to show progress of.
        if (!m_begun)
            return;
        progress = m_progress;
        // A copy of its own: the worker's next update then never releases text this
        // thread still holds.
        progress.fileName = QString(m_progress.fileName.constData(), m_progress.fileName.size());
    }
    if (progress.step == BatchProgress::Step::Finished)
        return;
    if (!m_progressWindow->isVisible() && m_window != nullptr) {
        // Centred on the main window.
        m_progressWindow->adjustSize();
        const QRect frame = m_window->frameGeometry();
        m_progressWindow->move(frame.center() - m_progressWindow->rect().center());
    }
    m_progressWindow->show(progress);
}

} // namespace ptcdrop
