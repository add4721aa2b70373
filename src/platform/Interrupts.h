// SPDX-License-Identifier: MIT
// Interrupts held back around commits, and what every converting process sets up first.
#pragma once

namespace ptcdrop::fs {

// Holds back INT, TERM and HUP for its lifetime, on this thread and for the handler on any
// other, so that the outputs of one file are committed all together or not at all.
class InterruptHold
{
public:
    InterruptHold();
    ~InterruptHold();
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;

private:
    bool m_active = false;
    unsigned char m_saved[128] = {};
};

// What every process that converts does first, the window as the command line: on INT,
// TERM or HUP, named temporaries are removed (after any commit under way) before the
// process ends with that signal's usual status; writes beyond the file size limit fail
// instead of killing it; and it may open as many descriptors as its hard limit allows (at
// most 2^20): the more outputs of a large file can stay unnamed, the fewer a kill -9 could
// leave behind.
void setUpProcess();

} // namespace ptcdrop::fs
