#include "shell/file_browser.h"

#include <string_view>
#include <vector>

#include "bitmap/header_reader.h"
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
    "======== Choose sourcefile with Cursor Up/Down - Enter (ESC to Quit) ===========";
static_assert(headerLine.size() == 80);

constexpr std::string_view directoryPattern = "*";
constexpr unsigned directoryMask = attributes::directory;
constexpr std::string_view bitmapPattern = "*.bmp";
constexpr unsigned bitmapMask =
    attributes::readOnly | attributes::hidden | attributes::system | attributes::archive;

constexpr long long windowRows = 20;
constexpr long long pathRoom = 71;
constexpr long long directoryNameRoom = 75;
constexpr long long fileNameRoom = 55;
constexpr std::size_t fileNameFieldWidth = 58;
constexpr long long statusNameRoom = 69;
constexpr int statusLineWidth = 75;
constexpr std::string_view separator = "/";
constexpr std::string_view elidedPathStart = ".../";
constexpr int heightColumn = 67;
constexpr int bitCountColumn = 74;

// Whether the entry at position lies in the 20-row window. The sums are formed
// wider than 16 bits, so positions near 65535 do not wrap into the window.
bool inListWindow(std::uint16_t position, std::uint16_t selectedIndex, std::uint16_t entryCount) {
    const long long p = position;
    const long long s = selectedIndex;
    const long long count = entryCount;
    return (p >= s && p < s + windowRows) || (p + windowRows > count && s + windowRows > count);
}

// The list holds as many entries as its 16-bit positions can number; those
// past that are left out, so that neither the count nor a position wraps round
// and draws the whole directory into the window.
constexpr std::uint16_t mostEntries = 65535;

// The count pass reads the directory; the searches after it, up to the end of
// the list, go over that same reading, so the count and the rows drawn always
// agree and a large directory is read once per redraw.
std::uint16_t countEntries(DirectoryLister& lister) {
    std::uint16_t count = 0;
    for (auto name = lister.firstEntry(std::string(directoryPattern), directoryMask);
         !name.empty() && count < mostEntries; name = lister.nextEntry())
        ++count;
    for (auto name = lister.firstEntryOfLastReading(std::string(bitmapPattern), bitmapMask);
         !name.empty() && count < mostEntries; name = lister.nextEntry())
        ++count;
    return count;
}

void drawHeading(ConsoleScreen& screen) {
    screen.setColor(colours::white, colours::blue);
    screen.clear();
    printTitleBanner(screen);
    screen.print(headerLine);
}

// A path of 72 characters or more shows as ".." and its last 71 characters.
void drawPathRow(ConsoleScreen& screen, const std::string& directory) {
    screen.setColor(colours::yellow, colours::blue);
    screen.print("Path: ");
    screen.setColor(colours::lightCyan, colours::blue);
    if (static_cast<long long>(textLength(directory)) > pathRoom) screen.print("..");
    screen.print(shownText(lastChars(directory, pathRoom)));
    screen.newLine();
}

// The four blanks keep the colour of the row before; only a highlighted row
// sets its own, and its highlight covers just the name.
void drawDirectoryRow(ProgramState& state, const std::string& name, bool highlighted) {
    ConsoleScreen& screen = state.screen;
    const std::string shown = shownText(firstChars(name, directoryNameRoom));
    if (highlighted) {
        state.selectedIsDirectory = true;
        state.selectedName = name;
        screen.setColor(colours::lightCyan, colours::blue);
        screen.print(blanks(4));
        screen.setColor(colours::yellow, colours::lightRed);
        screen.print(shown);
        screen.setColor(colours::lightCyan, colours::blue);
    } else {
        screen.print(blanks(4));
        screen.setColor(colours::lightCyan, colours::blue);
        screen.print(shown);
    }
    screen.newLine();
}

// The figures are placed by column, so a five-digit width or height loses its
// last digit under the " x " that follows; cells nothing prints keep blue.
void drawFileRow(ProgramState& state, const std::string& name, const FixedField& nameField,
                 bool highlighted) {
    ConsoleScreen& screen = state.screen;
    screen.print(blanks(4));
    if (highlighted) {
        state.selectedIsDirectory = false;
        state.selectedName = name;
        screen.setColor(colours::green, colours::yellow);
    } else {
        screen.setColor(colours::white, colours::blue);
    }
    screen.print(shownText(nameField.text()));
    const BitmapInfo info = probeBitmap(state.files, state.bitmapFileNumber, name);
    screen.printUnsigned(info.width, 16);
    screen.print("  ");
    screen.locate(0, heightColumn);
    screen.print(" x ");
    screen.printUnsigned(info.height, 16);
    screen.print("  ");
    screen.locate(0, bitCountColumn);
    screen.print(" x ");
    screen.printUnsigned(info.bitCount, 8);
    if (highlighted) screen.setColor(colours::white, colours::blue);
    screen.newLine();
}

