// The Windows console device against a scripted console with a virtual
// clock: a burst of typed keys costs one frame, and a resize gets the grid's
// buffer back and the whole grid written again.

#include "platform/win32/rules/console_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace orvantix::win32 {
namespace {

constexpr ConsoleSize grid{ConsoleScreen::columns, ConsoleScreen::rows};

// A console whose typing and resizes happen at set virtual times.
struct ScriptedConsole final : ConsolePort {
    struct Timed {
        std::int64_t atMs;
        ConsoleInputEvent event;
        ConsoleSize window;  // for a resize: the window's new size
    };

    std::int64_t now = 0;
    std::deque<Timed> input;
    ConsoleSize buffer = grid;
    ConsoleSize window = grid;
    std::vector<ConsoleSize> sizesSet;
    std::vector<RowRun> rowsWritten;
    ConsoleFrame shown;  // the cells as written
    int cursorMoves = 0;
    static constexpr int readsAtOnceLimit = 100000;
    int readsAtOnce = 0;
    std::int64_t lastReadMs = -1;

    void typeAt(std::int64_t atMs, std::uint16_t virtualKey, std::uint16_t scanCode) {
        ConsoleInputEvent event;
        event.kind = ConsoleInputEvent::Kind::key;
        event.key.virtualKey = virtualKey;
        event.key.scanCode = scanCode;
        if (virtualKey == virtualKeys::escape) event.key.character = 0x1B;
        input.push_back({atMs, event, {}});
    }
    // The window becomes newWindow, and the console gives the buffer the
    // window's width, as a console that rewraps its lines does.
    void resizeAt(std::int64_t atMs, ConsoleSize newWindow, ConsoleSize newBuffer) {
        ConsoleInputEvent event;
        event.kind = ConsoleInputEvent::Kind::bufferResized;
        event.size = newBuffer;
        input.push_back({atMs, event, newWindow});
    }
    int rowsWrittenSince(std::size_t run) const {
        int count = 0;
        for (std::size_t i = run; i < rowsWritten.size(); ++i) count += rowsWritten[i].count;
        return count;
    }
    std::string shownRow(int row) const {
        std::string text;
        for (int column = 0; column < ConsoleScreen::columns; ++column)
            text += static_cast<char>(
                shown.cells[static_cast<std::size_t>(row * ConsoleScreen::columns + column)].ch);
        return text;
    }

    // A device that keeps reading the console while the clock stands still
    // is stuck in a loop; stop it loudly rather than hang the test run.
    void readEvents(std::vector<ConsoleInputEvent>& events) override {
        readsAtOnce = now == lastReadMs ? readsAtOnce + 1 : 0;
        lastReadMs = now;
        if (readsAtOnce > readsAtOnceLimit) {
            std::fputs("ScriptedConsole: the device keeps reading while the clock stands still\n", stderr);
            std::abort();
        }
        while (!input.empty() && input.front().atMs <= now) {
            const Timed& next = input.front();
            if (next.event.kind == ConsoleInputEvent::Kind::bufferResized) {
                window = next.window;
                buffer = next.event.size;
            }
            events.push_back(next.event);
            input.pop_front();
        }
    }
    void waitForInput(int ms) override {
        std::int64_t until = ms < 0 ? std::numeric_limits<std::int64_t>::max() : now + ms;
        if (!input.empty()) until = std::min(until, std::max(now, input.front().atMs));
        if (until == std::numeric_limits<std::int64_t>::max()) {
            ADD_FAILURE() << "the device waits for ever on a console that will never change";
            until = now + 100000;
        }
        now = until;
    }
    void sleep(int ms) override { now += ms; }
    std::int64_t nowMs() override { return now; }
    ConsoleSize bufferSize() override { return buffer; }
    ConsoleSize windowSize() override { return window; }
    void setBufferSize(ConsoleSize size) override {
        sizesSet.push_back(size);
        buffer = size;
    }
    void writeRows(const ConsoleFrame& frame, RowRun run) override {
        rowsWritten.push_back(run);
        const std::size_t first = static_cast<std::size_t>(run.first * ConsoleScreen::columns);
        const std::size_t count = static_cast<std::size_t>(run.count * ConsoleScreen::columns);
        std::copy_n(frame.cells.begin() + static_cast<std::ptrdiff_t>(first), count,
                    shown.cells.begin() + static_cast<std::ptrdiff_t>(first));
    }
    void moveCursor(int, int) override { ++cursorMoves; }
    void showCursor(bool) override {}
};

struct ConsoleDeviceTest : ::testing::Test {
    ScriptedConsole console;
    ConsoleBufferDevice device{console, grid};
    ConsoleScreen screen{device};

