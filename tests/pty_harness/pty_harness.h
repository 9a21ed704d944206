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

#include "support/row_text.h"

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
    // Whether the cell is drawn in reverse video (SGR 7).
    bool reversed(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    // Lines pushed off the top into the scroll-back so far.
    int linesScrolledOff() const { return scrolledOff_; }
    // Every terminal property the output has set since the terminal was made,
    // other than the cursor's visibility: a window title, an icon name, the
    // alternate screen, reverse video, mouse modes, cursor shape or blinking;
    // as "title=..." and the like.
    const std::vector<std::string>& otherPropertiesSet() const { return otherProperties_; }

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
    bool recordProperties_ = false;
    std::vector<std::string> otherProperties_;
    std::function<void(std::string_view)> answer_;
};

struct PtyOptions {
    std::string program;  // empty: the program under test
    std::vector<std::string> arguments;
    std::string workingDirectory;  // required
    // Added to the child's environment (TERM=xterm-256color, PATH, HOME; no
    // COLORTERM), replacing a variable of the same name.
    std::vector<std::pair<std::string, std::string>> environment;
    // Names left out of the child's environment, TERM or PATH say.
    std::vector<std::string> removedEnvironment;
    int rows = 25;
    int columns = 80;
    // The largest file the program may write, in bytes (as `ulimit -f` sets it);
    // none: the limit the tests run with.
    std::optional<std::uint64_t> fileSizeLimit;
    // Runs the program as this user and group rather than the tests' own; needs
    // the privilege to switch.
    std::optional<std::pair<uid_t, gid_t>> user;
    // Signals the program starts with ignored, as `trap '' HUP` or nohup leave them.
    std::vector<int> ignoredSignals;
};

// The program under test in directory, with environment added to its own.
inline PtyOptions optionsIn(const std::string& directory,
                            std::vector<std::pair<std::string, std::string>> environment = {}) {
    PtyOptions options;
    options.workingDirectory = directory;
    options.environment = std::move(environment);
    return options;
}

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
    // The same, checking predicate also as soon as wakeFd becomes readable (an
    // inotify descriptor, say), not only after output.
    bool waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout,
                 int wakeFd);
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
    // Types bytes while taking in the program's output, so a long burst cannot
    // stall the program on a full terminal; returns once all are written, false
    // when timeout passed first or the program's output ended.
    bool sendFlooding(std::string_view bytes, std::chrono::milliseconds timeout = defaultWait);
    // Changes the window size; the system sends SIGWINCH to the program.
    void resize(int rows, int columns);
    void signal(int signal);
    // Bytes typed that the program has not read yet.
    std::size_t pendingInput() const;
    // Closes the terminal as a closed terminal window would: the system hangs
    // up the program's side. The screen and modes keep their last state.
    void hangUp();
    // Whether the program is stopped (job control), as the system reports it.
    bool waitForStopped(std::chrono::milliseconds timeout = defaultWait);
    // Whether the program process has ended (gone, or a zombie not yet
    // reaped), also where the stand-in shell ended before it, as a hang-up
    // ends the shell; false when it still runs after timeout.
    bool waitForProgramEnded(std::chrono::milliseconds timeout = defaultWait);

    // Reads the rest of the output and returns how the program ended; none
    // when it has not ended in time.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout = defaultWait);
    // The terminal's modes as the program has set or left them.
    termios modes() const;

private:
    // One read of available output into the screen, waiting up to timeout.
    // False once the output has ended.
    bool pump(std::chrono::milliseconds timeout, int wakeFd = -1);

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
// pipes and standard input from /dev/null or a pseudo-terminal; environment
// adds to (or replaces in) the usual variables.
PlainRun runWithoutTerminal(
    const std::string& workingDirectory, StandardInput input,
    const std::vector<std::string>& arguments = {},
    const std::vector<std::pair<std::string, std::string>>& environment = {});

// The environment that makes the program's file operations on paths holding
// pathPart fail or come up short as faults ask ({"WRITE", "ENOSPC@8192"} sets
// ORVANTIX_FAULT_WRITE; see tests/faults/io_faults.cpp), through the preloaded
// fault library.
std::vector<std::pair<std::string, std::string>> ioFaults(
    const std::string& pathPart, const std::vector<std::pair<std::string, std::string>>& faults);

// Path of the program under test: the build's own, or the one that
// ORVANTIX_PROGRAM_UNDER_TEST names.
std::string programPath();

