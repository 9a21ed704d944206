#pragma once
// The whole program, or one of its screens, on the console model: a scripted
// keyboard on a virtual clock, a fixed local time, and readers for the rows,
// colours and NUL cells of the screen it leaves or showed while it waited.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/console_screen.h"
#include "platform/core/scripted_device.h"
#include "shell/program_state.h"

namespace orvantix::test {

// 7 March 2024, 14:05:09: label stamp "03072024140509".
LocalTime fixtureTime();

// The 54 header bytes of a bitmap with a 40-byte information header and one
// plane, without pixels: enough for the browser's figures at any size.
std::string bitmapHeader(std::uint16_t width, std::uint16_t height, std::uint8_t bitCount);

// The 2 x 1 picture of the typical conversion: a red pixel, then a white one.
std::string logoBitmap();

// Makes the directory path (one level); throws when that fails.
void makeDirectory(const std::string& path);

// A copy of the screen at one moment.
struct ScreenShot {
    std::int64_t atMs = 0;
    std::vector<ScreenCell> cells;
    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = true;

    static ScreenShot of(const ConsoleScreen& screen, std::int64_t atMs);

    // Rows and columns count from 1.
    const ScreenCell& cell(int row, int column) const;
    // The row as UTF-8; NUL cells as nulMark.
    std::string rowText(int row, char nulMark = ' ') const;
    // count cells of row from column on, as UTF-8; NUL cells as nulMark.
    std::string text(int row, int column, int count, char nulMark = ' ') const;
    // The colours of a row as runs of equal pairs, "first-last fg/bg" joined by
    // ", " (a run of one cell as just its column), such as "1-4 15/1, 5-80 11/1".
    std::string colourRuns(int row) const;
    // Whether every cell of the row has the pair.
    bool rowIs(int row, int fg, int bg) const;
    // The columns of row whose cell holds NUL, as "5-62" style runs.
    std::string nulRuns(int row) const;
};

// Passes everything to the scripted device and also reports every change of
// the screen's content (each print, newLine and clear), which no wait shows.
class ObservedDevice final : public ConsoleDevice {
public:
    explicit ObservedDevice(ScriptedDevice& inner) : inner_(inner) {}
    KeyQueue& keys() override { return inner_.keys(); }
    void takeKeys() override { inner_.takeKeys(); }
    void waitForKeys(int ms) override { inner_.waitForKeys(ms); }
    void sleep(int ms) override { inner_.sleep(ms); }
    std::int64_t nowMs() override { return inner_.nowMs(); }
    void present(const ConsoleScreen& screen) override { inner_.present(screen); }
    void outputChanged(const ConsoleScreen& screen) override {
        if (onOutput) onOutput(screen);
    }

    std::function<void(const ConsoleScreen&)> onOutput;

private:
    ScriptedDevice& inner_;
};

class ProgramFixture {
public:
    // The state is ready for a single screen: bitmapFileNumber is the first
    // free number, as start-up would take it.
    ProgramFixture();
    // The same over another system, such as one held in memory.
    explicit ProgramFixture(System& system);
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;

    // Keys waiting from the start (typed ahead).
    void type(KeyCode key);
    void type(const std::vector<KeyCode>& keys);
    // A key that arrives at atMs on the virtual clock.
    void keyAt(std::int64_t atMs, KeyCode key);

    // Runs the whole program; when the script runs out, the screens get Esc.
    int runProgram();

    // Keeps a ScreenShot of every wait (each readKey and pause) in frames.
    void recordFrames();
    // The recorded shot of the last wait at which row held needle; nullptr when none.
    const ScreenShot* lastFrameWith(int row, const std::string& needle) const;
    const ScreenShot* firstFrameWith(int row, const std::string& needle) const;

    // The screen as it is now.
    ScreenShot now();

    ScriptedDevice device;
    ObservedDevice observed{device};
    ConsoleScreen screen;
    ProgramState state;
    std::vector<ScreenShot> frames;
};

}  // namespace orvantix::test
