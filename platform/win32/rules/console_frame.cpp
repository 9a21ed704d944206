/*
 * Finds which rows of the console have to be written again and brings the caller's record of its
 * cells up to date on the way. updateFrame turns each cell of the screen into a character and an
 * attribute word through consoleCellOf and compares it with the one in the frame. The frame
 * changes before anything is written, so after a failed write known must be cleared for every row
 * to come back.
 */
#include "platform/win32/rules/console_frame.h"

#include "platform/core/text_rules.h"

namespace orvantix::win32 {

namespace {

struct CharacterRange {
    char32_t first;
    char32_t last;
};

// Characters below U+3000 that take no cell of their own (combining marks,
// zero-width and format characters) or two (Hangul jamo, wide signs); from
// U+3000 on (CJK and beyond) the console gives most characters two cells.
constexpr CharacterRange notOneCell[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x0711, 0x0711}, {0x0730, 0x074A}, {0x0900, 0x0903},
    {0x093A, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09D7},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1100, 0x115F}, {0x1160, 0x11FF},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F},
    {0x20D0, 0x20FF}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0},
    {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F},
    {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5},
    {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F5}, {0x26FA, 0x26FD},
    {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274E}, {0x2753, 0x2757},
    {0x2795, 0x2797}, {0x27B0, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B55}, {0x2E80, 0x2FFF},
};

// Characters of no cell and of two share one table, since both give false: U+0300 and U+1100
// alike.
bool takesOneCell(char32_t ch) {
    if (ch >= 0x3000) return false;
    for (const CharacterRange& range : notOneCell)
        if (ch >= range.first && ch <= range.last) return false;
    return true;
}

}  // namespace

char16_t cellCharacter(char32_t ch) {
    if (ch == 0) return u' ';
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char16_t>(ch);
    // The controls 0x01 to 0x1F and 0x7F to 0x9F must be caught here: takesOneCell would let them
    // through, as its table starts at U+0300.
    if (ch < 0xA0 || ch >= invalidByteBase || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0xFFFF)
        return static_cast<char16_t>(substituteCharacter);
    return takesOneCell(ch) ? static_cast<char16_t>(ch) : static_cast<char16_t>(substituteCharacter);
}

ConsoleCell consoleCellOf(const ScreenCell& cell) {
    // Each colour keeps its low four bits, so neither spills into the other's half: fg 7 on bg 1
    // gives 0x17.
    return ConsoleCell{cellCharacter(cell.ch),
                       static_cast<std::uint16_t>((cell.fg & 0x0F) | (cell.bg & 0x0F) << 4)};
}

std::vector<RowRun> updateFrame(ConsoleFrame& frame, const ConsoleScreen& screen) {
    std::vector<RowRun> runs;
    const bool all = !frame.known;
    for (int row = 0; row < ConsoleScreen::rows; ++row) {
        // In an unknown frame even a row of equal cells counts as changed, because its default
        // blanks say nothing of what the console shows.
        bool changed = all;
        for (int column = 0; column < ConsoleScreen::columns; ++column) {
            const ConsoleCell wanted = consoleCellOf(screen.cell(row + 1, column + 1));
            ConsoleCell& shown = frame.cells[static_cast<std::size_t>(row * ConsoleScreen::columns + column)];
            if (shown == wanted) continue;
            // The loop goes on after the first difference: every differing cell has to be stored,
            // or the next frame would compare with old ones.
            shown = wanted;
            changed = true;
        }
        if (!changed) continue;
        // A row right after the last run extends it: changed rows 2, 3 and 5 give {2, 2} and {5,
        // 1}.
        if (!runs.empty() && runs.back().first + runs.back().count == row)
            ++runs.back().count;
        else
            runs.push_back(RowRun{row, 1});
    }
    frame.known = true;
    return runs;
}

}  // namespace orvantix::win32
