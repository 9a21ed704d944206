#include "pty_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/core/text_rules.h"

namespace orvantix::test {

namespace {

using Clock = std::chrono::steady_clock;

// Repeats partial writes until all bytes are gone. An error other than EINTR or EAGAIN, such as a
// closed terminal, drops the rest without a report.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            // EAGAIN can come up when the screen answers a query while sendFlooding has the
            // descriptor in non-blocking mode; waiting for room avoids a busy loop.
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 50);
        } else {
            return;
        }
    }
}

CellColour colourOf(const VTermColor& c, bool background) {
    CellColour colour;
    // The default test has to come first: libvterm marks a default colour with a flag on top of an
    // indexed or RGB value, so the later branches would match it too.
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) {
        colour.isDefault = true;
    } else if (VTERM_COLOR_IS_INDEXED(&c)) {
        colour.index = c.indexed.idx;
    } else if (VTERM_COLOR_IS_RGB(&c)) {
        colour.isRgb = true;
        // Packs to 0xRRGGBB: red 255, green 128, blue 0 becomes 0xFF8000.
        colour.rgb =
            (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
    }
    return colour;
}

// Never negative, because poll takes a negative timeout as waiting without limit. Fractions of a
// millisecond are cut off, so 0.9 ms left gives 0.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Strings for execve, built before fork so the child only calls system functions.
struct ExecArguments {
    // Owns the characters argv points into, as environmentStorage does for envp. The object must
    // stay in place and alive until execve, since a copy would still point into the original.
    std::vector<std::string> storage;
    std::vector<char*> argv;
    std::vector<std::string> environmentStorage;
    std::vector<char*> envp;

