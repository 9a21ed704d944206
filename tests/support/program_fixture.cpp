#include "support/program_fixture.h"

#include "support/real_system.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/core/text_rules.h"
#include "shell/main_loop.h"
#include "support/bitmap_builder.h"

namespace orvantix::test {

namespace {

std::string range(int first, int last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

LocalTime fixtureTime() { return LocalTime{2024, 3, 7, 14, 5, 9}; }

std::string bitmapHeader(std::uint16_t width, std::uint16_t height, std::uint8_t bitCount) {
    // Multi-byte fields are little-endian and start as zeros, so only the bytes that differ are
    // set: a width of 300 puts 44 in byte 18 and 1 in byte 19. The upper halves of width and
    // height stay zero, which keeps both positive.
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes[10] = 54;
    bytes[14] = 40;
    bytes[18] = static_cast<char>(width & 0xFF);
    bytes[19] = static_cast<char>(width >> 8);
    bytes[22] = static_cast<char>(height & 0xFF);
    bytes[23] = static_cast<char>(height >> 8);
    bytes[26] = 1;
    bytes[28] = static_cast<char>(bitCount);
    return bytes;
}

std::string logoBitmap() { return buildBitmap24(2, 1, {{255, 0, 0}, {255, 255, 255}}); }

void makeDirectory(const std::string& path) {
    std::error_code error;
    // create_directory returns false without an error when the directory is already there;
    // file_exists then gives the exception a real code.
    if (!std::filesystem::create_directory(std::filesystem::u8path(path), error))
        throw std::system_error(error ? error : std::make_error_code(std::errc::file_exists),
                                "mkdir " + path);
}

ScreenShot ScreenShot::of(const ConsoleScreen& screen, std::int64_t atMs) {
    ScreenShot shot;
    shot.atMs = atMs;
    shot.cells.reserve(ConsoleScreen::rows * ConsoleScreen::columns);
    // Stored row by row from the top, the order on which the index in cell depends.
    for (int row = 1; row <= ConsoleScreen::rows; ++row)
        for (int column = 1; column <= ConsoleScreen::columns; ++column)
            shot.cells.push_back(screen.cell(row, column));
    shot.cursorRow = screen.cursorRow();
    shot.cursorColumn = screen.cursorColumn();
    shot.cursorVisible = screen.cursorVisible();
    return shot;
}

const ScreenCell& ScreenShot::cell(int row, int column) const {
    if (row < 1 || row > ConsoleScreen::rows || column < 1 || column > ConsoleScreen::columns)
        throw std::out_of_range("cell " + std::to_string(row) + "," + std::to_string(column));
    // With 80 columns, row 2, column 3 is index 1 x 80 + 2 = 82.
    return cells[static_cast<std::size_t>((row - 1) * ConsoleScreen::columns + (column - 1))];
}

std::string ScreenShot::rowText(int row, char nulMark) const {
    return text(row, 1, ConsoleScreen::columns, nulMark);
}

std::string ScreenShot::text(int row, int column, int count, char nulMark) const {
    std::string out;
    // Stops at the right edge when count reaches beyond it, while a row or a first column below 1
    // makes cell throw.
    for (int c = column; c < column + count && c <= ConsoleScreen::columns; ++c) {
        const char32_t ch = cell(row, c).ch;
        if (ch == 0) {
            out += nulMark;
        } else if (ch >= invalidByteBase) {
            out += "\xEF\xBF\xBD";  // a byte that was not valid UTF-8
        } else {
            appendCharacter(out, ch);
        }
    }
    return out;
}

std::string ScreenShot::colourRuns(int row) const {
    std::string runs;
    int first = 1;
    // Goes one column past the edge so that the last run is closed by the same code as the others.
    // If columns 1 to 4 differ from the rest of an 80-column row, column 5 closes "1-4" and column
    // 81 closes "5-80". No cell is read at that extra column, as cell would throw.
    for (int column = 2; column <= ConsoleScreen::columns + 1; ++column) {
        const ScreenCell& start = cell(row, first);
        if (column <= ConsoleScreen::columns) {
            const ScreenCell& here = cell(row, column);
            if (here.fg == start.fg && here.bg == start.bg) continue;
        }
        if (!runs.empty()) runs += ", ";
        runs += range(first, column - 1) + " " + std::to_string(start.fg) + "/" +
                std::to_string(start.bg);
        first = column;
    }
    return runs;
}

bool ScreenShot::rowIs(int row, int fg, int bg) const {
    for (int column = 1; column <= ConsoleScreen::columns; ++column) {
        const ScreenCell& here = cell(row, column);
        if (here.fg != fg || here.bg != bg) return false;
    }
    return true;
}

std::string ScreenShot::nulRuns(int row) const {
    std::string runs;
    int column = 1;
    while (column <= ConsoleScreen::columns) {
        if (cell(row, column).ch != 0) {
            ++column;
            continue;
        }
        const int first = column;
        while (column <= ConsoleScreen::columns && cell(row, column).ch == 0) ++column;
        if (!runs.empty()) runs += ", ";
        runs += range(first, column - 1);
    }
    return runs;
}

ProgramFixture::ProgramFixture() : ProgramFixture(realSystem()) {}

ProgramFixture::ProgramFixture(System& system)
    : screen(observed), state(screen, system, [] { return fixtureTime(); }) {
    state.bitmapFileNumber = state.files.freeFileNumber();
}

void ProgramFixture::type(KeyCode key) { device.type(key); }

void ProgramFixture::type(const std::vector<KeyCode>& keys) {
    for (const KeyCode key : keys) device.type(key);
}

void ProgramFixture::keyAt(std::int64_t atMs, KeyCode key) { device.keyAt(atMs, key); }

int ProgramFixture::runProgram() { return runMainLoop(state); }

void ProgramFixture::recordFrames() {
    // Takes over the device's onPresent, so a test that sets its own handler afterwards stops the
    // recording.
    device.onPresent = [this](const ConsoleScreen& shown, std::int64_t atMs) {
        frames.push_back(ScreenShot::of(shown, atMs));
    };
}

// The pointer leads into frames and is no longer valid once another frame is added. NUL cells
// count as blanks in the comparison, because rowText gives them that way by default.
const ScreenShot* ProgramFixture::lastFrameWith(int row, const std::string& needle) const {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->rowText(row).find(needle) != std::string::npos) return &*it;
    return nullptr;
}

const ScreenShot* ProgramFixture::firstFrameWith(int row, const std::string& needle) const {
    for (const ScreenShot& frame : frames)
        if (frame.rowText(row).find(needle) != std::string::npos) return &frame;
    return nullptr;
}

ScreenShot ProgramFixture::now() { return ScreenShot::of(screen, device.nowMs()); }

}  // namespace orvantix::test
