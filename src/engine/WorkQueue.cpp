// SPDX-License-Identifier: MIT
// The batch's threads: one loop for all of them.
#include "engine/WorkQueue.h"

namespace ptcdrop {

// m_source is set before any thread starts, since each thread's loop reads it; each thread then
// holds the lock and loops until stop() is asked and the queue is empty.
void WorkQueue::start(int threads, Source source)
{
    m_source = std::move(source);
    for (int i = 0; i < threads; ++i) {
        std::optional<fs::Thread> thread = fs::startThread([this] {
            std::unique_lock lock(m_mutex);
            runUntil(
                lock, [this] { return m_stopping && m_tasks.empty(); }, m_source);
        });
        if (!thread)
            break; // refused: the batch goes on with the threads it has
        m_threads.push_back(std::move(*thread));
    }
}

void WorkQueue::stop()
{
    {
        // The flag is set under the lock, so a thread between its done() check and its wait cannot
        // miss this wakeup.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    // This runs outside the lock, because the threads need it to drain the queue before they can
    // end.
    m_threads.clear(); // joins each
}

void WorkQueue::push(Task task)
{
    m_tasks.push_back(std::move(task));
    m_changed.notify_all();
}

void WorkQueue::runUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done,
                         const Source& source)
{
    while (!done()) {
        Task task;
        if (!m_tasks.empty()) {
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        } else if (source && !m_stopping) {
            task = source();
        }
        if (!task) {
            m_changed.wait(lock);
            continue;
        }
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace ptcdrop