    ExecArguments(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::pair<std::string, std::string>>& extra,
                  const std::vector<std::string>& removed, const std::string& home) {
        storage.push_back(program);
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        // Pointers are taken after the last insertion; growing the vector later would move the
        // strings and leave argv dangling.
        for (std::string& s : storage) argv.push_back(s.data());
        // execve finds the end of both arrays by a null pointer.
        argv.push_back(nullptr);

        // The child starts from this short list and not from the caller's environment, so a
        // variable set in the calling shell does not reach the program by itself.
        std::vector<std::pair<std::string, std::string>> variables = {
            {"TERM", "xterm-256color"}, {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", home}};
        // Sanitizer settings pass through so sanitized runs report as configured.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) variables.emplace_back(name, value);
        }
        for (const auto& variable : extra) {
            // Erasing first leaves a single entry per name: an extra TERM replaces the one above,
            // and of two extras with the same name the later wins.
            std::erase_if(variables, [&](const auto& v) { return v.first == variable.first; });
            variables.push_back(variable);
        }
        // Runs after the additions, so a name that is both added and removed ends up absent.
        for (const std::string& name : removed)
            std::erase_if(variables, [&](const auto& v) { return v.first == name; });
        for (const auto& [name, value] : variables)
            environmentStorage.push_back(name + "=" + value);
        for (std::string& s : environmentStorage) envp.push_back(s.data());
        envp.push_back(nullptr);
    }
};

// Ignored signals and the blocked mask survive execve, so both are cleared here. SIGKILL and
// SIGSTOP are left out because their handling cannot be changed.
void resetSignalsForExec() {
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) ::signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The limits and the user the program starts with, applied in the child just
// before exec; a failure ends the child with status 126 rather than running
// the program under other conditions than the test asked for.
void applyChildConditions(const PtyOptions& options) {
    if (options.fileSizeLimit) {
        // Sets the soft and the hard limit alike, so a program without privileges cannot raise it
        // again.
        const rlimit size{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(126);
    }
    // Must come after resetSignalsForExec, which would set these back to default. An ignored
    // signal stays ignored across execve.
    for (const int s : options.ignoredSignals) ::signal(s, SIG_IGN);
    if (options.user) {
        // The user id changes last: once root is given up, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(options.user->second) != 0 ||
            ::setuid(options.user->first) != 0)
            ::_exit(126);
    }
}

// In the pseudo-terminal's session leader: starts the program as the
// foreground job in a process group of its own, reports its pid, waits for it
// and ends the same way it did.
[[noreturn]] void runStandInShell(const ExecArguments& exec, const PtyOptions& options,
                                  int reportFd) {
    const std::string& directory = options.workingDirectory;
    // The shell later kills itself with the program's signal, which could otherwise leave a core
    // file. The job inherits the limit through fork.
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Both processes call setpgid for the job, so its group exists whichever of them runs first.
    const pid_t job = ::fork();
    if (job == 0) {
        ::setpgid(0, 0);
        // The job has just left the foreground group, and tcsetpgrp from a background group raises
        // SIGTTOU, which would stop it. With the signal blocked the call goes through.
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, nullptr);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        // Comes after tcsetpgrp, because it also unblocks SIGTTOU.
        resetSignalsForExec();
        applyChildConditions(options);
        // Runs after the change of user, so that user's permissions decide. A relative program
        // path is resolved from the new directory. Status 126 means the conditions could not be
        // set up, 127 that execve failed.
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::close(reportFd);
        ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        ::_exit(127);
    }
    // Status 125 marks a failed fork; no pid is written then, so the constructor leaves
    // programPid_ unset.
    if (job < 0) ::_exit(125);
    ::setpgid(job, job);
    // A pid is far smaller than the pipe's atomic write size, so the reader gets it whole or not
    // at all.
    [[maybe_unused]] const ssize_t n = ::write(reportFd, &job, sizeof job);
    ::close(reportFd);
    int status = 0;
    // Without WUNTRACED, a job that is merely stopped does not end this wait.
    while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    // The shell dies by the same signal, so the wait status the harness collects reads like the
    // program's own. The exit with 128 + s is reached when that signal does not end the shell.
    if (WIFSIGNALED(status)) {
        const int s = WTERMSIG(status);
        ::signal(s, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, s);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::kill(::getpid(), s);
        ::_exit(128 + s);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
}

// Reads both pipes to their end; false when the time ran out first.
bool readPipes(int outFd, std::string& out, int errFd, std::string& err,
               Clock::time_point deadline) {
    // Both pipes are polled together. Reading one to its end first could hang, with the child
    // blocked on the other once that pipe is full.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* targets[2] = {&out, &err};
    int open = 2;
    while (open > 0) {
        if (Clock::now() >= deadline) return false;
        // A timeout or an interrupted poll goes back to the deadline check.
        if (::poll(fds, 2, remainingMs(deadline)) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up also sets revents, so the end of a pipe reaches the read below and shows
            // as zero bytes.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

}  // namespace

CellColour indexedColour(int index) {
    CellColour c;
    c.index = index;
    return c;
}

// Takes the packing colourOf produces, so pure red is 0xFF0000.
CellColour rgbColour(std::uint32_t rgb) {
    CellColour c;
    c.isRgb = true;
    c.rgb = rgb;
    return c;
}

// A sanitized program would refuse a preloaded library ahead of its runtime.
std::vector<std::pair<std::string, std::string>> ioFaults(
    const std::string& pathPart, const std::vector<std::pair<std::string, std::string>>& faults) {
    // ExecArguments lets an extra variable replace the ASAN_OPTIONS it passes through, so the
    // caller's settings are joined in here: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    std::string asan = "verify_asan_link_order=0";
    if (const char* given = std::getenv("ASAN_OPTIONS"); given != nullptr && *given != '\0')
        asan = std::string(given) + ":" + asan;
    std::vector<std::pair<std::string, std::string>> environment = {
        {"LD_PRELOAD", ORVANTIX_IO_FAULTS},
        {"ASAN_OPTIONS", asan},
        {"ORVANTIX_FAULT_PATH", pathPart},
    };
    // The prefix is added here, so callers pass just the last part of the name.
    for (const auto& [name, value] : faults)
        environment.emplace_back("ORVANTIX_FAULT_" + name, value);
    return environment;
}

// ORVANTIX_PROGRAM_UNDER_TEST runs the suites against another build of the
// program, an installed one say.
std::string readProcessFile(const std::string& path) {
    // Files under /proc report a size of zero, so the text is read in blocks until the end. A
    // failure gives an empty string, which waitForProgramEnded takes as a process that is gone.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n > 0) {
            text.append(block, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // An error in the middle discards what was read, so callers do not parse half a
            // record.
            if (n < 0) text.clear();
            break;
        }
    }
    ::close(fd);
    return text;
}

// An empty variable counts as unset and gives the built-in path.
std::string programPath() {
    const char* other = std::getenv("ORVANTIX_PROGRAM_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : ORVANTIX_BINARY;
}

// ---- VirtualTerminal ---------------------------------------------------------

VirtualTerminal::VirtualTerminal(int rows, int columns,
                                 std::function<void(std::string_view)> answer)
    : rows_(rows), columns_(columns), answer_(std::move(answer)) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    // libvterm keeps this pointer for its callbacks, so the object must not move while vt_ lives.
    vterm_output_set_callback(vt_, &VirtualTerminal::onOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm stores the address of the table and not a copy.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = &VirtualTerminal::onTermProp;
        c.sb_pushline = &VirtualTerminal::onPushLine;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
    // Turned on after the reset, which reports properties itself; those reports stay out of
    // otherProperties_.
    recordProperties_ = true;
}

// The screen belongs to vt_ and is freed with it, so screen_ needs no call of its own.
VirtualTerminal::~VirtualTerminal() { vterm_free(vt_); }

// Receives the emulator's replies to queries, such as a cursor position report. PtyProgram passes
// them to send, so the program reads them as terminal input.
void VirtualTerminal::onOutput(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<VirtualTerminal*>(user);
    if (self->answer_) self->answer_(std::string_view(bytes, length));
}

int VirtualTerminal::onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VirtualTerminal*>(user);
    // Handled before the recordProperties_ check, so the visibility is right from the first reset
    // on.
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        self->cursorVisible_ = value->boolean;
        return 1;
    }
    // Other properties are kept as a log of readable lines in order of arrival, one per report,
    // even when the value did not change. Returning 1 tells libvterm that the report was handled.
    if (!self->recordProperties_) return 1;
    switch (prop) {
        case VTERM_PROP_TITLE:
            self->otherProperties_.push_back(std::string("title=") +
                                             (value->string ? value->string : ""));
            break;
        case VTERM_PROP_ICONNAME:
            self->otherProperties_.push_back(std::string("icon name=") +
                                             (value->string ? value->string : ""));
            break;
        case VTERM_PROP_ALTSCREEN:
            self->otherProperties_.push_back("alternate screen=" + std::to_string(value->boolean));
            break;
        case VTERM_PROP_REVERSE:
            self->otherProperties_.push_back("reverse video=" + std::to_string(value->boolean));
            break;
        case VTERM_PROP_MOUSE:
            self->otherProperties_.push_back("mouse=" + std::to_string(value->number));
            break;
        default:
            self->otherProperties_.push_back("property " + std::to_string(prop));
            break;
    }
    return 1;
}

// Called once for each line that leaves the top of the screen, so scrolledOff_ counts them; the
// cells themselves are not kept.
int VirtualTerminal::onPushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<VirtualTerminal*>(user)->scrolledOff_;
    return 1;
}

