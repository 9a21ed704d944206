// Makes the documentation's screenshots by running the program's real screens
// on the console model with scripted keys, in a copy of the sample pictures,
// and writing chosen screens as SVG. With --compare it also checks the
// pictures against committed ones byte for byte, so a change of any screen
// shows up as a failing test until the pictures are made again.
//
// The browser, the menu and the conversion screen show the current directory,
// so the copy lives at one fixed path, /tmp/orvantix-samples, made afresh for
// each run; a lock file beside it keeps simultaneous runs apart.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/directory_lister.h"
#include "platform/core/scripted_device.h"
#include "platform/posix/posix_system.h"
#include "screenshots/svg_screen.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"

namespace {

namespace fs = std::filesystem;
using namespace orvantix;

constexpr std::string_view workspacePath = "/tmp/orvantix-samples";
constexpr std::string_view lockPath = "/tmp/orvantix-samples.lock";

// The clock the data files' labels read: the screens never show it, but the
// files written on the way are then the same every run.
LocalTime fixedTime() { return LocalTime{2024, 3, 7, 14, 5, 9}; }

struct Condition {
    int row;
    std::string_view text;  // must stand somewhere in that row
};

// One step of the script: once the screen shows every condition, it is saved
// as file (when named) and keys are typed.
struct Step {
    std::vector<Condition> shows;
    std::string_view file;
    std::string_view title;
    std::vector<KeyCode> keys;
};

// Rows: 2 the screen's heading, 25 the browser's status line (path and
// highlighted name), 16 the conversion's result, 24 a refusal.
const std::vector<Step>& script() {
    static const std::vector<Step> steps = {
        {{{2, "Choose sourcefile"}, {25, "/tmp/orvantix-samples/."}},
         "",
         "",
         {keys::down, keys::down, keys::down, keys::down, keys::down}},
        {{{2, "Choose sourcefile"}, {25, "/gradient.bmp"}},
         "browser.svg",
         "ORVANTIX: the file browser listing the sample pictures, gradient.bmp highlighted",
         {keys::enter}},
        {{{2, "Choose number of outputformat"}, {8, "gradient.bmp"}},
         "menu.svg",
         "ORVANTIX: the format menu for gradient.bmp",
         {'3'}},
        {{{2, "Converting in progress"}, {16, "!!! Done !!!"}},
         "result.svg",
         "ORVANTIX: the conversion of gradient.bmp into gradient.bmp_RLE.txt at its end",
         {}},
        {{{2, "Choose sourcefile"}, {25, "/gradient.bmp"}},
         "",
         "",
         {keys::down, keys::down, keys::down, keys::enter}},
        {{{24, "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!"}},
         "refusal.svg",
         "ORVANTIX: too-large.bmp refused for its size",
         {}},
        {{{2, "Choose sourcefile"}, {25, "/too-large.bmp"}}, "", "", {keys::escape}},
    };
    return steps;
}

struct Capture {
    std::string file;
    std::string svg;
};

struct Options {
    fs::path samples;
    fs::path output;
    std::optional<fs::path> compare;
    std::string regenerate;
};

void report(const std::string& message) {
    std::fprintf(stderr, "screenshots: %s\n", message.c_str());
}

bool showsAll(const ConsoleScreen& screen, const std::vector<Condition>& conditions) {
    for (const Condition& c : conditions)
        if (screen.rowText(c.row).find(c.text) == std::string::npos) return false;
    return true;
}

std::string describe(const Step& step) {
    std::string text;
    for (const Condition& c : step.shows) {
        if (!text.empty()) text += " and ";
        text += "row " + std::to_string(c.row) + " with '" + std::string(c.text) + "'";
    }
    return text;
}

// Runs the whole program through the script; empty when the program did not
// show every step in order or wanted keys the script does not give.
std::optional<std::vector<Capture>> runScript(System& system) {
    ScriptedDevice device;
    ConsoleScreen screen(device);
    ProgramState state(screen, system, fixedTime);
    const std::vector<Step>& steps = script();
    std::vector<Capture> captures;
    std::size_t next = 0;
    device.onPresent = [&](const ConsoleScreen& shown, std::int64_t) {
        if (next >= steps.size() || !showsAll(shown, steps[next].shows)) return;
        const Step& step = steps[next++];
        if (!step.file.empty())
            captures.push_back({std::string(step.file), renderSvg(pictureOf(shown), step.title)});
        for (const KeyCode key : step.keys) device.type(key);
    };
    const int status = runMainLoop(state);
    if (next < steps.size()) {
        report("the program never showed " + describe(steps[next]) + "; its last screen:");
        for (int row = 1; row <= ConsoleScreen::rows; ++row)
            std::fprintf(stderr, "  |%s|\n", screen.rowText(row).c_str());
        return std::nullopt;
    }
    if (device.scriptExhausted() || status != 0) {
        report("the program went on waiting for keys after the script's last step");
        return std::nullopt;
    }
    return captures;
}

bool isBitmapName(const fs::path& path) {
    std::string ending = path.extension().string();
    for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ending == ".bmp";
}

// Copies the directories and the .bmp files under from, and nothing else, so
// data files left in the samples by an earlier run change no picture.
bool copyPictures(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (ec) break;
        if (it->is_directory(ec)) {
            fs::create_directory(target, ec);
        } else if (it->is_regular_file(ec) && isBitmapName(it->path())) {
            fs::copy_file(it->path(), target, ec);
        }
        if (ec) {
            error = "cannot copy " + it->path().string() + " to " + target.string() + ": " +
                    ec.message();
            return false;
        }
    }
    if (ec) error = "cannot read " + from.string() + ": " + ec.message();
    return !ec;
}

