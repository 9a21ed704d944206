#include "platform/win32/console.h"

#include <algorithm>
#include <mutex>

#include "platform/win32/system_paths.h"

namespace orvantix {

namespace {

constexpr int rows = ConsoleScreen::rows;
constexpr int columns = ConsoleScreen::columns;
// What Windows programs ended by Ctrl+C, Ctrl+Break or a closed window end with.
constexpr UINT controlCExitStatus = 0xC000013A;

static_assert(win32::virtualKeys::escape == VK_ESCAPE && win32::virtualKeys::up == VK_UP &&
              win32::virtualKeys::down == VK_DOWN && win32::virtualKeys::clear == VK_CLEAR &&
              win32::virtualKeys::f1 == VK_F1 && win32::virtualKeys::f12 == VK_F12 &&
              win32::virtualKeys::prior == VK_PRIOR && win32::virtualKeys::del == VK_DELETE &&
              win32::virtualKeys::returnKey == VK_RETURN && win32::virtualKeys::tab == VK_TAB);
static_assert(win32::controlKeys::rightAlt == RIGHT_ALT_PRESSED &&
              win32::controlKeys::leftAlt == LEFT_ALT_PRESSED &&
              win32::controlKeys::rightCtrl == RIGHT_CTRL_PRESSED &&
              win32::controlKeys::leftCtrl == LEFT_CTRL_PRESSED &&
              win32::controlKeys::shift == SHIFT_PRESSED);

// What the console was before the program took it, for the restoring. The
// control handler runs on a thread of its own and reaches it here; it takes
// the ending lock, under which the main thread changes it.
struct SavedConsole {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE originalOutput = INVALID_HANDLE_VALUE;
    HANDLE ownOutput = INVALID_HANDLE_VALUE;
    DWORD inputMode = 0;
    bool taken = false;
};

SavedConsole saved;

// Puts back what open changed; a second call does nothing.
void restoreConsole() {
    if (!saved.taken) return;
    saved.taken = false;
    ::SetConsoleMode(saved.input, saved.inputMode);
    ::SetConsoleActiveScreenBuffer(saved.originalOutput);
    ::CloseHandle(saved.ownOutput);
    saved.ownOutput = INVALID_HANDLE_VALUE;
}

// Ctrl+C, Ctrl+Break, a closed window, a log-off or shutdown: the console as
// it was, then the end, with the temporary table (marked for deletion) gone
// with the process and the old table untouched. Waits while a finished table
// is being put in place.
BOOL WINAPI endOnControlEvent(DWORD event) {
    (void)event;
    win32::endingLock().lock();
    restoreConsole();
    ::TerminateProcess(::GetCurrentProcess(), controlCExitStatus);
    return TRUE;
}

// The console as it was, and its control events no longer taken; held under
// the ending lock, so that a control event meanwhile waits and then finds
// nothing left to restore.
void releaseConsole() {
    const std::lock_guard<std::mutex> ending(win32::endingLock());
    restoreConsole();
    ::SetConsoleCtrlHandler(endOnControlEvent, FALSE);
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

std::string systemError(const char* what) {
    return std::string(what) + " (error " + std::to_string(::GetLastError()) + ")";
}

// The program's screen buffer: as large as the window, and at least the grid.
HANDLE makeScreenBuffer(HANDLE original, std::string& error) {
    const HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer == INVALID_HANDLE_VALUE) {
        error = systemError("cannot make a console screen buffer");
        return buffer;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    SHORT width = columns;
    SHORT height = rows;
    if (::GetConsoleScreenBufferInfo(original, &info)) {
        width = std::max<SHORT>(width, info.srWindow.Right - info.srWindow.Left + 1);
        height = std::max<SHORT>(height, info.srWindow.Bottom - info.srWindow.Top + 1);
    }
    (void)::SetConsoleScreenBufferSize(buffer, COORD{width, height});
    return buffer;
}

std::int64_t monotonicMs() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return static_cast<std::int64_t>(now.QuadPart / frequency * 1000 +
                                     now.QuadPart % frequency * 1000 / frequency);
}

}  // namespace

const SystemHelp Win32Console::help = {
    R"(A key pressed during a pause ends it. Ctrl+C or Ctrl+Break ends the
program, as does closing its window; the console is restored either way.
)",
    R"(Exit status:
  0  Esc in the file browser, a command that did all it was asked, or --help
     or --version
  1  a command that refused a picture, found a table not whole, or could not
     read or write a file
  2  an unknown argument, a DIRECTORY that is none, standard input or output
     is not a console, or this text could not be written
  On Ctrl+C, Ctrl+Break or a closed window the program restores the console
  and ends with status 0xC000013A, as Windows programs ended that way do.
)",
    R"(Environment:
  SOURCE_DATE_EPOCH  seconds since 1970 (UTC): the label stamp of convert
)",
    "orvantix.exe",
    '\\',
    "C:\\Pictures",
    "See README.md and the docs folder beside orvantix.exe for the full manual.\n",
};

Win32ConsoleDevice::Win32ConsoleDevice(HANDLE input, HANDLE output)
    : input_(input), output_(output), records_(128), cells_(rows * columns) {}

