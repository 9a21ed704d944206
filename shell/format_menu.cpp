#include "shell/format_menu.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/key_queue.h"
#include "platform/core/text_rules.h"
#include "shell/program_state.h"
#include "shell/screen_parts.h"

namespace orvantix {

namespace {

constexpr std::string_view headerLine =
    "============== Choose number of outputformat - (ESC for Filemenu) ==============";
static_assert(headerLine.size() == 80);
constexpr std::string_view prompt = "Please choose a number:";
constexpr std::string_view notAvailable = "function is not available now - coming soon !!!";

// The menu's eight entries: a format's text comes from the format table, the
// others (shown as not available) are the menu's own.
constexpr int entryCount = 8;
constexpr std::array<std::string_view, entryCount> unavailableTexts = {
    "", "", "", "", "Assembler Sourcecode RAW Data", "Assembler Sourcecode RLE Data", "", "",
};
constexpr int entryIndent = 13;

// "             N. text", the line of menu entry 1 to 8.
std::string entryLine(int entry) {
    const std::optional<OutputFormat> format = formatOfMenuEntry(entry);
    const std::string_view text =
        format ? factsOf(*format).menuText : unavailableTexts[static_cast<std::size_t>(entry - 1)];
    return blanks(entryIndent) + std::to_string(entry) + ". " + std::string(text);
}

void drawMenu(ProgramState& state) {
    ConsoleScreen& screen = state.screen;
    const ScreenDrawing drawing(screen);
    screen.setColor(colours::yellow, colours::blue);
    screen.clear();
    printTitleBanner(screen);
    screen.setColor(colours::lightMagenta, colours::white);
    screen.print(headerLine);
    screen.setColor(colours::blue, colours::lightBlue);
    screen.newLine();
    printSourceRows(screen, state.system.currentDirectory(), state.selectedName,
                    {colours::blue, colours::yellow, colours::blue});
    // The formats in yellow, from the first entry that is none on in brown.
    screen.setColor(colours::yellow, colours::blue);
    bool formatsEnded = false;
    for (int entry = 1; entry <= entryCount; ++entry) {
        if (!formatsEnded && !formatOfMenuEntry(entry)) {
            formatsEnded = true;
            screen.setColor(colours::brown, colours::blue);
        }
        screen.print(entryLine(entry));
        screen.newLine();
    }
    screen.newLine();
    screen.newLine();
    screen.print(blanks(28));
    screen.setColor(colours::blue, colours::lightCyan);
    screen.setCursorVisible(true);
    screen.print(prompt);
}

}  // namespace

// The lead-in is k = (width - m) / 2 rounded half to even, printed as NULs so
// it shows as cells in the lead colour's background; at most the last width
// characters of the text follow.
void showNotAvailable(ConsoleScreen& screen) {
    screen.newLine();
    screen.newLine();
    screen.newLine();
    screen.setColor(colours::yellow, colours::blue);
    screen.print(blanks(16));
    screen.setColor(colours::lightRed, colours::yellow);
    screen.print(notAvailable);
    screen.newLine();
    screen.pause(1000);
}

// Digits 1 to 8 are echoed in the prompt's colours and followed by a line end
// and 500 ms; 4 to 8 then answer that they are not available and redraw. Every
// other key but Esc is dropped without a trace.
std::optional<OutputFormat> chooseOutputFormat(ProgramState& state) {
    ConsoleScreen& screen = state.screen;
    for (;;) {
        drawMenu(state);
        for (;;) {
            const Key key = screen.readKey();
            if (key == keys::escape) return std::nullopt;
            const std::optional<unsigned char> digit = key.character();
            if (!digit || *digit < '1' || *digit > '0' + entryCount) continue;
            screen.setColor(colours::blue, colours::lightCyan);
            screen.print(std::string(1, static_cast<char>(*digit)));
            screen.newLine();
            screen.pause(500);
            if (const auto format = formatOfMenuEntry(*digit - '0')) return format;
            showNotAvailable(screen);
            break;
        }
    }
}

}  // namespace orvantix