// Removes what an interrupted run may have left at the workspace path (a link
// is removed, never followed), then makes the directory and fills it.
bool makeWorkspace(const fs::path& samples, std::string& error) {
    std::error_code ec;
    fs::remove_all(fs::path(workspacePath), ec);
    if (ec) {
        error = "cannot remove " + std::string(workspacePath) + ": " + ec.message();
        return false;
    }
    if (::mkdir(std::string(workspacePath).c_str(), 0700) != 0) {
        error = "cannot make " + std::string(workspacePath) + ": " + std::strerror(errno);
        return false;
    }
    return copyPictures(samples, fs::path(workspacePath), error);
}

// Holds the lock until the process ends; -1 when it cannot be taken.
int takeLock() {
    const int fd =
        ::open(std::string(lockPath).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Runs the script inside the workspace and leaves the workspace removed and
// the previous directory current, whatever happened.
std::optional<std::vector<Capture>> captureScreens(const fs::path& samples) {
    const int lock = takeLock();
    if (lock < 0) {
        report("cannot lock " + std::string(lockPath) + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::optional<std::vector<Capture>> captures;
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    std::string error;
    PosixSystem system;
    if (ec) {
        report("cannot read the current directory: " + ec.message());
    } else if (!makeWorkspace(samples, error)) {
        report(error);
    } else if (::chdir(std::string(workspacePath).c_str()) != 0) {
        report("cannot enter " + std::string(workspacePath) + ": " + std::strerror(errno));
    } else if (system.currentDirectory() != workspacePath) {
        report("the workspace resolves to " + system.currentDirectory() + ", not " +
               std::string(workspacePath) + "; the pictures would show that path");
    } else {
        captures = runScript(system);
    }
    if (!previous.empty() && ::chdir(previous.c_str()) != 0)
        report("cannot return to " + previous.string() + ": " + std::strerror(errno));
    fs::remove_all(fs::path(workspacePath), ec);
    ::close(lock);
    return captures;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) report("cannot write " + path.string());
    return static_cast<bool>(out);
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The 1-based number of the first line where a and b differ.
std::size_t firstDifferentLine(const std::string& a, const std::string& b) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        if (a[i] == '\n') ++line;
    return line;
}

// Every picture made must equal the committed one, and every committed .svg
// must still be made.
bool compareWith(const fs::path& committed, const std::vector<Capture>& captures,
                 const std::string& regenerate) {
    bool same = true;
    for (const Capture& c : captures) {
        const fs::path path = committed / c.file;
        const std::optional<std::string> bytes = readFile(path);
        if (!bytes) {
            report(path.string() + " is missing");
            same = false;
        } else if (*bytes != c.svg) {
            report(path.string() +
                   " no longer matches the program's screen (first difference at line " +
                   std::to_string(firstDifferentLine(*bytes, c.svg)) + ")");
            same = false;
        }
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(committed, ec)) {
        if (entry.path().extension() != ".svg") continue;
        bool made = false;
        for (const Capture& c : captures) made = made || entry.path().filename() == c.file;
        if (!made) {
            report(entry.path().string() + " is no longer made by this tool");
            same = false;
        }
    }
    if (ec) {
        report("cannot list " + committed.string() + ": " + ec.message());
        same = false;
    }
    if (!same) {
        report(
            "the program's screens changed. If that is intended, make the pictures again and "
            "commit them:");
        std::fprintf(stderr, "    %s\n", regenerate.c_str());
    }
    return same;
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--samples") {
            options.samples = fs::absolute(argv[i + 1]);
        } else if (name == "--output") {
            options.output = fs::absolute(argv[i + 1]);
        } else if (name == "--compare") {
            options.compare = fs::absolute(argv[i + 1]);
        } else if (name == "--regenerate") {
            options.regenerate = argv[i + 1];
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 == 0 || options.samples.empty() || options.output.empty()) return std::nullopt;
    if (options.regenerate.empty())
        options.regenerate = "orvantix_screenshots --samples " + options.samples.string() +
                             " --output " + options.compare.value_or("DIR").string();
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fputs(
            "usage: orvantix_screenshots --samples DIR --output DIR "
            "[--compare DIR [--regenerate COMMAND]]\n",
            stderr);
        return 2;
    }
    const std::optional<std::vector<Capture>> captures = captureScreens(options->samples);
    if (!captures) return 1;
    std::error_code ec;
    fs::create_directories(options->output, ec);
    if (ec) {
        report("cannot make " + options->output.string() + ": " + ec.message());
        return 1;
    }
    for (const Capture& c : *captures)
        if (!writeFile(options->output / c.file, c.svg)) return 1;
    if (options->compare && !compareWith(*options->compare, *captures, options->regenerate))
        return 1;
    return 0;
}
