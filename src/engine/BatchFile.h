// SPDX-License-Identifier: MIT
// One file of a batch as the batch is given it, and what is to be done with it.
#pragma once

#include "platform/FileSystem.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace ptcdrop {

// What to do with a file: decide by its classification, use one handler whatever it is, or
// join the series it is a piece of.
enum class Handling
{
    Classify,
    Pack,
    ExtractGRP,
    ExtractPRG,
    Join
};

// One file of a batch and what is known of it before the batch starts.
struct BatchFile
{
    QString path;
    Handling handling = Handling::Classify;
    // Its identity at the start, links followed; none when it did not exist then.
    std::optional<fs::FileIdentity> identity;
    qint64 size = -1; // its size then, when known
};

} // namespace ptcdrop
