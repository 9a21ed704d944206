#include "shell/file_browser.h"

#include <string_view>
#include <vector>

#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/directory_lister.h"
#include "platform/core/key_queue.h"
#include "platform/core/fixed_field.h"
#include "platform/core/text_rules.h"
#include "shell/program_state.h"
#include "shell/screen_parts.h"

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
constexpr std::string_view elision = "...";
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

// One redraw's list: the directories the search of the directory gives, then
// the bitmap files the search of that same reading gives, so the count and
// the rows drawn always agree and a large directory is read at most once per
// redraw. Positions count from 1 over both.
struct BrowserList {
    DirectoryLister::Matches directories;
    DirectoryLister::Matches files;
    std::uint16_t count = 0;
    std::size_t total = 0;  // entries the searches gave, past the count when cut

    bool isDirectory(std::uint16_t position) const { return position <= directories.size(); }
    std::string_view name(std::uint16_t position) const {
        return isDirectory(position) ? directories.name(position - 1u)
                                     : files.name(position - 1u - directories.size());
    }
};

BrowserList readList(DirectoryLister& lister) {
    BrowserList list;
    list.directories = lister.search(std::string(directoryPattern), directoryMask);
    list.files = lister.searchLastReading(std::string(bitmapPattern), bitmapMask);
    list.total = list.directories.size() + list.files.size();
    list.count = static_cast<std::uint16_t>(std::min<std::size_t>(list.total, mostEntries));
    return list;
}

// A directory removed while it is shown (or while the menu was up) lists
// nothing, not even the way out: the browser goes up to the nearest directory
// above it that still exists, highlights its first entry and lists that.
constexpr int mostLevelsUp = 256;

BrowserList readListOfAnExistingDirectory(ProgramState& state) {
    BrowserList list = readList(state.lister);
    for (int level = 0; level < mostLevelsUp && state.lister.directoryWasGone(); ++level) {
        state.system.changeDirectory("..");
        state.selectedIndex = 1;
        list = readList(state.lister);
    }
    return list;
}

// The positions that can lie in the window: the 20 from the highlight on, or
// the last 20; inListWindow decides among them. So drawing costs the same in
// a directory of any size.
struct PositionRange {
    long long first = 1;
    long long last = 0;
};

PositionRange windowCandidates(std::uint16_t selectedIndex, std::uint16_t entryCount) {
    const long long count = entryCount;
    const long long s = selectedIndex;
    return PositionRange{std::max(1LL, std::min(s, count - windowRows + 1)),
                         std::min(count, std::max(s, 1LL) + windowRows - 1)};
}

void drawHeading(ConsoleScreen& screen) {
    screen.setColor(colours::white, colours::blue);
    screen.clear();
    printTitleBanner(screen);
    screen.print(headerLine);
}

// A path of 72 characters or more shows as ".." and its last 71 characters.
// A list cut at its limit says so at the end of the row, with how many
// entries the directory holds, and the path gives up the room for it.
void drawPathRow(ConsoleScreen& screen, const std::string& directory, const BrowserList& list) {
    const std::string cutNote =
        list.total > list.count
            ? "  [first " + unsignedText(list.count) + " of " + unsignedText(list.total) + "]"
            : "";
    const long long room = pathRoom - static_cast<long long>(cutNote.size());
    screen.setColor(colours::yellow, colours::blue);
    screen.print("Path: ");
    screen.setColor(colours::lightCyan, colours::blue);
    if (static_cast<long long>(textLength(directory)) > room) screen.print("..");
    screen.print(shownText(lastChars(directory, room)));
    screen.setColor(colours::yellow, colours::blue);
    screen.print(cutNote);
    screen.newLine();
}

// The highlighted entry is the selection, taken from the list before a row is
// drawn; a highlight on no entry (an empty list) leaves the selection as it was.
void selectHighlighted(ProgramState& state, const BrowserList& list) {
    const std::uint16_t position = state.selectedIndex;
    if (position < 1 || position > list.count) return;
    state.selectedIsDirectory = list.isDirectory(position);
    state.selectedName.assign(list.name(position));
}

