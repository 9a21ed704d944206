// The SVG pictures read back into cells: every cell's character, foreground
// and background must come out as the screen model holds them, so a picture
// cannot show what the program did not.

#include "screenshots/svg_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/console_codes.h"
#include "platform/core/text_rules.h"
#include "platform/vt/terminal_renderer.h"

namespace orvantix {
namespace {

constexpr int rows = ConsoleScreen::rows;
constexpr int columns = ConsoleScreen::columns;

// What a viewer shows in one cell, as read from the SVG.
struct ShownCell {
    std::uint32_t background = 0;
    // Counting shows both a gap (0) and an overlap (2), which the colour alone would not.
    int backgroundRects = 0;     // how many rectangles cover the cell
    std::optional<char32_t> ch;  // none: no text element places a glyph here
    std::uint32_t foreground = 0;
};

struct ShownPicture {
    std::vector<ShownCell> cells = std::vector<ShownCell>(rows * columns);
    int rectangles = 0;
    std::optional<std::pair<int, int>> cursorCell;  // row, column
    std::uint32_t cursorColour = 0;
    // The same row-by-row index as in ScreenPicture, with row and column from 1.
    ShownCell& at(int row, int column) {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
};

// Skips the leading '#', which the patterns in readBack guarantee: "#0000AA" gives 170.
std::uint32_t rgbOf(const std::string& hex) {
    return static_cast<std::uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
}

std::string unescapeXml(std::string text) {
    // "&amp;" must come last. The text "&amp;lt;" stands for "&lt;"; undoing the ampersand first
    // would turn it on into "<".
    const std::pair<std::string, std::string> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, ch] : entities) {
        // The search goes on behind the inserted character, so a restored '&' is not taken as the
        // start of another entity.
        for (std::size_t pos = text.find(entity); pos != std::string::npos;
             pos = text.find(entity, pos + ch.size()))
            text.replace(pos, entity.size(), ch);
    }
    return text;
}

std::vector<int> numbersOf(const std::string& list) {
    std::vector<int> numbers;
    std::istringstream in(list);
    for (int n = 0; in >> n;) numbers.push_back(n);
    return numbers;
}

// Reads the rectangles and text elements the renderer writes; a shape that
// does not fall on the cell grid fails the test.
ShownPicture readBack(const std::string& svg) {
    // The patterns follow the renderer's attribute order and upper-case colours exactly. An
    // element written differently is not matched, and its cells then come back uncovered or
    // without a character, which expectShowsExactly reports.
    ShownPicture shown;
    const std::regex rect(
        R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="(#[0-9A-F]{6})"/>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
         ++it) {
        const int x = std::stoi((*it)[1]);
        const int y = std::stoi((*it)[2]);
        const int width = std::stoi((*it)[3]);
        const int height = std::stoi((*it)[4]);
        const std::uint32_t fill = rgbOf((*it)[5]);
        EXPECT_EQ(x % svgCellWidth, 0);
        EXPECT_EQ(width % svgCellWidth, 0);
        // Only the height tells the cursor from a background. It leaves the loop early, so it
        // counts neither as a rectangle nor as cover for its cell. For y = 438 the division gives
        // 21, hence row 22.
        if (height != svgCellHeight) {  // the cursor: an underline inside one cell
            EXPECT_FALSE(shown.cursorCell.has_value()) << "one cursor";
            EXPECT_EQ(width, svgCellWidth);
            shown.cursorCell = {y / svgCellHeight + 1, x / svgCellWidth + 1};
            shown.cursorColour = fill;
            continue;
        }
        EXPECT_EQ(y % svgCellHeight, 0);
        ++shown.rectangles;
        // x = 20 with width 30 covers columns 3 to 5.
        for (int column = x / svgCellWidth + 1; column <= (x + width) / svgCellWidth; ++column) {
            ShownCell& cell = shown.at(y / svgCellHeight + 1, column);
            cell.background = fill;
            ++cell.backgroundRects;
        }
    }
    // The content may be read up to the next '<' because the renderer escapes that character
    // inside text.
    const std::regex text(
        R"re(<text x="([\d ]+)" y="(\d+)" fill="(#[0-9A-F]{6})">([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
         ++it) {
        const std::vector<int> xs = numbersOf((*it)[1]);
        const int y = std::stoi((*it)[2]);
        const std::string content = unescapeXml((*it)[4]);
        EXPECT_EQ(y % svgCellHeight, svgBaseline);
        std::vector<char32_t> characters;
        // A character can take several bytes, so the position advances by the length
        // decodeCharacter returns.
        for (std::size_t pos = 0; pos < content.size();) {
            char32_t ch = 0;
            pos += decodeCharacter(content, pos, ch);
            characters.push_back(ch);
        }
        EXPECT_EQ(characters.size(), xs.size()) << "one position per character";
        // EXPECT_EQ does not stop the function, and an ASSERT cannot be used where a value is
        // returned. Going on with unequal lengths could index past the end of characters.
        if (characters.size() != xs.size()) continue;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            EXPECT_EQ(xs[i] % svgCellWidth, 0);
            EXPECT_NE(characters[i], U' ') << "blanks are left out of the text";
            // The division drops the baseline offset: y = 435 is 21 * 20 + 15, so row 22.
            ShownCell& cell = shown.at(y / svgCellHeight + 1, xs[i] / svgCellWidth + 1);
            EXPECT_FALSE(cell.ch.has_value()) << "one glyph per cell";
            cell.ch = characters[i];
            cell.foreground = rgbOf((*it)[3]);
        }
    }
    return shown;
}

// Runs of colours and characters that exercise the merging and the escapes:
// NUL and blank, markup characters, a control, an invalid byte, a character
// that takes two columns, and letters beyond ASCII.
ScreenPicture variedPicture() {
    const char32_t characters[] = {
        U'A',  U' ',      0,         U'<',      U'&',    U'>', U'"',
        U'\a', U'\u00E9', U'\u2500', U'\u65E5', U'\x7F', U'z', invalidByteBase + 0xFF,
        U'9'};
    ScreenPicture picture;
    // The fixed seed gives the same picture on every run; the unsigned arithmetic below wraps
    // around by definition.
    std::uint32_t seed = 12345;
    std::uint8_t fg = colours::lightGrey;
    std::uint8_t bg = colours::black;
    for (ScreenCell& cell : picture.cells) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short period, so they are dropped.
        const std::uint32_t r = seed >> 8;
        // Colours change only now and then, so runs of both kinds form.
        if ((r >> 4) % 5 == 0) fg = static_cast<std::uint8_t>((r >> 8) % 16);
        // Each colour uses its own bits of r, so foreground and background change independently,
        // on average every fifth and every seventh cell. Colours carry over from one row to the
        // next, which makes the renderer prove that it ends a run at column 80.
        if ((r >> 12) % 7 == 0) bg = static_cast<std::uint8_t>((r >> 16) % 16);
        cell = ScreenCell{characters[r % std::size(characters)], fg, bg};
    }
    return picture;
}

