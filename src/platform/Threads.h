// SPDX-License-Identifier: MIT
// Threads of the program's own, and the descriptors they may use.
#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace ptcdrop::fs {

// A thread of the program's own, started with INT, TERM and HUP blocked so that
// interrupts are taken where commits can hold them back. Joined when destroyed.
class Thread
{
public:
    Thread() = default;
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();
    void join();

private:
    friend std::optional<Thread> startThread(std::function<void()> run);
    struct State;
    State* m_state = nullptr;
};
// No result when the system refuses another thread (a process limit, no memory for its
// stack): the caller goes on with the threads it has.
std::optional<Thread> startThread(std::function<void()> run);
// How many more descriptors this process may open: its limit less those open now. Decides
// how many threads a batch runs and how many unnamed temporaries one file may hold open.
qint64 descriptorBudget();

// Grows the process's descriptor table to hold `count` descriptors at once. Called before
// the batch starts its threads: once several threads share the table, every time it
// doubles the kernel waits for a grace period (milliseconds each) before going on.
void reserveDescriptors(qint64 count);

} // namespace ptcdrop::fs