void fillFileNameField(FixedField& field, const std::string& name) {
    if (static_cast<long long>(textLength(name)) > fileNameRoom) {
        field.assign(firstChars(name, fileNameRoom + 1) + "~");
    } else {
        field.assign(name);
    }
}

// Lists directories, then bitmap files, drawing the rows inside the window and
// probing only the files it draws; the name field is filled only for those,
// as no other row shows it.
void drawList(ProgramState& state) {
    state.screen.setColor(colours::white, colours::blue);
    std::uint16_t position = 0;
    for (auto name =
             state.lister.firstEntryOfLastReading(std::string(directoryPattern), directoryMask);
         !name.empty() && position < mostEntries; name = state.lister.nextEntry()) {
        ++position;
        if (inListWindow(position, state.selectedIndex, state.entryCount))
            drawDirectoryRow(state, name, position == state.selectedIndex);
    }
    FixedField nameField(fileNameFieldWidth);
    for (auto name = state.lister.firstEntryOfLastReading(std::string(bitmapPattern), bitmapMask);
         !name.empty() && position < mostEntries; name = state.lister.nextEntry()) {
        ++position;
        if (!inListWindow(position, state.selectedIndex, state.entryCount)) continue;
        fillFileNameField(nameField, name);
        drawFileRow(state, name, nameField, position == state.selectedIndex);
    }
}

bool endsWithSeparator(std::string_view text) {
    return !text.empty() && text.substr(text.size() - separator.size()) == separator;
}

void drawStatusLine(ProgramState& state, const std::string& directory) {
    ConsoleScreen& screen = state.screen;
    screen.setColor(colours::lightRed, colours::blue);
    const std::string name = shortName(state.selectedName);
    const std::string path = shortPath(directory, statusRoom(name));
    screen.print(shownText(path));
    if (!endsWithSeparator(path)) screen.print(separator);
    if (state.selectedIsDirectory) {
        screen.print(shownText(name));
    } else {
        screen.setColor(colours::white, colours::blue);
        screen.print(shownText(name));
        screen.setColor(colours::lightRed, colours::blue);
    }
}

// The whole screen from scratch: the count pass, then heading, path, list,
// filler rows so the ruler lands on row 24, ruler and status line.
void drawBrowser(ProgramState& state) {
    ConsoleScreen& screen = state.screen;
    state.entryCount = countEntries(state.lister);
    drawHeading(screen);
    const std::string directory = currentDirectory();
    drawPathRow(screen, directory);
    drawList(state);
    if (state.entryCount < windowRows)
        for (long long i = state.entryCount; i < windowRows; ++i) screen.newLine();
    screen.setColor(colours::lightRed, colours::white);
    screen.print(std::string(80, '='));
    drawStatusLine(state, directory);
}

// The characters of text, one string per character, so positions can be
// tested the way the status rule counts them.
std::vector<std::string_view> splitCharacters(std::string_view text) {
    std::vector<std::string_view> characters;
    char32_t ch = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = decodeCharacter(text, pos, ch);
        characters.push_back(text.substr(pos, length));
        pos += length;
    }
    return characters;
}

}  // namespace

std::string shortName(const std::string& selectedName) {
    if (static_cast<long long>(textLength(selectedName)) > statusNameRoom)
        return firstChars(selectedName, statusNameRoom) + "~";
    return selectedName;
}

std::uint16_t statusRoom(const std::string& shortName) {
    return static_cast<std::uint16_t>(statusLineWidth - static_cast<int>(textLength(shortName)));
}

// The longest tail of at most room characters that begins right after a
// separator, behind ".../"; just ".../" when no separator lies within reach.
std::string shortPath(const std::string& directory, std::uint16_t room) {
    const std::vector<std::string_view> characters = splitCharacters(directory);
    const long long length = static_cast<long long>(characters.size());
    if (length <= static_cast<long long>(room) + 3) return directory;
    std::string path(elidedPathStart);
    for (long long i = 0; i <= room; ++i) {
        const long long position = length - i;  // counted from 1
        if (position >= 1 && characters[static_cast<std::size_t>(position - 1)] == separator)
            path = std::string(elidedPathStart) + lastChars(directory, i);
    }
    return path;
}

BrowserResult chooseSourceFile(ProgramState& state) {
    for (;;) {
        drawBrowser(state);
        bool redraw = false;
        while (!redraw) {
            const auto key = static_cast<std::uint16_t>(state.screen.readKey());
            if (key == static_cast<std::uint16_t>(keys::up) && state.selectedIndex >= 2) {
                --state.selectedIndex;
                redraw = true;
            } else if (key == static_cast<std::uint16_t>(keys::down) &&
                       state.selectedIndex < state.entryCount) {
                ++state.selectedIndex;
                redraw = true;
            } else if (key == keys::enter && state.selectedIsDirectory) {
                changeDirectory(state.selectedName);
                state.selectedIndex = 1;
                redraw = true;
            } else if (key == keys::enter) {
                return BrowserResult::fileChosen;
            } else if (key == keys::escape) {
                return BrowserResult::quit;
            }
        }
    }
}

}  // namespace orvantix
