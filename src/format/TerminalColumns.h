// SPDX-License-Identifier: MIT
// How many columns of a terminal text takes, and cutting text to a width: wide East Asian
// characters and emoji take two columns, combining marks and other zero-width characters
// none, as the C library's wcwidth() counts them under a UTF-8 locale. A line measured by
// its characters would wrap when it holds wide ones, and a wrapped status line is no longer
// erased by a carriage return.
#pragma once

#include <QString>
#include <QStringView>

namespace ptcdrop {

// The columns of one character: 0, 1 or 2. Control characters count one (text shown on a
// terminal has none: readableText() escapes them); where terminals differ (characters of
// ambiguous width) the narrower count is taken, as terminals outside East Asia show them.
int characterColumns(char32_t character);

// The columns of a text; a lone surrogate counts one.
qsizetype textColumns(QStringView text);

// The longest start of `text` that fits in `columns`, never splitting a character, nor a
// character from the combining marks that follow it.
QString leftColumns(QStringView text, qsizetype columns);

// The longest end of `text` that fits in `columns`, beginning with a character, never with
// a combining mark.
QString rightColumns(QStringView text, qsizetype columns);

} // namespace ptcdrop