// Counts where runs start instead of building them as the renderer does: blue, blue, red at the
// start of a row gives two.
int countBackgroundRuns(const ScreenPicture& picture) {
    int runs = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const auto here =
                picture.cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
            // Column 1 has to be tested first. Its left neighbour in the array is the last cell of
            // the row above, and for row 1 there is none.
            if (column == 1 ||
                picture.cells[static_cast<std::size_t>((row - 1) * columns + column - 2)].bg !=
                    here.bg)
                ++runs;
        }
    }
    return runs;
}

// The number of rectangles shows whether equal neighbours were merged; the loop then checks each
// cell for cover, colours and character.
void expectShowsExactly(const ScreenPicture& picture, const std::string& svg) {
    ShownPicture shown = readBack(svg);
    EXPECT_EQ(shown.rectangles, countBackgroundRuns(picture)) << "one rectangle per run";
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << column);
            const ScreenCell& cell =
                picture.cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
            const ShownCell& got = shown.at(row, column);
            EXPECT_EQ(got.backgroundRects, 1);
            EXPECT_EQ(got.background, colours::paletteRgb[cell.bg]);
            // The model's character goes through the same display rule as in the renderer, so a
            // NUL is expected as a blank and must have no glyph.
            const char32_t expected = displayedCharacter(cell.ch);
            if (expected == U' ') {
                EXPECT_FALSE(got.ch.has_value());
            } else {
                // Has to stop here when there is no glyph, since the next lines read the value.
                ASSERT_TRUE(got.ch.has_value());
                EXPECT_EQ(static_cast<std::uint32_t>(*got.ch),
                          static_cast<std::uint32_t>(expected));
                EXPECT_EQ(got.foreground, colours::paletteRgb[cell.fg]);
            }
        }
    }
}

