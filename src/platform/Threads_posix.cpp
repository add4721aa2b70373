// SPDX-License-Identifier: MIT
// Threads and the descriptor budget on POSIX.
#include "platform/Threads.h"

#include "platform/CleanupList_posix.h"
#include "platform/FileReading.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace ptcdrop::fs {

struct Thread::State
{
    std::function<void()> run;
    pthread_t thread{};
};

Thread::Thread(Thread&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)) {}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        join();
        m_state = std::exchange(other.m_state, nullptr);
    }
    return *this;
}

Thread::~Thread()
{
    join();
}

void Thread::join()
{
    if (!m_state)
        return;
    ::pthread_join(m_state->thread, nullptr);
    delete m_state;
    m_state = nullptr;
}

std::optional<Thread> startThread(std::function<void()> run)
{
    auto* state = new (std::nothrow) Thread::State{std::move(run), {}};
    if (!state)
        return std::nullopt;
    // The new thread inherits the creating thread's mask: blocked around its creation.
    const sigset_t set = detail::interruptSet();
    sigset_t saved;
    ::pthread_sigmask(SIG_BLOCK, &set, &saved);
    const int error = ::pthread_create(
        &state->thread, nullptr,
        [](void* argument) -> void* {
            static_cast<Thread::State*>(argument)->run();
            return nullptr;
        },
        state);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (error != 0) {
        delete state;
        return std::nullopt;
    }
    Thread thread;
    thread.m_state = state;
    return thread;
}

static qint64 descriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return qint64(std::min<rlim_t>(limit.rlim_cur, rlim_t(1) << 30));
}

// How many descriptors are open now: the entries of /proc/self/fd (the listing's own one
// left out), else a probe of the lowest ones, where a process's descriptors are.
static qint64 descriptorsOpen(qint64 limit)
{
#ifndef PTCDROP_PORTABLE
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        qint64 count = -1; // the listing's own descriptor
        while (const dirent* entry = ::readdir(listing)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        ::closedir(listing);
        if (count >= 0)
            return count;
    }
#endif
    qint64 count = 0;
    for (int fd = 0; fd < std::min<qint64>(limit, 4096); ++fd)
        count += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
}

qint64 descriptorBudget()
{
    const qint64 limit = descriptorLimit();
    return std::max<qint64>(0, limit - descriptorsOpen(limit));
}

void reserveDescriptors(qint64 count)
{
    count = std::min(count, descriptorLimit());
    if (count <= 64)
        return; // the table starts this large
    // The table never shrinks: a descriptor opened at the highest slot and closed again
    // leaves it grown.
    Handle root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen())
        return;
    const int high = ::fcntl(root.get(), F_DUPFD_CLOEXEC, int(count - 1));
    if (high >= 0)
        ::close(high);
}

} // namespace ptcdrop::fs
