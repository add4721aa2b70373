// SPDX-License-Identifier: MIT
// The threads of a batch and the one queue of work they share.
#pragma once

#include "platform/FileSystem.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace ptcdrop {

// Every thread that waits for something in a batch runs queued work meanwhile, so that no
// core sits idle while there is work: one loop, runUntil(), serves the pool's threads, the
// thread that commits and a file waiting for its pieces alike. A thread the system refuses
// means fewer threads, down to none (the calling thread then does everything).
class WorkQueue
{
public:
    using Task = std::function<void()>;
    // Asked under the lock, when no task is queued, for more work (a file to prepare, say);
    // an empty task when there is none.
    using Source = std::function<Task()>;

    WorkQueue() = default;
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;
    ~WorkQueue() { stop(); }

    // Starts up to `threads` threads that run queued work, else what `source` gives.
    void start(int threads, Source source = {});
    // Lets the threads finish the queued work and joins them.
    void stop();
    int threads() const { return int(m_threads.size()); }

    std::mutex& mutex() { return m_mutex; }
    // Queues `task` for any thread; the lock must be held.
    void push(Task task);
    // Wakes every waiting thread: something they wait for may have changed. Lock held.
    void notifyAll() { m_changed.notify_all(); }
    // Until `done()` holds (asked under the lock): runs a queued task, else one from
    // `source`, else waits. Tasks run without the lock.
    void runUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done,
                  const Source& source = {});

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    std::vector<fs::Thread> m_threads;
    Source m_source;
    bool m_stopping = false;
};

} // namespace ptcdrop
