/*
 * Turns the console screen into an SVG document in two steps: pictureOf copies the cells and the
 * cursor into a plain value, and renderSvg writes that copy out as markup. Later SVG elements
 * paint over earlier ones, so the backgrounds of all rows come first, then the cursor, then the
 * text. Rows and columns count from 1 and are reduced by one only for array indexes and pixel
 * positions. The result depends on nothing but the picture and the title, which is what lets
 * pictures be compared byte for byte.
 */
#include "screenshots/svg_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/console_codes.h"
#include "platform/core/text_rules.h"
#include "platform/vt/terminal_renderer.h"

namespace orvantix {

namespace {

constexpr int rows = ConsoleScreen::rows;
constexpr int columns = ConsoleScreen::columns;
constexpr int cursorHeight = 2;

// Cells lie row after row: row 2, column 1 is index 80 and row 25, column 80 is index 1999. The
// position is not checked, so callers must keep it on the grid.
const ScreenCell& cellAt(const ScreenPicture& picture, int row, int column) {
    return picture.cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
}

std::string colourText(int colour) {
    // Exactly '#', six digits and the closing NUL, which is enough for palette values up to
    // 0xFFFFFF.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X",
                  static_cast<unsigned>(colours::paletteRgb[colour & 0x0F]));
    return text;
}

// A character as XML text: the three markup characters escaped, the rest as UTF-8.
void appendXmlCharacter(std::string& out, char32_t ch) {
    switch (ch) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        default:
            appendCharacter(out, ch);
    }
}

// Working byte by byte leaves UTF-8 intact, because the bytes of a longer sequence are never equal
// to an ASCII markup character.
void appendXmlText(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

int cellX(int column) { return (column - 1) * svgCellWidth; }
int cellY(int row) { return (row - 1) * svgCellHeight; }

// Extends each run while the next cell has the same background. A row of one colour goes from
// first = 1 to last = 80, gives one rectangle 800 wide and ends the loop with first = 81.
void appendBackgrounds(std::string& out, const ScreenPicture& picture, int row) {
    int first = 1;
    while (first <= columns) {
        const int bg = cellAt(picture, row, first).bg;
        int last = first;
        while (last < columns && cellAt(picture, row, last + 1).bg == bg) ++last;
        out += "<rect x=\"" + std::to_string(cellX(first)) + "\" y=\"" +
               std::to_string(cellY(row)) + "\" width=\"" +
               std::to_string((last - first + 1) * svgCellWidth) + "\" height=\"" +
               std::to_string(svgCellHeight) + "\" fill=\"" + colourText(bg) + "\"/>\n";
        first = last + 1;
    }
}

void appendTexts(std::string& out, const ScreenPicture& picture, int row) {
    int first = 1;
    while (first <= columns) {
        // The displayed character decides, so a NUL cell is skipped like a blank; either one also
        // ends a run below.
        if (displayedCharacter(cellAt(picture, row, first).ch) == U' ') {
            ++first;
            continue;
        }
        const int fg = cellAt(picture, row, first).fg;
        int last = first;
        while (last < columns && cellAt(picture, row, last + 1).fg == fg &&
               displayedCharacter(cellAt(picture, row, last + 1).ch) != U' ')
            ++last;
        // One x per character keeps the columns aligned whatever width the viewer's font has: a
        // run in columns 3 to 5 gets "20 30 40".
        std::string positions;
        std::string text;
        for (int column = first; column <= last; ++column) {
            if (!positions.empty()) positions += ' ';
            positions += std::to_string(cellX(column));
            appendXmlCharacter(text, displayedCharacter(cellAt(picture, row, column).ch));
        }
        out += "<text x=\"" + positions + "\" y=\"" + std::to_string(cellY(row) + svgBaseline) +
               "\" fill=\"" + colourText(fg) + "\">" + text + "</text>\n";
        first = last + 1;
    }
}

// Placed as the terminal places it: a position off the grid stands at its edge.
void appendCursor(std::string& out, const ScreenPicture& picture) {
    // cellAt needs a position on the grid, and the cursor may stand at column 81 after printing
    // into column 80.
    const int row = std::clamp(picture.cursorRow, 1, rows);
    const int column = std::clamp(picture.cursorColumn, 1, columns);
    // The underline fills the lowest two pixels of the cell: in row 22 it starts at 420 + 20 - 2 =
    // 438.
    out += "<rect x=\"" + std::to_string(cellX(column)) + "\" y=\"" +
           std::to_string(cellY(row) + svgCellHeight - cursorHeight) + "\" width=\"" +
           std::to_string(svgCellWidth) + "\" height=\"" + std::to_string(cursorHeight) +
           "\" fill=\"" + colourText(cellAt(picture, row, column).fg) + "\"/>\n";
}

}  // namespace

ScreenPicture pictureOf(const ConsoleScreen& screen) {
    ScreenPicture picture;
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column)
            picture.cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))] =
                screen.cell(row, column);
    // The cursor is copied as it is, even off the grid; appendCursor brings it to the edge.
    picture.cursorRow = screen.cursorRow();
    picture.cursorColumn = screen.cursorColumn();
    picture.cursorVisible = screen.cursorVisible();
    return picture;
}

std::string renderSvg(const ScreenPicture& picture, std::string_view title) {
    const std::string width = std::to_string(columns * svgCellWidth);
    const std::string height = std::to_string(rows * svgCellHeight);
    std::string out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height + "\" role=\"img\">\n";
    out += "<title>";
    appendXmlText(out, title);
    out += "</title>\n";
    out +=
        "<style>text{font-family:'DejaVu Sans Mono',Menlo,Consolas,'Liberation Mono',"
        "monospace;font-size:" +
        std::to_string(svgFontSize) + "px;font-variant-ligatures:none;white-space:pre}</style>\n";
    // Without smoothing at the edges, neighbouring rectangles meet with no visible seam.
    out += "<g shape-rendering=\"crispEdges\">\n";
    for (int row = 1; row <= rows; ++row) appendBackgrounds(out, picture, row);
    if (picture.cursorVisible) appendCursor(out, picture);
    out += "</g>\n";
    for (int row = 1; row <= rows; ++row) appendTexts(out, picture, row);
    out += "</svg>\n";
    return out;
}

}  // namespace orvantix