    void typeDown(std::int64_t atMs) { console.typeAt(atMs, virtualKeys::down, 0x50); }
    void typeEscape(std::int64_t atMs) { console.typeAt(atMs, virtualKeys::escape, 0x01); }
};

// Each key redraws the model, as the browser does; the console gets the
// screen only once no key is left queued.
TEST_F(ConsoleDeviceTest, TwoHundredQueuedDownsAreAppliedBeforeOneFrameIsSent) {
    for (int i = 0; i < 200; ++i) typeDown(0);
    typeEscape(100);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(screen.readKey(), NamedKey::down);
        screen.locate(1, 1);
        screen.print("entry " + std::to_string(i + 1) + "   ");
    }
    EXPECT_TRUE(console.rowsWritten.empty()) << "keys were queued at every read";
    EXPECT_EQ(screen.readKey(), keys::escape);
    EXPECT_EQ(console.rowsWritten, (std::vector<RowRun>{{0, ConsoleScreen::rows}}));
    EXPECT_EQ(console.shownRow(0).substr(0, 9), "entry 200");
}

TEST_F(ConsoleDeviceTest, AResizeWhileWaitingRestoresTheGridsBufferAndWritesEveryRow) {
    const struct {
        const char* label;
        ConsoleSize window;
        ConsoleSize buffer;  // as the console made it on the resize
        std::vector<ConsoleSize> sizesSet;
    } cases[] = {
        {"narrower, lines rewrapped", {60, 20}, {60, 300}, {grid}},
        {"lower", {80, 10}, {80, 10}, {grid}},
        {"larger", {100, 30}, {100, 30}, {}},
        {"wide and low", {120, 20}, {120, 20}, {{120, 25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedConsole console;
        ConsoleBufferDevice device{console, grid};
        ConsoleScreen screen{device};
        screen.print("kept");
        console.resizeAt(100, c.window, c.buffer);
        console.typeAt(500, virtualKeys::escape, 0x01);
        device.present(screen);
        const std::size_t afterFirst = console.rowsWritten.size();
        const int movesBefore = console.cursorMoves;
        EXPECT_EQ(screen.readKey(), keys::escape);
        EXPECT_EQ(console.sizesSet, c.sizesSet);
        EXPECT_EQ(console.rowsWrittenSince(afterFirst), ConsoleScreen::rows);
        EXPECT_GT(console.cursorMoves, movesBefore) << "the cursor is put back too";
        EXPECT_EQ(console.shownRow(0).substr(0, 4), "kept");
    }
}

// The console reports the device's own restoring as one more resize; that
// one, and any that leaves the buffer as the device made it, writes nothing.
TEST_F(ConsoleDeviceTest, AResizeToTheBuffersOwnSizeWritesNothing) {
    device.present(screen);
    const std::size_t afterFirst = console.rowsWritten.size();
    console.resizeAt(100, grid, grid);
    typeEscape(500);
    EXPECT_EQ(screen.readKey(), keys::escape);
    EXPECT_EQ(console.rowsWrittenSince(afterFirst), 0);
    EXPECT_TRUE(console.sizesSet.empty());
}

// A resize during work that reads no key (a conversion) is put right by the
// next frame that work shows.
TEST_F(ConsoleDeviceTest, AResizeDuringWorkIsPutRightByTheNextFrame) {
    device.present(screen);
    const std::size_t afterFirst = console.rowsWritten.size();
    console.resizeAt(100, {60, 20}, {60, 20});
    console.now = 200;
    screen.print("x");
    device.present(screen);
    EXPECT_EQ(console.sizesSet, std::vector<ConsoleSize>{grid});
    EXPECT_EQ(console.rowsWrittenSince(afterFirst), ConsoleScreen::rows);
}

}  // namespace
}  // namespace orvantix::win32
