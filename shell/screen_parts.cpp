#include "shell/screen_parts.h"

#include <algorithm>
#include <array>

#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/fixed_field.h"
#include "platform/core/text_rules.h"

namespace orvantix {

namespace {
constexpr std::string_view bannerStart = "== ORVANTIX V" ORVANTIX_VERSION_SHORT " ";
constexpr std::string_view bannerCredit = "RGB565 Bascom data tables from 24-bit bitmaps";
constexpr std::string_view bannerEnd = " ==";
constexpr std::size_t bannerWidth = 80;
static_assert(bannerStart.size() + bannerCredit.size() + bannerEnd.size() <= bannerWidth,
              "the version and the credit line must fit the banner's 80 columns");

// The start with the project's version, the credit padded with blanks, and the
// end, exactly 80 characters whatever the length of the version.
constexpr std::array<char, bannerWidth> composeBanner() {
    std::array<char, bannerWidth> text{};
    text.fill(' ');
    std::ranges::copy(bannerStart, text.begin());
    std::ranges::copy(bannerCredit, text.begin() + bannerStart.size());
    std::ranges::copy(bannerEnd, text.end() - bannerEnd.size());
    return text;
}

constexpr std::array<char, bannerWidth> bannerText = composeBanner();
constexpr std::size_t leadFieldWidth = 58;

constexpr int screenWidth = 80;
constexpr std::string_view directoryCaption =
    "Source and Destination Directory:                        ";
constexpr int directoryIndent = 23;
constexpr std::string_view sourceCaption = "Sourcefile:                                   ";
constexpr int sourceIndent = 34;
static_assert(directoryIndent + directoryCaption.size() == screenWidth &&
              sourceIndent + sourceCaption.size() == screenWidth);
}  // namespace

const std::string_view titleBanner(bannerText.data(), bannerText.size());

// Fills row 1 exactly, so the cursor continues at row 2, column 1.
void printTitleBanner(ConsoleScreen& screen) {
    screen.setColor(colours::lightRed, colours::white);
    screen.print(titleBanner);
}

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

void printCaptionedName(ConsoleScreen& screen, const CaptionedName& line, std::string_view name,
                        int width) {
    screen.setColor(line.indentFg, line.captionBg);
    screen.print(blanks(line.indent));
    screen.setColor(line.captionFg, line.captionBg);
    screen.print(line.caption);
    printCentred(screen, name, width, colours::yellow, line.nameBg, line.captionFg, line.nameBg);
}

void printSourceRows(ConsoleScreen& screen, std::string_view directory, std::string_view name,
                     const SourceRowColours& colours) {
    printCaptionedName(screen,
                       {directoryIndent, colours.directoryIndentFg, directoryCaption,
                        colours::lightRed, colours::lightBlue, colours.nameBg},
                       directory, screenWidth);
    screen.newLine();
    screen.setColor(colours::yellow, colours::lightBlue);
    screen.newLine();
    printCaptionedName(screen,
                       {sourceIndent, colours.sourceIndentFg, sourceCaption, colours::lightGreen,
                        colours::lightBlue, colours.nameBg},
                       name, screenWidth);
    screen.newLine();
    screen.newLine();
}

std::string shownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            shown += "\xEF\xBF\xBD";
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace orvantix
