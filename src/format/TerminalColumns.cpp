// SPDX-License-Identifier: MIT
// Terminal columns from a small table of the wide ranges and the character categories Qt
// knows, so that the result does not depend on the locale the program runs in.
#include "format/TerminalColumns.h"

#include <QChar>

#include <algorithm>
#include <iterator>

namespace ptcdrop {
namespace {

struct Range
{
    char32_t first;
    char32_t last;
};

// Characters two columns wide: East Asian Wide and Fullwidth, and emoji shown as pictures.
// Sorted, not overlapping. A few in these blocks are narrow on some terminals; counting them
// wide only leaves the line one column shorter.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B},
    {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

bool isWide(char32_t character)
{
    const Range* after =
        std::upper_bound(std::begin(kWide), std::end(kWide), character,
                         [](char32_t value, const Range& range) { return value < range.first; });
    return after != std::begin(kWide) && character <= std::prev(after)->last;
}

// The character that begins at `at`, and how many UTF-16 units it takes.
std::pair<char32_t, qsizetype> characterAt(QStringView text, qsizetype at)
{
    const QChar unit = text[at];
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text[at + 1]), 2};
    return {unit.unicode(), 1};
}

} // namespace

int characterColumns(char32_t character)
{
    // Zero width: combining marks (they sit on the character before), format characters
    // such as the zero-width joiner and the bidirectional marks (the soft hyphen excepted,
    // which shows), the zero-width space and the medial and final Hangul jamo.
    const QChar::Category category = QChar::category(character);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        (category == QChar::Other_Format && character != 0x00AD) || character == 0x200B ||
        (character >= 0x1160 && character <= 0x11FF))
        return 0;
    return isWide(character) ? 2 : 1;
}

qsizetype textColumns(QStringView text)
{
    qsizetype columns = 0;
    for (qsizetype at = 0; at < text.size();) {
        const auto [character, length] = characterAt(text, at);
        columns += characterColumns(character);
        at += length;
    }
    return columns;
}

QString leftColumns(QStringView text, qsizetype columns)
{
    qsizetype used = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const auto [character, length] = characterAt(text, at);
        const int width = characterColumns(character);
        if (used + width > columns)
            break;
        used += width;
        at += length;
    }
    return text.first(at).toString();
}

QString rightColumns(QStringView text, qsizetype columns)
{
    // Cut from the start until the rest fits, then past any marks left at its head.
    qsizetype over = textColumns(text) - columns;
    qsizetype at = 0;
    while (at < text.size()) {
        const auto [character, length] = characterAt(text, at);
        const int width = characterColumns(character);
        if (over <= 0 && width > 0)
            break;
        over -= width;
        at += length;
    }
    return text.sliced(at).toString();
}

} // namespace ptcdrop
