// SPDX-License-Identifier: MIT
// The progress line: noted by the batch's threads, drawn by its own.
#include "cli/ProgressLine.h"

#include "cli/Console.h"
#include "format/PathBytes.h"
#include "format/TerminalColumns.h"

#include <QCoreApplication>

#include <algorithm>

namespace ptcdrop {
namespace {

using namespace std::chrono_literals;

constexpr auto kQuietStart = 500ms; // a batch over before this shows no line at all
constexpr auto kRedraw = 100ms;

} // namespace

ProgressLine::ProgressLine(Console& console, std::function<int()> columns)
    : m_console(console), m_columns(std::move(columns)), m_thread([this] { drawLoop(); })
{
}

ProgressLine::~ProgressLine()
{
    stop();
}

void ProgressLine::update(const BatchProgress& progress)
{
    const std::lock_guard lock(m_mutex);
    switch (progress.step) {
    case BatchProgress::Step::Waiting:
        m_waitingFor = progress.fileName;
        m_started = true;
        break;
    case BatchProgress::Step::FileStarted:
        m_waitingFor.clear();
        m_started = true;
        m_index = progress.fileIndex;
        m_count = progress.fileCount;
        m_name = progress.fileName;
        m_done = progress.bytesDone;
        m_total = progress.bytesTotal;
        break;
    case BatchProgress::Step::WithinFile:
        // Files prepared ahead by other threads report too: only the file in hand counts.
        if (m_started && progress.fileIndex == m_index) {
            m_done = progress.bytesDone;
            m_total = progress.bytesTotal;
        }
        break;
    case BatchProgress::Step::Finished:
        m_started = false;
        break;
    }
}

void ProgressLine::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_console.eraseStatus();
}

QString ProgressLine::text(qsizetype index, qsizetype count, const QString& name, qint64 done,
                           qint64 total, int columns)
{
    const QString shown = readableText(name);
    // Every argument in one pass: a "%4" in the name stays as it is.
    const auto compose = [&](const QString& fileName) {
        const QString at = QString::number(index + 1);
        const QString of = QString::number(count);
        if (total <= 0)
            return qtTrId("cli.progress").arg(at, of, fileName);
        const qint64 percent = std::clamp<qint64>(done * 100 / total, 0, 100);
        return qtTrId("cli.progress.percent").arg(at, of, fileName, QString::number(percent));
    };
    // Measured in the terminal's columns (a wide character takes two, a combining mark
    // none). One column is left free: a line that fills the last one wraps on some
    // terminals, and a wrapped line is no longer erased by a carriage return.
    const qsizetype room = std::max(columns - 1, 1);
    QString line = compose(shown);
    const qsizetype over = textColumns(line) - room;
    const qsizetype nameColumns = textColumns(shown);
    if (over > 0 && over + 1 < nameColumns)
        line = compose(QChar(0x2026) + rightColumns(shown, nameColumns - over - 1));
    if (textColumns(line) > room)
        line = leftColumns(line, room);
    return line;
}

QString ProgressLine::waitingText(const QString& folder, int columns)
{
    QString line = qtTrId("cli.progress.waiting").arg(readableText(folder));
    line.truncate(std::max(columns - 1, 1));
    return line;
}

void ProgressLine::drawLoop()
{
    const auto begun = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, kRedraw, [this] { return m_stopping; });
        if (m_stopping || !m_started || std::chrono::steady_clock::now() - begun < kQuietStart)
            continue;
        const qsizetype index = m_index, count = m_count;
        const QString name = m_name;
        const qint64 done = m_done, total = m_total;
        const QString waitingFor = m_waitingFor;
        lock.unlock();
        const QString line = waitingFor.isEmpty()
                                 ? text(index, count, name, done, total, m_columns())
                                 : waitingText(waitingFor, m_columns());
        m_console.drawStatus(line.toUtf8());
        lock.lock();
    }
}

} // namespace ptcdrop
