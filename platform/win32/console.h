#pragma once
// The program's console on Windows: its own screen buffer of at least 80 x 25
// cells, written with WriteConsoleOutputW, keys from ReadConsoleInputW, and
// the console given back as it was (input mode, active buffer, cursor) on
// every way out, Ctrl+C, Ctrl+Break and a closed window included.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/system_console.h"
#include "platform/win32/rules/console_device.h"
#include "platform/win32/rules/console_frame.h"
#include "platform/win32/rules/console_keys.h"

namespace orvantix {

// The console's input and its screen buffer, for the device.
class Win32ConsolePort final : public win32::ConsolePort {
public:
    Win32ConsolePort(HANDLE input, HANDLE output);

    void readEvents(std::vector<win32::ConsoleInputEvent>& events) override;
    void waitForInput(int ms) override;
    void sleep(int ms) override;
    std::int64_t nowMs() override;
    win32::ConsoleSize bufferSize() override;
    win32::ConsoleSize windowSize() override;
    void setBufferSize(win32::ConsoleSize size) override;
    void writeRows(const win32::ConsoleFrame& frame, win32::RowRun run) override;
    void moveCursor(int row, int column) override;
    void showCursor(bool visible) override;

private:
    HANDLE input_;
    HANDLE output_;
    std::vector<INPUT_RECORD> records_;
    std::vector<CHAR_INFO> cells_;
};

class Win32Console final : public SystemConsole {
public:
    // The keys, exit status and environment this console has, for --help.
    static const SystemHelp help;

    Win32Console() = default;
    ~Win32Console() override;
    Win32Console(const Win32Console&) = delete;
    Win32Console& operator=(const Win32Console&) = delete;

    // Refuses unless standard input and output are both the console.
    bool open(std::string& error) override;
    ConsoleDevice& device() override { return *device_; }
    void close(const ConsoleScreen& screen) override;

private:
    // While the console is the program's:
    std::optional<Win32ConsolePort> port_;
    std::optional<win32::ConsoleBufferDevice> device_;
};

}  // namespace orvantix
