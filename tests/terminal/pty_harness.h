#pragma once
// Runs the program in a pseudo-terminal whose output feeds a libvterm screen,
// the way a user's terminal emulator would show it, so tests can read cells,
// colours and the cursor, type keys, resize, send signals and check how the
// program left the terminal. Rows and columns count from 1, as in the program.

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvantix::test {

using namespace std::chrono_literals;

// Generous: sanitizer builds and loaded machines are slow; a passing wait
// returns as soon as its condition holds.
constexpr std::chrono::milliseconds defaultWait = 10s;

// One colour of a cell as the terminal holds it.
struct CellColour {
    bool isDefault = false;
    int index = -1;  // palette index for SGR 30-37, 90-97, 40-47, 100-107 and 38;5
    bool isRgb = false;
    std::uint32_t rgb = 0;  // 0xRRGGBB for direct colours
    bool operator==(const CellColour&) const = default;
};

CellColour indexedColour(int index);
CellColour rgbColour(std::uint32_t rgb);

// A libvterm screen fed by hand: what a terminal shows after given bytes.
class VirtualTerminal {
public:
    // answer receives what the terminal sends back (replies to queries).
    VirtualTerminal(int rows, int columns, std::function<void(std::string_view)> answer = {});
    ~VirtualTerminal();
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // The row as UTF-8, erased cells as blanks.
    std::string rowText(int row) const;
    // 0 for an erased cell.
    char32_t character(int row, int column) const;
    int width(int row, int column) const;
    CellColour foreground(int row, int column) const;
    CellColour background(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    // Lines pushed off the top into the scroll-back so far.
    int linesScrolledOff() const { return scrolledOff_; }

private:
    static void onOutput(const char* bytes, std::size_t length, void* user);
    static int onTermProp(VTermProp prop, VTermValue* value, void* user);
    static int onPushLine(int columns, const VTermScreenCell* cells, void* user);
    VTermScreenCell cellAt(int row, int column) const;

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    int scrolledOff_ = 0;
    std::function<void(std::string_view)> answer_;
};

struct PtyOptions {
    std::string program;  // empty: the program under test
    std::vector<std::string> arguments;
    std::string workingDirectory;  // required
    // Added to the child's environment (TERM=xterm-256color, PATH, HOME; no
    // COLORTERM), replacing a variable of the same name.
    std::vector<std::pair<std::string, std::string>> environment;
    int rows = 25;
    int columns = 80;
};

// How a child process ended.
struct ExitStatus {
    int raw = 0;
    bool exited() const;
    int code() const;
    bool killedBy(int signal) const;
    std::string describe() const;
};

// The program in a pseudo-terminal of its own, as the foreground job of a
// small stand-in shell: Ctrl+C, Ctrl+Z and resizes reach it as they would at a
// real terminal, and stops are not discarded as for an orphaned process group.
class PtyProgram {
public:
    explicit PtyProgram(const PtyOptions& options);
    // Kills the program if it is still running.
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool started() const { return programPid_ > 0; }
    pid_t pid() const { return programPid_; }

    // Feeds output into the screen until predicate holds, checked after every
    // read; false when the time runs out or the program's output ends first.
    bool waitFor(const std::function<bool()>& predicate,
                 std::chrono::milliseconds timeout = defaultWait);
    bool waitForText(int row, std::string_view text,
                     std::chrono::milliseconds timeout = defaultWait);
    // Raw mode is on (no ICANON, no ECHO): keys sent now are not echoed.
    bool waitForRawMode(std::chrono::milliseconds timeout = defaultWait);
    // Feeds whatever arrives until nothing has come for quiet.
    void settle(std::chrono::milliseconds quiet = 200ms);

    const VirtualTerminal& screen() const { return terminal_; }
    // Writes bytes into the screen as if the program had sent them.
    void feedScreen(std::string_view bytes) { terminal_.feed(bytes); }
    std::string rowText(int row) const { return terminal_.rowText(row); }
    std::size_t bytesReceived() const { return output_.size(); }
    // Every byte the program has written to the terminal.
    const std::string& output() const { return output_; }

    // Types bytes: they reach the program as keys.
    void send(std::string_view bytes);
    // Changes the window size; the system sends SIGWINCH to the program.
    void resize(int rows, int columns);
    void signal(int signal);
    // Whether the program is stopped (job control), as the system reports it.
    bool waitForStopped(std::chrono::milliseconds timeout = defaultWait);

    // Reads the rest of the output and returns how the program ended; none
    // when it has not ended in time.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout = defaultWait);
    // The terminal's modes as the program has set or left them.
    termios modes() const;

private:
    // One read of available output into the screen, waiting up to timeout.
    // False once the output has ended.
    bool pump(std::chrono::milliseconds timeout);

    VirtualTerminal terminal_;
    int master_ = -1;
    pid_t shellPid_ = -1;
    pid_t programPid_ = -1;
    bool outputEnded_ = false;
    std::optional<ExitStatus> exit_;
    std::string output_;
};

// The result of running the program without a terminal on one or both of its
// standard streams.
struct PlainRun {
    ExitStatus status;
    std::string standardOutput;
    std::string standardError;
};

enum class StandardInput : std::uint8_t { nullDevice, terminal };

// Runs the program in workingDirectory with standard output and error going to
// pipes and standard input from /dev/null or a pseudo-terminal.
PlainRun runWithoutTerminal(const std::string& workingDirectory, StandardInput input,
                            const std::vector<std::string>& arguments = {});

// Path of the program under test.
std::string programPath();

}  // namespace orvantix::test
