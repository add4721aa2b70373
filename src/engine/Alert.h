// SPDX-License-Identifier: MIT
// The one way the conversion tells the user something: a message key and an optional argument.
#pragma once

#include <QString>

#include <optional>

namespace ptcdrop {

// Message keys; their texts live in the string table.
namespace keys {
inline constexpr char kDirectory[] = "Directory"; // a dropped path is a folder
inline constexpr char kResource[] = "Resource";   // unknown resource tag (argument: the tag)
inline constexpr char kSave[] = "Save";           // an output failed (argument: its name)
inline constexpr char kUnzip[] = "Unzip";         // a payload did not gunzip (argument: source)
inline constexpr char kRead[] = "Read";           // a source could not be read (argument: it)
inline constexpr char kName[] = "Name";           // a name is not text (argument: it, escaped)
inline constexpr char kTrailing[] = "Trailing";   // undecoded bytes after gzip data (source)
inline constexpr char kExists[] = "Exists"; // an output exists and may not be replaced (its name)
inline constexpr char kUndo[] = "Undo";     // an output could not be taken back (its name)
// A hint, no problem: an unpacked .dat holds gzip data the switch would decode (its name)
inline constexpr char kGzipData[] = "GzipData";
// Joining a series (argument: the piece file name at fault)
inline constexpr char kJoinKind[] = "JoinKind";           // a piece is not a "GRP" container
inline constexpr char kJoinMissing[] = "JoinMissing";     // a piece of the series is missing
inline constexpr char kJoinDamaged[] = "JoinDamaged";     // the gzip stream breaks in a piece
inline constexpr char kJoinAmbiguous[] = "JoinAmbiguous"; // two files are one piece, spelt twice
// Why a name was refused, shown after the text of "Save" as a system error's reason is
inline constexpr char kSaveBatchFile[] = "Save.batchFile"; // the name is a file of the batch
inline constexpr char kSaveWritten[] = "Save.written";     // an earlier file of it wrote it
} // namespace keys

struct Alert
{
    QString key;
    std::optional<QString> argument;
    // The system's own words on why, when a call of the platform failed ("No space left on
    // device"): shown after the message text, never put into it.
    QString reason{};
    // The file the message is about, as the batch was given it (for the folder refusal, the
    // folder): a front end shows it beside the text. Empty when the message is about none.
    QString file{};
    bool operator==(const Alert&) const = default;
};

// Front ends show alerts; tests record them. `alert` returns once the user has seen it.
class AlertSink
{
public:
    virtual ~AlertSink() = default;
    virtual void alert(const Alert& alert) = 0;
};

} // namespace ptcdrop
