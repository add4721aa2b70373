// SPDX-License-Identifier: MIT
// File names as the system gives them, bytes: the test that a name reaches its own file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

namespace ptcdrop {

// The path that opens exactly the file the bytes name, or no result when no text does:
// bytes that are not valid UTF-8 (Qt would read them as U+FFFD, and so open a sibling
// really named that), or a zero byte (the system would end the name there).
//
// The CLI calls it on its raw arguments, the window on localFileBytes() of each dropped URL.
std::optional<QString> pathFromBytes(QByteArrayView bytes);

// The bytes of the local path a file: URL names, its percent-escapes decoded; no result for
// a URL that is not a local file. QUrl::toLocalFile() would give text in which bytes that
// are not UTF-8 are already U+FFFD, so the name can no longer be told from its twin.
//
// A file: URL whose host is neither empty nor "localhost" names a file of another machine,
// which has no local path ("//HOST/path" is a path of this one): its name is the URL itself,
// encoded ("file://HOST/path"), which isRemoteFileName() tells, so that the drop is refused
// with a message instead of reaching a local file.
std::optional<QByteArray> localFileBytes(const QUrl& url);

// True when `name` is a file: URL of another machine, as localFileBytes() gives it.
bool isRemoteFileName(QByteArrayView name);

// Text made safe to show on a terminal or in a message box, and unambiguous: C0 controls
// and DEL as \xNN; C1 controls (U+0080-U+009F, U+009B is a terminal's CSI), the
// bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069), the line
// and paragraph separators and lone surrogates as \uNNNN; the backslash as \\. A lone
// surrogate U+DC80-U+DCFF stands for an undecodable byte (see textOfBytes()) and is shown as
// that byte, \xNN. Every other character is shown as it is.
QString readableText(QStringView text);

// True for the characters that act on a terminal instead of showing: the C0 controls, DEL,
// the C1 controls, the line and paragraph separators and the bidirectional controls.
bool isTerminalControl(char16_t unit);

// The bytes as text that keeps every byte: valid UTF-8 decoded, every other byte as the
// lone surrogate U+DC00 + byte. Only for showing; no path is made of it.
QString textOfBytes(QByteArrayView bytes);

// readableText() of textOfBytes(): valid UTF-8 as it reads, every other byte as \xNN, so
// that the user can tell which name is meant.
QString readableBytes(QByteArrayView bytes);

} // namespace ptcdrop