// Callbacks run inside this call, so an answer to a query may already be sent when it returns.
void VirtualTerminal::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VirtualTerminal::resize(int rows, int columns) {
    // rowText stops at columns_, so the stored size has to change together with the emulator's.
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
}

// Rows and columns count from 1 here and from 0 in libvterm: (1, 1) reads cell (0, 0).
VTermScreenCell VirtualTerminal::cellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
}

// Blank cells become spaces, so the text covers the full width. A wide character fills two cells
// but appears once, so after it a position in the text is no longer the column.
std::string VirtualTerminal::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
        const VTermScreenCell cell = cellAt(row, column);
        if (cell.chars[0] == 0xFFFFFFFFu) continue;  // right half of a wide character
        if (cell.chars[0] == 0) {
            text += ' ';
            continue;
        }
        // A cell holds a base character followed by its combining marks; the list ends at a zero
        // or when the array is full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
            appendCharacter(text, cell.chars[i]);
    }
    return text;
}

// Gives the first code point without combining marks: 0 for a blank cell, 0xFFFFFFFF for the right
// half of a wide character.
char32_t VirtualTerminal::character(int row, int column) const {
    return cellAt(row, column).chars[0];
}

int VirtualTerminal::width(int row, int column) const { return cellAt(row, column).width; }

CellColour VirtualTerminal::foreground(int row, int column) const {
    return colourOf(cellAt(row, column).fg, false);
}

CellColour VirtualTerminal::background(int row, int column) const {
    return colourOf(cellAt(row, column).bg, true);
}