TEST(SvgScreen, EveryCellReadsBackWithItsCharacterAndColours) {
    ScreenPicture picture = variedPicture();
    picture.cursorVisible = false;
    const std::string svg = renderSvg(picture, "varied");
    expectShowsExactly(picture, svg);
    EXPECT_EQ(readBack(svg).cursorCell, std::nullopt);
}

TEST(SvgScreen, UniformScreenIsOneRectanglePerRowAndNoText) {
    ScreenPicture picture;
    // With no character shown, the yellow foreground must leave no trace in the picture.
    for (ScreenCell& cell : picture.cells) cell = ScreenCell{0, colours::yellow, colours::blue};
    const std::string svg = renderSvg(picture, "blank");
    const ShownPicture shown = readBack(svg);
    EXPECT_EQ(shown.rectangles, rows);
    // Searches the document itself, because readBack would also find nothing in a text element of
    // an unexpected form.
    EXPECT_EQ(svg.find("<text"), std::string::npos);
    expectShowsExactly(picture, svg);
}

// The cursor stands where the terminal would put it: a column past the edge
// (after printing into column 80) shows at the edge.
TEST(SvgScreen, VisibleCursorIsAnUnderlineInItsCellsForeground) {
    struct Case {
        int row, column;
        int shownRow, shownColumn;
    };
    // The last case is off the grid: column 81 must be shown in column 80.
    for (const Case c : {Case{22, 29, 22, 29}, Case{1, 1, 1, 1}, Case{25, 81, 25, 80}}) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.column);
        ScreenPicture picture = variedPicture();
        picture.cursorVisible = true;
        picture.cursorRow = c.row;
        picture.cursorColumn = c.column;
        const std::string svg = renderSvg(picture, "cursor");
        const ShownPicture shown = readBack(svg);
        ASSERT_TRUE(shown.cursorCell.has_value());
        EXPECT_EQ(*shown.cursorCell, std::make_pair(c.shownRow, c.shownColumn));
        // The cell is looked up by the shown position. With the raw 25,81 the index would be 2000,
        // one past the last cell.
        const ScreenCell& under =
            picture.cells[static_cast<std::size_t>((c.shownRow - 1) * columns + c.shownColumn - 1)];
        EXPECT_EQ(shown.cursorColour, colours::paletteRgb[under.fg]);
        // The cells are checked again to show that a visible cursor changes no background or text.
        expectShowsExactly(picture, svg);
    }
}

TEST(SvgScreen, TitleIsEscapedAndTheDocumentIsOneSvgElement) {
    const std::string svg = renderSvg(ScreenPicture{}, "a <b> & \"c\"");
    EXPECT_NE(svg.find("<title>a &lt;b&gt; &amp; &quot;c&quot;</title>"), std::string::npos);
    // 80 columns of 10 and 25 rows of 20 make 800 by 500.
    EXPECT_TRUE(
        svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" "
                        "height=\"500\" viewBox=\"0 0 800 500\""));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

}  // namespace
}  // namespace orvantix
