#pragma once
// What several screens draw alike: the banner that heads them, texts centred
// in a row, and names and paths as the screens show them.

#include <string>
#include <string_view>

namespace orvantix {

class ConsoleScreen;

// The 80-character line that heads every screen.
extern const std::string_view titleBanner;

// Prints the banner in 12 on 15 at the cursor (row 1 after a clear).
void printTitleBanner(ConsoleScreen& screen);

// Prints the last width characters of text centred in a row of width columns,
// behind a lead-in of NUL characters in leadColour; no line end.
void printCentred(ConsoleScreen& screen, std::string_view text, int width, int leadFg, int leadBg,
                  int textFg, int textBg);

// A caption over a name: indent blanks in indentFg, then the caption in
// captionFg, both on captionBg, together filling the row; on the next row the
// last width characters of name centred as printCentred does, in captionFg
// behind a lead-in in yellow, both on nameBg. No line end after the name.
struct CaptionedName {
    int indent = 0;
    int indentFg = 0;
    std::string_view caption;
    int captionFg = 0;
    int captionBg = 0;
    int nameBg = 0;
};
void printCaptionedName(ConsoleScreen& screen, const CaptionedName& line, std::string_view name,
                        int width);

// The colours in which the format menu and the conversion screen differ on
// the rows they share: the blanks before each caption and what the names
// stand on.
struct SourceRowColours {
    int directoryIndentFg = 0;
    int sourceIndentFg = 0;
    int nameBg = 0;
};

// The rows both screens show from the cursor's row on: "Source and
// Destination Directory:" over directory, a row in yellow on light blue with
// nothing on it, and "Sourcefile:" over name; the cursor ends two rows below
// the name.
void printSourceRows(ConsoleScreen& screen, std::string_view directory, std::string_view name,
                     const SourceRowColours& colours);

// The text with every CR and LF replaced by U+FFFD, one character for one, so
// that a name holding line breaks occupies cells like any other character
// instead of moving the cursor; every length and cut stays the same.
std::string shownText(std::string_view text);

}  // namespace orvantix