bool VirtualTerminal::reversed(int row, int column) const {
    return cellAt(row, column).attrs.reverse != 0;
}

// Asks the state layer, and counts from 1 like cellAt, so the result can be passed straight to
// foreground or background.
int VirtualTerminal::cursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int VirtualTerminal::cursorColumn() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

// ---- Output checks -----------------------------------------------------------

namespace {

// Length of the UTF-8 character of a printable code point at output[pos]; 0
// for a control character (C0, DEL, C1) or a byte that is not valid UTF-8.
std::size_t printableCharacterAt(std::string_view output, std::size_t pos) {
    // The caller must keep pos below output.size().
    const auto lead = static_cast<unsigned char>(output[pos]);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t length = 0;
    std::uint32_t value = 0;
    // C0 and C1 are left out since they could start nothing but overlong forms, and leads above F4
    // would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    // A character cut off by the end of the output counts as invalid.
    if (output.size() - pos < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(output[pos + i]);
        if ((byte & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (byte & 0x3Fu);
    }
    // Rejects overlong forms: E0 80 AF decodes to 0x2F, which is below 0x800 and so needs fewer
    // bytes.
    const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    if (value < 0xA0) return 0;  // C1 controls
    return length;
}

// Length of a renderer's control sequence at output[pos] (ESC [, then digits,
// ";" and "?", then one of H J K m h l); 0 for anything else.
std::size_t gridSequenceAt(std::string_view output, std::size_t pos) {
    if (output.compare(pos, 2, "\x1b[") != 0) return 0;
    for (std::size_t i = pos + 2; i < output.size(); ++i) {
        const char c = output[i];
        if ((c >= '0' && c <= '9') || c == ';' || c == '?') continue;
        // The first byte that is not a parameter decides. ESC [ ? 2 5 l gives 6, while ESC [ 6 n
        // gives 0 because n is not in the list.
        return std::string_view("HJKmhl").find(c) != std::string_view::npos ? i - pos + 1 : 0;
    }
    return 0;
}

}  // namespace

// Walks the output by whole characters and sequences and describes the first byte that fits
// neither; an empty result means none was found. A sequence cut off at the end is reported too, so
// the output should be complete.
std::string foreignControlIn(std::string_view output) {
    for (std::size_t pos = 0; pos < output.size();) {
        if (const std::size_t n = printableCharacterAt(output, pos)) {
            pos += n;
        } else if (const std::size_t s = gridSequenceAt(output, pos)) {
            pos += s;
        } else if (output[pos] == '\r' || output[pos] == '\n' || output[pos] == '\x18') {
            ++pos;
        } else {
            // Shows up to 8 bytes before the place and 24 in all, which helps to find it in the
            // raw output.
            std::ostringstream text;
            text << "byte 0x" << std::hex
                 << static_cast<int>(static_cast<unsigned char>(output[pos])) << std::dec
                 << " at offset " << pos << ", in '" << output.substr(pos >= 8 ? pos - 8 : 0, 24)
                 << "'";
            return text.str();
        }
    }
    return "";
}

// An empty result means success; otherwise the text names the first step that failed. The
// program's pid is reported before execve, so a started process alone does not show that the
// program is up.
std::string waitForStart(PtyProgram& program) {
    if (!program.started()) return "the program did not start";
    if (!program.waitForText(1, shown::banner))
        return "no banner; row 1 is '" + program.rowText(1) + "'";
    // Keys sent before raw mode would be echoed and held back until a line end, so tests wait for
    // it after the banner.
    if (!program.waitForRawMode()) return "the terminal is not in raw mode";
    return "";
}

// Collects all problems rather than stopping at the first. It writes to the harness's screen, so
// checks of the final screen belong before it.
std::string terminalGivenBackProblem(PtyProgram& program) {
    std::string problems;
    const termios t = program.modes();
    if ((t.c_lflag & ECHO) == 0) problems += "ECHO is off; ";
    if ((t.c_lflag & ICANON) == 0) problems += "ICANON is off; ";
    if (!program.screen().cursorVisible()) problems += "the cursor is hidden; ";
    // Read before the X is fed, because printing moves the cursor on.
    const int row = program.screen().cursorRow();
    const int column = program.screen().cursorColumn();
    // The X goes to the emulator alone and not to the program. It takes on the colours now in
    // force, which shows whether they were reset.
    program.feedScreen("X");
    if (!program.screen().foreground(row, column).isDefault ||
        !program.screen().background(row, column).isDefault)
        problems += "colours are not reset; ";
    return problems;
}

// ---- ExitStatus --------------------------------------------------------------

bool ExitStatus::exited() const { return WIFEXITED(raw); }
// Gives -1 when a signal ended the program, so it cannot be mistaken for an exit status, which
// lies between 0 and 255.
int ExitStatus::code() const { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }
bool ExitStatus::killedBy(int signal) const { return WIFSIGNALED(raw) && WTERMSIG(raw) == signal; }

std::string ExitStatus::describe() const {
    std::ostringstream text;
    if (WIFEXITED(raw)) {
        text << "exited with status " << WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        text << "killed by signal " << WTERMSIG(raw) << " (" << strsignal(WTERMSIG(raw)) << ")";
    } else {
        text << "wait status " << raw;
    }
    return text.str();
}

// ---- PtyProgram --------------------------------------------------------------

PtyProgram::PtyProgram(const PtyOptions& options)
    : terminal_(options.rows, options.columns, [this](std::string_view answer) { send(answer); }) {
    // Built before the fork, and the working directory also serves as HOME. An empty program name
    // selects programPath().
    const ExecArguments exec(options.program.empty() ? programPath() : options.program,
                             options.arguments, options.environment, options.removedEnvironment,
                             options.workingDirectory);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    // The pseudo-terminal gets its size before the program runs, the same size terminal_ was made
    // with, so the first frame already fits.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    const pid_t shell = ::forkpty(&master_, nullptr, nullptr, &size);
    if (shell == 0) {
        ::close(report[0]);
        runStandInShell(exec, options, report[1]);
    }
    ::close(report[1]);
    if (shell < 0) {
        ::close(report[0]);
        return;
    }
    shellPid_ = shell;
    // The parent has closed its write end, so if the shell dies before reporting, the read returns
    // zero bytes and programPid_ stays unset.
    pollfd ready{report[0], POLLIN, 0};
    pid_t job = -1;
    if (::poll(&ready, 1, static_cast<int>(defaultWait.count())) == 1 &&
        ::read(report[0], &job, sizeof job) == static_cast<ssize_t>(sizeof job)) {
        programPid_ = job;
    }
    ::close(report[0]);
}

PtyProgram::~PtyProgram() {
    // Once exit_ is set the shell has been reaped and its pid may belong to another process, so
    // nothing is killed then.
    if (shellPid_ > 0 && !exit_) {
        // The negative pid addresses the program's whole process group, which includes children
        // that stayed in it. Killing the shell alone would leave them running.
        if (programPid_ > 0) ::kill(-programPid_, SIGKILL);
        ::kill(shellPid_, SIGKILL);
        // Reaps the shell so that no zombie stays behind in the test process.
        int status = 0;
        while (::waitpid(shellPid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (master_ >= 0) ::close(master_);
}

// Takes in at most one read of output. False means that the output has ended or the terminal is
// closed; a timeout or an interrupted call returns true, so callers need their own deadline.
bool PtyProgram::pump(std::chrono::milliseconds timeout, int wakeFd) {
    if (outputEnded_ || master_ < 0) return false;
    // wakeFd cuts the wait short but is not read here; the caller's predicate has to drain it, or
    // the next poll returns at once.
    pollfd ready[2] = {{master_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int r = ::poll(ready, wakeFd >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
    if (r <= 0 || ready[0].revents == 0) return true;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
        // The same bytes go to the raw record and to the screen, so output_ and terminal_ describe
        // the same moment.
        output_.append(buffer, static_cast<std::size_t>(n));
        terminal_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    outputEnded_ = true;  // EIO: every copy of the terminal's other side is closed
    return false;
}

bool PtyProgram::waitFor(const std::function<bool()>& predicate,
                         std::chrono::milliseconds timeout) {
    return waitFor(predicate, timeout, -1);
}

bool PtyProgram::waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout,
                         int wakeFd) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline and the end of output, so a condition that already holds
        // succeeds even with a zero timeout or after hangUp.
        if (predicate()) return true;
        if (outputEnded_ || Clock::now() >= deadline) return false;
        // Short slices, so conditions that are not about output (modes, process state) are seen
        // too.
        pump(std::min<std::chrono::milliseconds>(std::chrono::milliseconds(remainingMs(deadline)),
                                                 20ms),
             wakeFd);
    }
}

bool PtyProgram::waitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
    return waitFor([&] { return terminal_.rowText(row).find(text) != std::string::npos; }, timeout);
}

bool PtyProgram::waitForRawMode(std::chrono::milliseconds timeout) {
    return waitFor(
        [&] {
            const termios t = modes();
            return (t.c_lflag & (ICANON | ECHO)) == 0;
        },
        timeout);
}

// Returns after the first wait of the given length that brings no output, or when the output ends.
// There is no overall limit, so the program has to pause at some point.
void PtyProgram::settle(std::chrono::milliseconds quiet) {
    for (;;) {
        const std::size_t before = output_.size();
        if (!pump(quiet) || output_.size() == before) return;
    }
}

// Does nothing after hangUp. Answers from the emulator take this way as well.
void PtyProgram::send(std::string_view bytes) {
    if (master_ >= 0) writeAll(master_, bytes);
}

// Sends more input than the terminal may hold at once. True means that the terminal took all
// bytes, not that the program has read them.
bool PtyProgram::sendFlooding(std::string_view bytes, std::chrono::milliseconds timeout) {
    if (master_ < 0) return false;
    const auto deadline = Clock::now() + timeout;
    // In blocking mode a full input queue could hang both sides, the harness in write and the
    // program on output nobody reads. The old flags come back at the end because other calls
    // expect them.
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    while (!bytes.empty() && !outputEnded_ && Clock::now() < deadline) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            break;
        }
        // Reading the output frees the program to take in more keys.
        pollfd both{master_, POLLIN | POLLOUT, 0};
        // Waits at most 20 ms for either direction, then takes in output that is already there
        // without waiting further.
        if (::poll(&both, 1, 20) > 0 && (both.revents & POLLIN)) pump(0ms);
    }
    ::fcntl(master_, F_SETFL, flags);
    return bytes.empty();
}

void PtyProgram::resize(int rows, int columns) {
    // Setting the size makes the kernel send SIGWINCH to the foreground group. The emulator is
    // resized before any further output is fed, so the redraw lands on a screen of the new size.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
    terminal_.resize(rows, columns);
}

void PtyProgram::signal(int signal) {
    // A pid of zero or below would address groups of processes, so nothing is sent unless the pid
    // is known. Unlike the destructor, this reaches the program alone.
    if (programPid_ > 0) ::kill(programPid_, signal);
}

// Counts the bytes sent but not yet read by the program, asked on the terminal's other side. Zero
// is also the answer when it cannot be opened or asked.
std::size_t PtyProgram::pendingInput() const {
    if (master_ < 0) return 0;
    const char* name = ::ptsname(master_);
    // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
    const int slave = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0) return 0;
    int waiting = 0;
    if (::ioctl(slave, FIONREAD, &waiting) != 0) waiting = 0;
    ::close(slave);
    return static_cast<std::size_t>(waiting);
}

// Closing the master hangs up the terminal, as closing a window would. With outputEnded_ set, a
// later waitFor tests its condition once and does not wait.
void PtyProgram::hangUp() {
    if (master_ < 0) return;
    ::close(master_);
    master_ = -1;
    outputEnded_ = true;
}

bool PtyProgram::waitForStopped(std::chrono::milliseconds timeout) {
    const std::string statPath = "/proc/" + std::to_string(programPid_) + "/stat";
    return waitFor(
        [&] {
            const std::string text = readProcessFile(statPath);
            // The state letter follows the program name in parentheses, and the name may itself
            // contain one, so the last is used: in "12 (a) b) T" it leads to T.
            const std::size_t close = text.rfind(')');
            return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
        },
        timeout);
}

bool PtyProgram::waitForProgramEnded(std::chrono::milliseconds timeout) {
    const std::string statPath = "/proc/" + std::to_string(programPid_) + "/stat";
    // Has a loop of its own because waitFor gives up once outputEnded_ is set, and this must still
    // work after hangUp.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::string text = readProcessFile(statPath);
        const std::size_t close = text.rfind(')');
        // A missing record means the process has been reaped. Z is one that ended but has not been
        // reaped yet, which counts as ended too.
        if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' ||
            text[close + 2] == 'X')
            return true;
        if (Clock::now() >= deadline) return false;
        if (master_ >= 0)
            pump(10ms);
        else
            std::this_thread::sleep_for(10ms);
    }
}

