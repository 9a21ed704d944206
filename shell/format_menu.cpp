#include "shell/format_menu.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/console_codes.h"
#include "platform/console_screen.h"
#include "platform/directory_lister.h"
#include "platform/fixed_field.h"
#include "platform/text_rules.h"
#include "shell/program_state.h"
#include "shell/screen_text.h"
#include "shell/title_banner.h"

namespace orvantix {

namespace {

constexpr std::string_view headerLine =
    "============== Choose number of outputformat - (ESC for Filemenu) ==============";
static_assert(headerLine.size() == 80);
constexpr std::string_view directoryCaption =
    "Source and Destination Directory:                        ";
constexpr std::string_view sourceCaption = "Sourcefile:                                   ";
constexpr std::string_view prompt = "Please choose a number:";
constexpr std::string_view notAvailable = "function is not available now - coming soon !!!";

constexpr std::array<std::string_view, 8> entryTexts = {
    "             1. Bascom Data 16 Bit RAW (16bit Blocks)",
    "             2. Bascom Data  8 Bit RAW (HighByte / LowByte",
    "             3. Bascom Data  8 BIT RLE (HighByte / LowByte / Run Count)",
    "             4. ",
    "             5. Assembler Sourcecode RAW Data",
    "             6. Assembler Sourcecode RLE Data",
    "             7. ",
    "             8. ",
};

constexpr std::size_t leadFieldWidth = 58;
constexpr int screenWidth = 80;

void drawMenu(ProgramState& state) {
    ConsoleScreen& screen = state.screen;
    screen.setColor(colours::yellow, colours::blue);
    screen.clear();
    printTitleBanner(screen);
    screen.setColor(colours::lightMagenta, colours::white);
    screen.print(headerLine);
    screen.setColor(colours::blue, colours::lightBlue);
    screen.newLine();
    screen.print(blanks(23));
    screen.setColor(colours::lightRed, colours::lightBlue);
    screen.print(directoryCaption);
    printCentred(screen, currentDirectory(), screenWidth, colours::yellow, colours::blue,
                 colours::lightRed, colours::blue);
    screen.newLine();
    screen.setColor(colours::yellow, colours::lightBlue);
    screen.newLine();
    screen.print(blanks(34));
    screen.setColor(colours::lightGreen, colours::lightBlue);
    screen.print(sourceCaption);
    printCentred(screen, state.selectedName, screenWidth, colours::yellow, colours::blue,
                 colours::lightGreen, colours::blue);
    screen.newLine();
    screen.newLine();
    for (std::size_t i = 0; i < entryTexts.size(); ++i) {
        if (i == 0) screen.setColor(colours::yellow, colours::blue);
        if (i == 3) screen.setColor(colours::brown, colours::blue);
        screen.print(entryTexts[i]);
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
void printCentred(ConsoleScreen& screen, std::string_view text, int width, int leadFg, int leadBg,
                  int textFg, int textBg) {
    const long long m =
        std::min(static_cast<long long>(textLength(text)), static_cast<long long>(width));
    const long long k = roundHalfEven(static_cast<long double>(width - m) / 2.0L);
    screen.setColor(leadFg, leadBg);
    const FixedField lead(leadFieldWidth);
    screen.print(firstChars(lead.text(), k));
    screen.setColor(textFg, textBg);
    screen.print(shownText(lastChars(text, width)));
}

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
OutputFormat chooseOutputFormat(ProgramState& state) {
    ConsoleScreen& screen = state.screen;
    for (;;) {
        drawMenu(state);
        for (;;) {
            const auto key = static_cast<std::uint16_t>(screen.readKey());
            if (key == keys::escape) return menuEscape;
            if (key < '1' || key > '8') continue;
            screen.setColor(colours::blue, colours::lightCyan);
            screen.print(std::string(1, static_cast<char>(key)));
            screen.newLine();
            screen.pause(500);
            if (key <= '3') return key - '0';
            showNotAvailable(screen);
            break;
        }
    }
}

}  // namespace orvantix
