#include "platform/win32/console.h"

#include <algorithm>
#include <mutex>

#include "platform/win32/command_guard.h"
#include "platform/win32/system_paths.h"

namespace orvantix {

namespace {

constexpr int rows = ConsoleScreen::rows;
constexpr int columns = ConsoleScreen::columns;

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
    ::TerminateProcess(::GetCurrentProcess(), win32::controlEventExitStatus);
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

Win32ConsolePort::Win32ConsolePort(HANDLE input, HANDLE output)
    : input_(input), output_(output), records_(128), cells_(rows * columns) {}

void Win32ConsolePort::readEvents(std::vector<win32::ConsoleInputEvent>& events) {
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
            win32::ConsoleInputEvent event;
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                const COORD size = record.Event.WindowBufferSizeEvent.dwSize;
                event.kind = win32::ConsoleInputEvent::Kind::bufferResized;
                event.size = win32::ConsoleSize{size.X, size.Y};
            } else if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                event.kind = win32::ConsoleInputEvent::Kind::key;
                event.key.keyDown = key.bKeyDown != FALSE;
                event.key.repeatCount = key.wRepeatCount;
                event.key.virtualKey = key.wVirtualKeyCode;
                event.key.scanCode = key.wVirtualScanCode;
                event.key.character = static_cast<char16_t>(key.uChar.UnicodeChar);
                event.key.controlKeyState = key.dwControlKeyState;
            }
            events.push_back(event);
        }
    }
}

void Win32ConsolePort::waitForInput(int ms) {
    ::WaitForSingleObject(input_, ms < 0 ? INFINITE : static_cast<DWORD>(ms));
}

void Win32ConsolePort::sleep(int ms) {
    if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
}

std::int64_t Win32ConsolePort::nowMs() { return monotonicMs(); }

win32::ConsoleSize Win32ConsolePort::bufferSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output_, &info)) return {};
    return win32::ConsoleSize{info.dwSize.X, info.dwSize.Y};
}

win32::ConsoleSize Win32ConsolePort::windowSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output_, &info)) return {};
    return win32::ConsoleSize{info.srWindow.Right - info.srWindow.Left + 1,
                              info.srWindow.Bottom - info.srWindow.Top + 1};
}

void Win32ConsolePort::setBufferSize(win32::ConsoleSize size) {
    (void)::SetConsoleScreenBufferSize(
        output_, COORD{static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)});
}

void Win32ConsolePort::writeRows(const win32::ConsoleFrame& frame, win32::RowRun run) {
    for (int i = 0; i < run.count * columns; ++i) {
        const win32::ConsoleCell& cell =
            frame.cells[static_cast<std::size_t>(run.first * columns + i)];
        cells_[static_cast<std::size_t>(i)].Char.UnicodeChar = static_cast<WCHAR>(cell.ch);
        cells_[static_cast<std::size_t>(i)].Attributes = cell.attributes;
    }
    SMALL_RECT region{0, static_cast<SHORT>(run.first), columns - 1,
                      static_cast<SHORT>(run.first + run.count - 1)};
    ::WriteConsoleOutputW(output_, cells_.data(), COORD{columns, static_cast<SHORT>(run.count)},
                          COORD{0, 0}, &region);
}

void Win32ConsolePort::moveCursor(int row, int column) {
    ::SetConsoleCursorPosition(output_,
                               COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
}

void Win32ConsolePort::showCursor(bool visible) {
    CONSOLE_CURSOR_INFO cursor{25, visible ? TRUE : FALSE};
    ::SetConsoleCursorInfo(output_, &cursor);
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
    port_.emplace(input, own);
    device_.emplace(*port_, port_->bufferSize());
    return true;
}

void Win32Console::close(const ConsoleScreen& screen) {
    if (!device_) return;
    device_->presentLastFrame(screen);
    releaseConsole();
    device_.reset();
    port_.reset();
}

}  // namespace orvantix