std::optional<ExitStatus> PtyProgram::waitForExit(std::chrono::milliseconds timeout) {
    // A process can be reaped once, so the status is kept and later calls return the same result.
    if (exit_) return exit_;
    if (shellPid_ <= 0) return std::nullopt;
    const auto deadline = Clock::now() + timeout;
    // Output is drained first. A program blocked on a full terminal could not exit, and its last
    // bytes would be missing from the screen.
    while (!outputEnded_ && Clock::now() < deadline)
        pump(std::chrono::milliseconds(remainingMs(deadline)));
    for (;;) {
        int status = 0;
        // The shell is the direct child, and its status mirrors the program's. WNOHANG keeps the
        // deadline in force.
        const pid_t r = ::waitpid(shellPid_, &status, WNOHANG);
        if (r == shellPid_) {
            exit_ = ExitStatus{status};
            return exit_;
        }
        // Running out of time reaps nothing, so the call can be repeated.
        if ((r < 0 && errno != EINTR) || Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
}

// On Linux the master side reports the settings the program made on its own side.
termios PtyProgram::modes() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
}

// ---- runWithoutTerminal ------------------------------------------------------

PlainRun runWithoutTerminal(const std::string& workingDirectory, StandardInput input,
                            const std::vector<std::string>& arguments,
                            const std::vector<std::pair<std::string, std::string>>& environment) {
    const ExecArguments exec(programPath(), arguments, environment, {}, workingDirectory);
    PlainRun run;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
    int ptyMaster = -1;
    int ptySlave = -1;
    if (input == StandardInput::terminal &&
        ::openpty(&ptyMaster, &ptySlave, nullptr, nullptr, nullptr) != 0) {
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Standard output and error are pipes in both cases; the input alone is a terminal or
        // /dev/null.
        const int in = input == StandardInput::terminal ? ptySlave : ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
        ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's copies of the child's ends must be closed before reading. An open write end
    // would keep readPipes from seeing the end of the output.
    if (ptySlave >= 0) ::close(ptySlave);
    // When the time runs out the child is killed, so the status then shows SIGKILL and the output
    // holds what came before.
    if (!readPipes(out[0], run.standardOutput, err[0], run.standardError,
                   Clock::now() + defaultWait)) {
        ::kill(child, SIGKILL);
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Kept open until the child has been reaped, since closing it earlier would hang up the
    // child's input.
    if (ptyMaster >= 0) ::close(ptyMaster);
    run.status = ExitStatus{status};
    return run;
}

// ---- The program's screens, step by step -------------------------------------

std::string screenDump(const PtyProgram& program) {
    std::string dump;
    // The bars make blanks at the ends of a row visible in a failure message.
    for (int row = 1; row <= program.screen().rows(); ++row)
        dump += std::to_string(row) + "|" + program.rowText(row) + "|\n";
    return dump;
}

std::vector<std::string> rowsOf(const PtyProgram& program) {
    std::vector<std::string> rows;
    // The layout is fixed at 25 rows, so the screen must have at least that many; entry 0 is row
    // 1.
    for (int row = 1; row <= 25; ++row) rows.push_back(program.rowText(row));
    return rows;
}

// Lets the rest of a frame arrive, so checks do not see a half-drawn screen.
void finishFrame(PtyProgram& program) { program.settle(40ms); }

bool waitForTextAnywhere(PtyProgram& program, std::string_view text,
                         std::chrono::milliseconds timeout) {
    return program.waitFor(
        [&] {
            // Searches row by row, so text that wraps onto the next row is not found.
            for (int row = 1; row <= program.screen().rows(); ++row)
                if (program.rowText(row).find(text) != std::string::npos) return true;
            return false;
        },
        timeout);
}

bool waitForBrowser(PtyProgram& program) {
    // Row 24 must be exactly 80 signs, so this expects a terminal 80 columns wide; a wider one
    // would add spaces to the row.
    const bool reached = program.waitFor([&] {
        return program.rowText(2).starts_with(shown::browserHeader) &&
               program.rowText(24) == std::string(80, '=');
    });
    finishFrame(program);
    return reached;
}

bool waitForStatus(PtyProgram& program, std::string_view ending) {
    return program.waitFor([&] { return trimmed(program.rowText(25)).ends_with(ending); });
}

// Sends all key presses in one go and waits for the final status line, so the steps between are
// not checked. With downs at 0 it just waits.
bool highlight(PtyProgram& program, int downs, std::string_view statusEnding) {
    std::string keys;
    for (int i = 0; i < downs; ++i) keys += typed::down;
    program.send(keys);
    const bool reached = waitForStatus(program, statusEnding);
    finishFrame(program);
    return reached;
}

bool waitForPath(PtyProgram& program, const std::string& path) {
    // Compares the whole row, so waiting for /tmp/a is not satisfied by /tmp/ab.
    return program.waitFor([&] { return trimmed(program.rowText(3)) == "Path: " + path; });
}

bool waitForMenu(PtyProgram& program, int promptRow) {
    const bool reached = program.waitFor([&] {
        return program.rowText(2).starts_with(shown::menuHeader) &&
               program.rowText(promptRow).find(shown::prompt) != std::string::npos;
    });
    // Runs after a timeout too, so a dump made on failure shows a settled screen.
    finishFrame(program);
    return reached;
}

// An empty result means the program ended by itself with status 0; otherwise the text says what
// happened instead.
std::string endWithEsc(PtyProgram& program) {
    program.send(typed::esc);
    const auto status = program.waitForExit();
    if (!status) return "still running after Esc";
    if (!status->exited() || status->code() != 0) return status->describe();
    return "";
}

// Goes from the browser through the menu to the result and back, keeping the rows of both screens.
// An early return leaves the later fields as constructed, which shows how far it got.
Conversion convertHighlighted(PtyProgram& program, int format, int promptRow) {
    Conversion c;
    program.send(typed::enter);
    if (!waitForMenu(program, promptRow)) return c;
    c.menuRows = rowsOf(program);
    c.menuCursorRow = program.screen().cursorRow();
    c.menuCursorColumn = program.screen().cursorColumn();
    // Format 3 is sent as "3"; a single key covers formats 0 to 9.
    const std::string digit(1, static_cast<char>('0' + format));
    program.send(digit);
    // Waits until the digit shows behind the prompt, so the next key is not sent before the
    // program has taken it.
    if (!program.waitForText(promptRow, std::string(shown::prompt) + digit)) return c;
    program.send(typed::left);
    // The header alone may appear before the work is done, so rows 16 and 18 must be filled as
    // well.
    c.reachedResult = program.waitFor([&] {
        return program.rowText(2).starts_with(shown::conversionHeader) &&
               program.rowText(16).find("!!!") != std::string::npos &&
               program.rowText(18).find_first_not_of(' ') != std::string::npos;
    });
    finishFrame(program);
    c.resultRows = rowsOf(program);
    program.send(typed::left);
    c.backInBrowser = waitForBrowser(program);
    return c;
}

// Lists names that start with a dot, apart from the two directory entries. A directory that cannot
// be opened gives the same empty list as one without such files.
std::vector<std::string> temporariesIn(const std::string& directory) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.starts_with(".") && name != "." && name != "..") found.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order, so sorting makes the lists comparable.
    std::sort(found.begin(), found.end());
    return found;
}

FileEvents::FileEvents(const std::string& directory, std::uint32_t mask)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Events before this point are not reported, so the object must exist before the action to be
    // watched. Closing the descriptor also removes the watch.
    if (fd_ >= 0) ::inotify_add_watch(fd_, directory.c_str(), mask);
}

FileEvents::~FileEvents() {
    if (fd_ >= 0) ::close(fd_);
}

// Empties the queue and returns the names in order; a second call gives just what came since. A
// file with several events appears several times.
std::vector<std::string> FileEvents::take() {
    std::vector<std::string> names;
    // Records are read in place, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
        // waiting.
        const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
        if (n <= 0) return names;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events about the directory itself carry no name and are left out.
            if (event->len > 0) names.emplace_back(event->name);
            // Records vary in size: a 16-byte header with a name field of 16 bytes moves on by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace orvantix::test