// Reads the console's waiting input events and queues the keys among them;
// returns how many joined the queue. A changed buffer size (the window was
// resized) repaints the whole grid.
std::size_t Win32ConsoleDevice::readAvailableInput() {
    decoded_.clear();
    for (;;) {
        DWORD waiting = 0;
        if (!::GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) break;
        DWORD got = 0;
        if (!::ReadConsoleInputW(input_, records_.data(), static_cast<DWORD>(records_.size()),
                                 &got) ||
            got == 0)
            break;
        for (DWORD i = 0; i < got; ++i) {
            const INPUT_RECORD& record = records_[i];
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                frame_.known = false;
                cursorKnown_ = false;
            }
            if (record.EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            win32::ConsoleKeyEvent event;
            event.keyDown = key.bKeyDown != FALSE;
            event.repeatCount = key.wRepeatCount;
            event.virtualKey = key.wVirtualKeyCode;
            event.scanCode = key.wVirtualScanCode;
            event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
            event.controlKeyState = key.dwControlKeyState;
            translator_.translate(event, decoded_);
        }
    }
    for (const KeyCode key : decoded_) queue_.push(key);
    return decoded_.size();
}

void Win32ConsoleDevice::takeKeys() { readAvailableInput(); }

// Returns once a key is queued or the time is up; other events (focus,
// mouse, menu) are read and passed over.
void Win32ConsoleDevice::waitForKeys(int ms) {
    const std::int64_t deadline = nowMs() + std::max(ms, 0);
    for (;;) {
        if (readAvailableInput() > 0) return;
        const std::int64_t now = nowMs();
        if (ms >= 0 && now >= deadline) return;
        ::WaitForSingleObject(input_, ms < 0 ? INFINITE : static_cast<DWORD>(deadline - now));
    }
}

// Typed keys wait in the console's own input buffer.
void Win32ConsoleDevice::sleep(int ms) {
    if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
}

std::int64_t Win32ConsoleDevice::nowMs() { return monotonicMs(); }

// A screen presented for a key read while a key is already queued would be
// replaced at once: that key is applied first, and only the screen that
// finally waits for a key with none left is sent, so a burst of typed keys
// costs one frame.
void Win32ConsoleDevice::present(const ConsoleScreen& screen) {
    if (screen.readingKey() && !queue_.empty()) return;
    draw(screen);
}

void Win32ConsoleDevice::outputChanged(const ConsoleScreen& screen) {
    if (pacer_.frameDue([this] { return nowMs(); })) present(screen);
}

// Only the rows that changed are written, one call per run of them; the
// cursor is moved and shown or hidden only when that changed.
void Win32ConsoleDevice::draw(const ConsoleScreen& screen) {
    pacer_.frameShown();
    for (const win32::RowRun& run : win32::updateFrame(frame_, screen)) {
        for (int i = 0; i < run.count * columns; ++i) {
            const win32::ConsoleCell& cell =
                frame_.cells[static_cast<std::size_t>(run.first * columns + i)];
            cells_[static_cast<std::size_t>(i)].Char.UnicodeChar = static_cast<WCHAR>(cell.ch);
            cells_[static_cast<std::size_t>(i)].Attributes = cell.attributes;
        }
        SMALL_RECT region{0, static_cast<SHORT>(run.first), columns - 1,
                          static_cast<SHORT>(run.first + run.count - 1)};
        ::WriteConsoleOutputW(output_, cells_.data(), COORD{columns, static_cast<SHORT>(run.count)},
                              COORD{0, 0}, &region);
    }
    const bool visible = screen.cursorVisible();
    const int row = std::clamp(screen.cursorRow(), 1, rows);
    const int column = std::clamp(screen.cursorColumn(), 1, columns);
    if (visible && (!cursorKnown_ || row != cursorRow_ || column != cursorColumn_)) {
        ::SetConsoleCursorPosition(
            output_, COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
        cursorRow_ = row;
        cursorColumn_ = column;
    }
    if (!cursorKnown_ || visible != cursorVisible_) {
        CONSOLE_CURSOR_INFO cursor{25, visible ? TRUE : FALSE};
        ::SetConsoleCursorInfo(output_, &cursor);
        cursorVisible_ = visible;
    }
    cursorKnown_ = true;
}

Win32Console::~Win32Console() {
    if (device_) releaseConsole();
}

// The input mode keeps Ctrl+C for the control handler and drops line
// editing, echo, mouse input and quick-edit selection, which would stop the
// program's output while the user selects.
bool Win32Console::open(std::string& error) {
    if (device_) {
        error = "the console is already in use by this program";
        return false;
    }
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!isConsole(input) || !isConsole(output)) {
        error = "standard input and output must be a console";
        return false;
    }
    DWORD inputMode = 0;
    ::GetConsoleMode(input, &inputMode);
    const HANDLE own = makeScreenBuffer(output, error);
    if (own == INVALID_HANDLE_VALUE) return false;
    {
        const std::lock_guard<std::mutex> ending(win32::endingLock());
        saved = SavedConsole{input, output, own, inputMode, true};
    }
    if (!::SetConsoleCtrlHandler(endOnControlEvent, TRUE) || !::SetConsoleActiveScreenBuffer(own)) {
        error = systemError("cannot take the console");
        releaseConsole();
        return false;
    }
    ::SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    device_.emplace(input, own);
    return true;
}

void Win32Console::close(const ConsoleScreen& screen) {
    if (!device_) return;
    device_->present(screen);
    releaseConsole();
    device_.reset();
}

}  // namespace orvantix
