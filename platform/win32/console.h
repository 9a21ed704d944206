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

#include "platform/core/frame_pacer.h"
#include "platform/core/system_console.h"
#include "platform/win32/rules/console_frame.h"
#include "platform/win32/rules/console_keys.h"

namespace orvantix {

class Win32ConsoleDevice final : public ConsoleDevice {
public:
    Win32ConsoleDevice(HANDLE input, HANDLE output);

    KeyQueue& keys() override { return queue_; }
    void takeKeys() override;
    void waitForKeys(int ms) override;
    void sleep(int ms) override;
    std::int64_t nowMs() override;
    // A screen presented for a key read while keys are queued is not sent.
    void present(const ConsoleScreen& screen) override;
    void outputChanged(const ConsoleScreen& screen) override;

private:
    std::size_t readAvailableInput();
    void draw(const ConsoleScreen& screen);

    HANDLE input_;
    HANDLE output_;
    win32::ConsoleKeyTranslator translator_;
    win32::ConsoleFrame frame_;
    KeyQueue queue_;
    std::vector<KeyCode> decoded_;  // the keys of one read, on their way to the queue
    std::vector<INPUT_RECORD> records_;
    std::vector<CHAR_INFO> cells_;
    bool cursorKnown_ = false;
    bool cursorVisible_ = false;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    FramePacer pacer_;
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
    std::optional<Win32ConsoleDevice> device_;  // while the console is the program's
};

}  // namespace orvantix
