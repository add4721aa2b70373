// SPDX-License-Identifier: MIT
// The console's lines, written whole and kept apart from the status line.
#include "cli/Console.h"

#include <cstdio>

namespace ptcdrop {
namespace {

bool writeAll(std::FILE* stream, QByteArrayView bytes)
{
    return std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
}

// Back to the start of the line, then erase to its end.
constexpr QByteArrayView kErase("\r\x1b[K");

} // namespace

void Console::printOut(QByteArrayView lines)
{
    const std::lock_guard lock(m_mutex);
    eraseStatusLocked();
    // Flushed at once, so that a listing on a terminal shares it with the status line in
    // order, and a failed write is known while the batch still runs.
    if (!writeAll(stdout, lines) || std::fflush(stdout) != 0)
        m_outputFailed = true;
}

void Console::printErr(QByteArrayView lines)
{
    const std::lock_guard lock(m_mutex);
    eraseStatusLocked();
    writeAll(stderr, lines);
    std::fflush(stderr);
}

void Console::drawStatus(const QByteArray& line)
{
    const std::lock_guard lock(m_mutex);
    if (line == m_status)
        return;
    const QByteArray drawn = "\r" + line + "\x1b[K";
    writeAll(stderr, drawn);
    std::fflush(stderr);
    m_status = line;
}

void Console::eraseStatus()
{
    const std::lock_guard lock(m_mutex);
    eraseStatusLocked();
}

bool Console::outputFailed()
{
    const std::lock_guard lock(m_mutex);
    return m_outputFailed || std::ferror(stdout);
}

void Console::eraseStatusLocked()
{
    if (m_status.isEmpty())
        return;
    writeAll(stderr, kErase);
    std::fflush(stderr);
    m_status.clear();
}

} // namespace ptcdrop