// The four blanks keep the colour of the row before; only a highlighted row
// sets its own, and its highlight covers just the name.
void drawDirectoryRow(ConsoleScreen& screen, std::string_view name, bool highlighted) {
    const std::string shown = shownText(firstChars(name, directoryNameRoom));
    if (highlighted) {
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
        screen.setColor(colours::green, colours::yellow);
    } else {
        screen.setColor(colours::white, colours::blue);
    }
    screen.print(shownText(nameField.text()));
    const BitmapInfo info = state.probes.probe(state.files, state.bitmapFileNumber, name);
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

void fillFileNameField(FixedField& field, std::string_view name) {
    if (static_cast<long long>(textLength(name)) > fileNameRoom) {
        field.assign(firstChars(name, fileNameRoom + 1) + "~");
    } else {
        field.assign(name);
    }
}

// Draws the rows inside the window, directories and then bitmap files, and
// probes only the files it draws; the name field is filled only for those,
// as no other row shows it.
void drawList(ProgramState& state, const BrowserList& list) {
    state.screen.setColor(colours::white, colours::blue);
    FixedField nameField(fileNameFieldWidth);
    const PositionRange range = windowCandidates(state.selectedIndex, list.count);
    for (long long p = range.first; p <= range.last; ++p) {
        const auto position = static_cast<std::uint16_t>(p);
        if (!inListWindow(position, state.selectedIndex, list.count)) continue;
        const bool highlighted = position == state.selectedIndex;
        if (list.isDirectory(position)) {
            drawDirectoryRow(state.screen, list.name(position), highlighted);
        } else {
            const std::string name(list.name(position));
            fillFileNameField(nameField, name);
            drawFileRow(state, name, nameField, highlighted);
        }
    }
}

bool endsWithSeparator(std::string_view text, std::string_view separator) {
    return text.size() >= separator.size() &&
           text.substr(text.size() - separator.size()) == separator;
}

void drawStatusLine(ProgramState& state, const std::string& directory) {
    ConsoleScreen& screen = state.screen;
    screen.setColor(colours::lightRed, colours::blue);
    const std::string name = shortName(state.selectedName);
    const std::string_view separator = state.system.pathSeparator();
    const std::string path = shortPath(directory, statusRoom(name), separator);
    screen.print(shownText(path));
    if (!endsWithSeparator(path, separator)) screen.print(separator);
    if (state.selectedIsDirectory) {
        screen.print(shownText(name));
    } else {
        screen.setColor(colours::white, colours::blue);
        screen.print(shownText(name));
        screen.setColor(colours::lightRed, colours::blue);
    }
}

// The whole screen from scratch: the list as data and the selection from it
// first, then heading, path, the window's rows, filler rows so the ruler lands
// on row 24, ruler and status line. The screen is marked as drawn whole only
// at its end, so the terminal never shows it half done.
void drawBrowser(ProgramState& state) {
    ConsoleScreen& screen = state.screen;
    const BrowserList list = readListOfAnExistingDirectory(state);
    state.entryCount = list.count;
    selectHighlighted(state, list);
    const std::string directory = state.system.currentDirectory();
    state.probes.beginRedraw(directory);
    const ScreenDrawing drawing(screen);
    drawHeading(screen);
    drawPathRow(screen, directory, list);
    drawList(state, list);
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
// separator, behind "..." and the system's separator (".../", or with a
// backslash); just that when no separator lies within reach.
std::string shortPath(const std::string& directory, std::uint16_t room,
                      std::string_view separator) {
    const std::vector<std::string_view> characters = splitCharacters(directory);
    const long long length = static_cast<long long>(characters.size());
    if (length <= static_cast<long long>(room) + 3) return directory;
    const std::string elidedStart = std::string(elision) + std::string(separator);
    std::string path = elidedStart;
    for (long long i = 0; i <= room; ++i) {
        const long long position = length - i;  // counted from 1
        if (position >= 1 && characters[static_cast<std::size_t>(position - 1)] == separator)
            path = elidedStart + lastChars(directory, i);
    }
    return path;
}

BrowserResult chooseSourceFile(ProgramState& state) {
    for (;;) {
        drawBrowser(state);
        bool redraw = false;
        while (!redraw) {
            const Key key = state.screen.readKey();
            if (key == NamedKey::up && state.selectedIndex >= 2) {
                --state.selectedIndex;
                redraw = true;
            } else if (key == NamedKey::down && state.selectedIndex < state.entryCount) {
                ++state.selectedIndex;
                redraw = true;
            } else if (key == keys::enter && state.selectedIsDirectory) {
                state.system.changeDirectory(state.selectedName);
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
