// SPDX-License-Identifier: MIT
// Field appenders over QByteArray.
#include "codec/UnPack.h"

#include <algorithm>

namespace ptcdrop {

// Appends the low 16 bits big-endian, so 0x1234 gives 12 34; higher bits are dropped.
void unpack_n2(QByteArray& data, quint32 value)
{
    data.append(char(value >> 8 & 0xFF));
    data.append(char(value & 0xFF));
}

// High half first through unpack_n2, so 0x01020304 appends 01 02 03 04.
void unpack_N4(QByteArray& data, quint32 value)
{
    unpack_n2(data, value >> 16);
    unpack_n2(data, value);
}

// Little-endian counterpart of unpack_n2: 0x1234 appends 34 12.
void unpack_v2(QByteArray& data, quint32 value)
{
    data.append(char(value & 0xFF));
    data.append(char(value >> 8 & 0xFF));
}

// Low half first, so 0x01020304 appends 04 03 02 01.
void unpack_V4(QByteArray& data, quint32 value)
{
    unpack_v2(data, value);
    unpack_v2(data, value >> 16);
}

void unpack_C(QByteArray& data, quint64 value)
{
    data.append(char(value & 0xFF));
}

// Appends exactly `width` bytes: the text up to its first NUL, cut at `width`, then NUL fill; "ab"
// with width 4 gives 61 62 00 00.
void unpack(QByteArray& data, QByteArrayView text, quint64 width)
{
    const qsizetype terminator = text.indexOf('\0');
    const quint64 textLength = quint64(terminator < 0 ? text.size() : terminator);
    const quint64 copied = std::min(textLength, width);
    data.append(text.data(), qsizetype(copied));
    data.append(qsizetype(width - copied), '\0');
}

// Zero-fills the buffer up to `length` bytes; a buffer already that long is left untouched, never
// shortened.
void seek(QByteArray& data, quint32 length)
{
    if (quint64(data.size()) < length)
        data.append(qsizetype(length - quint64(data.size())), '\0');
}

} // namespace ptcdrop
