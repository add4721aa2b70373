// SPDX-License-Identifier: MIT
// The self-rewriting progress line of a batch on a terminal.
#pragma once

#include "engine/BatchTypes.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ptcdrop {

class Console;

// Shows "File i of n: name, p%" on the console's status line while a batch runs, once it
// has run for half a second, redrawn at most ten times a second by a thread of its own;
// the line is erased when the batch is over. update() is the batch's progress callback.
class ProgressLine
{
public:
    // `columns` gives the terminal's width each time the line is drawn.
    ProgressLine(Console& console, std::function<int()> columns);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Cheap and safe from any thread: it only notes where the batch stands.
    // The line while the commit waits for another run's commit into `folder`.
    static QString waitingText(const QString& folder, int columns);
    void update(const BatchProgress& progress);
    // Stops drawing and erases the line; also done on destruction.
    void stop();

    // The line for a state, cut to fit `columns` (the name gives way first).
    static QString text(qsizetype index, qsizetype count, const QString& name, qint64 done,
                        qint64 total, int columns);

private:
    void drawLoop();

    Console& m_console;
    std::function<int()> m_columns;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_started = false; // a file has been reached
    qsizetype m_index = 0;
    qsizetype m_count = 0;
    QString m_name;
    QString m_waitingFor; // the folder another run's commit holds, while waiting for it
    qint64 m_done = 0;
    qint64 m_total = 0;
    std::thread m_thread; // last: it starts once the rest is in place
};

} // namespace ptcdrop
