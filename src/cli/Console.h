// SPDX-License-Identifier: MIT
// Standard output and standard error of the command line, and the status line below them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <mutex>

namespace ptcdrop {

// Every line the program prints goes through here, from whichever thread: a status line
// drawn on standard error (the progress) is erased before any other line is printed, so
// that the two never share a line of the terminal. Lines are written whole, under one lock.
class Console
{
public:
    // Lines for scripts (listings, JSON): standard output.
    void printOut(QByteArrayView lines);
    // Lines for the user (messages): standard error.
    void printErr(QByteArrayView lines);
    // Draws `line` (no line break in it) over the status line; nothing when it is already shown.
    void drawStatus(const QByteArray& line);
    void eraseStatus();
    // True once a write to standard output has failed (a full disk, a closed pipe).
    bool outputFailed();

private:
    void eraseStatusLocked();

    std::mutex m_mutex;
    QByteArray m_status; // what the status line shows now; empty: it is erased
    bool m_outputFailed = false;
};

} // namespace ptcdrop