// The text of a file of /proc, or "" once it cannot be read. Read with plain
// system calls: a stream's read of a process that goes away meanwhile fails
// with ESRCH, which the standard library reports by throwing.
std::string readProcessFile(const std::string& path);

// Waits for the program's first screen: the banner on row 1 and raw mode on,
// so keys sent now are not echoed. "" once there, else what was seen instead.
std::string waitForStart(PtyProgram& program);

// "" when the program has given the terminal back as it found it: ECHO and
// ICANON on, the cursor shown and the colours reset (a character written now
// takes the terminal's default colours); else what is wrong. Writes that one
// character into the screen.
std::string terminalGivenBackProblem(PtyProgram& program);

// The first thing in a program's terminal output that is neither printable
// UTF-8 text nor one of the few sequences a renderer of the grid needs (cursor
// position, colours, clearing, cursor visibility and auto-wrap, CR LF, CAN),
// described with its offset; "" when there is none. A control byte or foreign
// sequence from a file name shows up here.
std::string foreignControlIn(std::string_view output);

// ---- The program's screens, step by step -------------------------------------
// For the end-to-end suites: keys as a terminal sends them, the texts that tell
// the screens apart, and the waits that take the program from one to the next.

namespace typed {
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view left = "\x1b[D";  // a key no screen acts on
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view esc = "\x1b";
inline constexpr std::string_view ctrlC = "\x03";
inline constexpr std::string_view ctrlZ = "\x1a";
}  // namespace typed

namespace shown {
inline constexpr std::string_view banner = "== ORVANTIX V" ORVANTIX_VERSION_SHORT " ";
inline constexpr std::string_view browserHeader = "======== Choose sourcefile with Cursor Up/Down";
inline constexpr std::string_view menuHeader = "============== Choose number of outputformat";
inline constexpr std::string_view conversionHeader =
    ">>>>>>>>>>>>>>>>>>>>>>>>>>>> Converting in progress";
inline constexpr std::string_view prompt = "Please choose a number:";
inline constexpr std::string_view refusal = "Falsches Bildformat!!!!";
inline constexpr std::string_view notAvailable = "function is not available now - coming soon !!!";
inline constexpr std::string_view done = "!!! Done !!!";
inline constexpr std::string_view substitute = "\xef\xbf\xbd";
}  // namespace shown

// Rows 1 to 25 as text, numbered, for failure messages.
std::string screenDump(const PtyProgram& program);
// Rows 1 to 25 as text.
std::vector<std::string> rowsOf(const PtyProgram& program);
// Reads what is still on its way after a wait, so a frame split across reads
// is complete: a short quiet period.
void finishFrame(PtyProgram& program);
bool waitForTextAnywhere(PtyProgram& program, std::string_view text,
                         std::chrono::milliseconds timeout = defaultWait);
// The browser's header and ruler are on the screen.
bool waitForBrowser(PtyProgram& program);
// The browser's status line ends with ending (blanks aside).
bool waitForStatus(PtyProgram& program, std::string_view ending);
// Types Down downs times, then waits for the status line to end with statusEnding.
bool highlight(PtyProgram& program, int downs, std::string_view statusEnding);
// The browser's path row reads "Path: " and path.
bool waitForPath(PtyProgram& program, const std::string& path);
// The menu with its prompt on promptRow (20, or below when long texts push it).
bool waitForMenu(PtyProgram& program, int promptRow = 20);
// Esc, then the exit; "" when the program ended with status 0.
std::string endWithEsc(PtyProgram& program);

// From the browser with a bitmap highlighted: Enter, the format's digit, and
// back to the browser, with the menu and the result screen as they were shown.
// Keys no screen acts on end the two pauses early.
struct Conversion {
    std::vector<std::string> menuRows;  // rows 1 to 25
    int menuCursorRow = 0;
    int menuCursorColumn = 0;
    std::vector<std::string> resultRows;
    bool reachedResult = false;
    bool backInBrowser = false;
};
Conversion convertHighlighted(PtyProgram& program, int format, int promptRow = 20);

// Names in directory that start with ".": where a temporary copy of a table
// would stand.
std::vector<std::string> temporariesIn(const std::string& directory);

// Events on the entries of one directory, as the system reports them
// (inotify): which entries were opened, created or renamed into it.
class FileEvents {
public:
    FileEvents(const std::string& directory, std::uint32_t mask);
    ~FileEvents();
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    // Readable when events are waiting; for PtyProgram::waitFor.
    int descriptor() const { return fd_; }
    // The names the events since the last call were about, in order.
    std::vector<std::string> take();

private:
    int fd_ = -1;
};

}  // namespace orvantix::test
