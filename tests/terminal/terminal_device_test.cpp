// The terminal device against a scripted terminal with a virtual clock: keys
// decoded on time, frames written once each, the small-terminal wait.

#include "platform/terminal_device.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>

#include "pty_harness.h"

namespace orvantix::test {
namespace {

// A terminal whose typing, resizes and resumes happen at set virtual times.
struct ScriptedTerminal final : TerminalPort {
    struct Typed {
        std::int64_t atMs;
        std::string bytes;
    };
    struct Change {
        std::int64_t atMs;
        TerminalSize size;
        bool resumed;
    };

    std::int64_t now = 0;
    std::deque<Typed> typing;
    std::deque<Change> changes;
    TerminalSize currentSize{25, 80};
    TerminalEvents pending;
    std::vector<std::string> writes;

    void typeAt(std::int64_t atMs, std::string bytes) {
        typing.push_back({atMs, std::move(bytes)});
    }
    void resizeAt(std::int64_t atMs, TerminalSize size) { changes.push_back({atMs, size, false}); }
    void resumeAt(std::int64_t atMs) { changes.push_back({atMs, currentSize, true}); }
    std::string written() const {
        std::string all;
        for (const std::string& w : writes) all += w;
        return all;
    }

    void applyChanges() {
        while (!changes.empty() && changes.front().atMs <= now) {
            const Change c = changes.front();
            changes.pop_front();
            (c.resumed ? pending.resumed : pending.resized) = true;
            currentSize = c.size;
        }
    }

    std::size_t readInput(char* buffer, std::size_t capacity) override {
        std::size_t n = 0;
        while (!typing.empty() && typing.front().atMs <= now &&
               n + typing.front().bytes.size() <= capacity) {
            typing.front().bytes.copy(buffer + n, typing.front().bytes.size());
            n += typing.front().bytes.size();
            typing.pop_front();
        }
        return n;
    }
    void writeOutput(std::string_view bytes) override { writes.emplace_back(bytes); }
    TerminalEvents wait(int timeoutMs, bool watchInput) override {
        std::int64_t until =
            timeoutMs < 0 ? std::numeric_limits<std::int64_t>::max() : now + timeoutMs;
        if (watchInput && !typing.empty())
            until = std::min(until, std::max(now, typing.front().atMs));
        if (!changes.empty()) until = std::min(until, std::max(now, changes.front().atMs));
        if (until == std::numeric_limits<std::int64_t>::max()) {
            ADD_FAILURE() << "the device waits for ever on a terminal that will never change";
            until = now + 100000;
        }
        now = until;
        TerminalEvents events = takeEvents();
        events.input = watchInput && !typing.empty() && typing.front().atMs <= now;
        return events;
    }
    TerminalEvents takeEvents() override {
        applyChanges();
        const TerminalEvents events = pending;
        pending = {};
        return events;
    }
    TerminalSize size() override { return currentSize; }
    std::int64_t nowMs() override { return now; }
};

struct TerminalDeviceTest : ::testing::Test {
    ScriptedTerminal terminal;
    TerminalDevice device{terminal, ColourMode::indexed};
    ConsoleScreen screen{device};
};

TEST_F(TerminalDeviceTest, LoneEscIsReadAsEscOnceTheTimeoutHasPassed) {
    terminal.typeAt(1000, "\x1b");
    EXPECT_EQ(screen.readKey(), keys::escape);
    EXPECT_GE(terminal.now, 1000 + KeyDecoder::escapeTimeoutMs);
    EXPECT_LT(terminal.now, 1000 + 2 * KeyDecoder::escapeTimeoutMs)
        << "the wait stops at the Esc deadline";
}

TEST_F(TerminalDeviceTest, SequenceSplitAcrossReadsIsOneKey) {
    terminal.typeAt(100, "\x1b");
    terminal.typeAt(110, "[");
    terminal.typeAt(120, "B");
    terminal.typeAt(500, "7");
    EXPECT_EQ(screen.readKey(), keys::down);
    EXPECT_EQ(screen.readKey(), '7');
}

TEST_F(TerminalDeviceTest, KeyDuringPauseEndsItAndStaysQueued) {
    terminal.typeAt(200, "5");
    screen.pause(1000);
    EXPECT_GE(terminal.now, 200);
    EXPECT_LE(terminal.now, 250);
    EXPECT_EQ(screen.readKey(), '5');
}

TEST_F(TerminalDeviceTest, EachFrameIsOneWriteAndAnUnchangedScreenWritesNothing) {
    screen.print("first");
    device.present(screen);
    ASSERT_EQ(terminal.writes.size(), 1u);
    device.present(screen);
    EXPECT_EQ(terminal.writes.size(), 1u);
    screen.locate(10, 10);
    screen.print("second");
    screen.print("third");
    device.present(screen);
    ASSERT_EQ(terminal.writes.size(), 2u);
    VirtualTerminal shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.rowText(10).substr(9, 11), "secondthird");
}

// A redraw finished within one frame interval is never shown half done.
TEST_F(TerminalDeviceTest, LongWorkShowsAFrameOnlyOnceAChangeHasWaitedAFrameInterval) {
    device.present(screen);
    const std::size_t before = terminal.writes.size();
    for (int i = 0; i < 1000; ++i) screen.print("x");
    EXPECT_EQ(terminal.writes.size(), before) << "the clock did not move";
    terminal.now += TerminalDevice::frameIntervalMs;
    for (int i = 0; i < TerminalDevice::outputChecks; ++i) screen.print("y");
    EXPECT_EQ(terminal.writes.size(), before + 1);
}

TEST_F(TerminalDeviceTest, SmallTerminalShowsTheNoticeUntilAResizeMakesRoom) {
    terminal.currentSize = {20, 70};
    terminal.resizeAt(300, {24, 100});
    terminal.resizeAt(900, {25, 80});
    screen.print("grid");
    device.present(screen);
    EXPECT_EQ(terminal.now, 900);
    ASSERT_EQ(terminal.writes.size(), 3u);
    EXPECT_NE(terminal.writes[0].find(smallTerminalNotice({20, 70})), std::string::npos);
    EXPECT_NE(terminal.writes[1].find(smallTerminalNotice({24, 100})), std::string::npos);
    VirtualTerminal shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.rowText(1).substr(0, 4), "grid") << "the grid is repainted whole";
    EXPECT_EQ(smallTerminalNotice({20, 70}),
              "Terminal is 70 x 20 - ORVANTIX needs at least 80 x 25. Please enlarge.");
}

TEST_F(TerminalDeviceTest, ResizeOrResumeWhileWaitingRepaintsTheWholeGrid) {
    screen.print("kept");
    terminal.resizeAt(100, {30, 100});
    terminal.resumeAt(400);
    terminal.typeAt(600, "\r");
    EXPECT_EQ(screen.readKey(), keys::enter);
    ASSERT_EQ(terminal.writes.size(), 3u) << "first frame, after the resize, after the resume";
    for (const std::string& frame : terminal.writes) {
        EXPECT_EQ(frame.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
        EXPECT_NE(frame.find("kept"), std::string::npos);
    }
}

TEST_F(TerminalDeviceTest, LastFrameIsShownWithoutWaitingForASmallTerminal) {
    device.present(screen);
    const std::size_t before = terminal.writes.size();
    terminal.currentSize = {10, 40};
    terminal.resizeAt(0, {10, 40});
    screen.print("late");
    device.presentLastFrame(screen);
    EXPECT_EQ(terminal.writes.size(), before);
    EXPECT_EQ(terminal.now, 0);
}

}  // namespace
}  // namespace orvantix::test
