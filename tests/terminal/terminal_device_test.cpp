// The terminal device against a scripted terminal with a virtual clock: keys
// decoded on time, frames written once each, the small-terminal wait.

#include "platform/vt/terminal_device.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>

#include "platform/core/frame_pacer.h"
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
    std::vector<int> waitTimeouts;  // of every wait, in order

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
        waitTimeouts.push_back(timeoutMs);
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

TEST_F(TerminalDeviceTest, LoneEscIsReadAsEscOnceTheDelayHasPassed) {
    terminal.typeAt(1000, "\x1b");
    EXPECT_EQ(screen.readKey(), keys::escape);
    EXPECT_EQ(terminal.now, 1500) << "the wait stops at the Esc deadline";
}

TEST(TerminalDevice, EscapeDelayIsTheOneGiven) {
    ScriptedTerminal terminal;
    TerminalDevice device{terminal, ColourMode::indexed, 40};
    ConsoleScreen screen{device};
    terminal.typeAt(1000, "\x1b");
    EXPECT_EQ(screen.readKey(), keys::escape);
    EXPECT_EQ(terminal.now, 1040);
}

TEST_F(TerminalDeviceTest, SequenceSplitAcrossSlowPacketsIsOneKey) {
    terminal.typeAt(100, "\x1b");
    terminal.typeAt(450, "[");
    terminal.typeAt(800, "B");
    terminal.typeAt(2000, "7");
    EXPECT_EQ(screen.readKey(), keys::down);
    EXPECT_EQ(screen.readKey(), '7');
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

// A key read with nothing typed sleeps in the terminal until the key comes.
TEST_F(TerminalDeviceTest, AKeyReadIsOneWaitForAsLongAsItTakes) {
    terminal.typeAt(60000, "q");
    EXPECT_EQ(screen.readKey(), 'q');
    EXPECT_EQ(terminal.now, 60000);
    EXPECT_EQ(terminal.waitTimeouts, std::vector<int>{-1});
}

// The rest of an arrow's sequence that comes in the last, unchecked moments
// of a pause is read as it arrives, so the arrow is not taken for a lone Esc
// (and two more keys) once the pause is over.
TEST(TerminalDevice, AnArrowSplitAcrossTheEndOfAPauseIsOneKey) {
    for (const std::int64_t restAt : {960, 980}) {
        ScriptedTerminal terminal;
        TerminalDevice device{terminal, ColourMode::indexed, 40};
        ConsoleScreen screen{device};
        terminal.typeAt(945, "\x1b");
        terminal.typeAt(restAt, "[B");
        screen.pause(1000);
        EXPECT_EQ(terminal.now, 1000);
        EXPECT_EQ(screen.readKey(), keys::down) << "rest at " << restAt;
        EXPECT_EQ(screen.queuedKeys(), 0u);
    }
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
    terminal.now += FramePacer::frameIntervalMs;
    for (int i = 0; i < FramePacer::outputChecks; ++i) screen.print("y");
    EXPECT_EQ(terminal.writes.size(), before + 1);
}

// However long a screen takes, the terminal sees it only once it is whole.
TEST_F(TerminalDeviceTest, AScreenBeingDrawnWholeIsShownOnlyWhenItIsDone) {
    device.present(screen);
    const std::size_t before = terminal.writes.size();
    {
        const ScreenDrawing drawing(screen);
        screen.clear();
        for (int i = 0; i < 10; ++i) {
            terminal.now += FramePacer::frameIntervalMs;
            for (int j = 0; j < 2 * FramePacer::outputChecks; ++j) screen.print("z");
        }
        EXPECT_EQ(terminal.writes.size(), before) << "a frame of a half-drawn screen";
        screen.locate(25, 1);
        screen.print("last row");
    }
    device.present(screen);
    ASSERT_EQ(terminal.writes.size(), before + 1);
    VirtualTerminal shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.rowText(25).substr(0, 8), "last row");
}

// Keys typed faster than the screens they lead to are drawn are all read,
// and the terminal gets the screen only once no key is left waiting.
TEST_F(TerminalDeviceTest, AScreenForAKeyReadWhileKeysWaitIsNotSent) {
    screen.print("start");
    terminal.typeAt(0, "abc");
    EXPECT_EQ(screen.readKey(), 'a');
    EXPECT_TRUE(terminal.writes.empty()) << "keys were waiting";
    screen.print(" after a");
    EXPECT_EQ(screen.readKey(), 'b');
    screen.print(" after b");
    EXPECT_EQ(screen.readKey(), 'c');
    EXPECT_TRUE(terminal.writes.empty());
    screen.print(" after c");
    terminal.typeAt(50, "d");
    EXPECT_EQ(screen.readKey(), 'd');
    ASSERT_EQ(terminal.writes.size(), 1u) << "the newest screen, while waiting for d";
    VirtualTerminal shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.rowText(1).substr(0, 29), "start after a after b after c");
}

TEST_F(TerminalDeviceTest, APauseShowsItsScreenWhateverWasTyped) {
    terminal.typeAt(0, "ab");
    EXPECT_EQ(screen.readKey(), 'a');
    screen.print("result");
    screen.pause(1000);
    ASSERT_EQ(terminal.writes.size(), 1u);
    EXPECT_NE(terminal.writes[0].find("result"), std::string::npos);
    EXPECT_EQ(screen.readKey(), 'b');
}

TEST_F(TerminalDeviceTest, SmallTerminalShowsTheNoticeUntilAResizeMakesRoom) {
    terminal.currentSize = {20, 70};
    terminal.resizeAt(300, {24, 100});
    terminal.resizeAt(900, {25, 80});
    screen.print("grid");
    device.present(screen);
    EXPECT_EQ(terminal.now, 900);
    ASSERT_EQ(terminal.writes.size(), 3u);
    VirtualTerminal first(20, 70);
    first.feed(terminal.writes[0]);
    EXPECT_EQ(first.rowText(1).substr(0, 54),
              "Terminal is 70 x 20 - ORVANTIX needs at least 80 x 25.");
    EXPECT_NE(terminal.writes[1].find("Terminal is 100 x 24"), std::string::npos);
    VirtualTerminal shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.rowText(1).substr(0, 4), "grid") << "the grid is repainted whole";
}

// Each line within the width and no more lines than rows, whatever the size;
// Ctrl+C named wherever a dozen cells leave room for it.
TEST(SmallTerminalNotice, FitsEveryTerminalAndNamesTheWayOut) {
    const std::string full79 =
        "Terminal is 79 x 24 - ORVANTIX needs at least 80 x 25. Please enlarge it, or press "
        "Ctrl+C to quit.";
    const struct {
        TerminalSize size;
        std::vector<std::string> expected;  // empty: only the limits are checked
    } cases[] = {
        {{24, 79},
         {"Terminal is 79 x 24 - ORVANTIX needs at least 80 x 25. Please enlarge it, or",
          "press Ctrl+C to quit."}},
        {{1, 70}, {"ORVANTIX needs 80 x 25 (now 70 x 1). Enlarge, or Ctrl+C to quit."}},
        {{2, 50},
         {"Terminal is 50 x 2 - ORVANTIX needs at least 80 x",
          "25. Please enlarge it, or press Ctrl+C to quit."}},
        {{1, 40}, {"Needs 80 x 25. Ctrl+C quits."}},
        {{1, 12}, {"Ctrl+C quits"}},
        {{2, 6}, {"Ctrl+C", "quits"}},
        {{1, 3}, {"Ctr"}},
        {{10, 30}, {}},
        {{5, 20}, {}},
        {{3, 10}, {}},
        {{1, 1}, {}},
        {{24, 100}, {}},
        {{200, 20}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows));
        const std::vector<std::string> lines = smallTerminalNotice(c.size);
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), static_cast<std::size_t>(c.size.rows));
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), static_cast<std::size_t>(c.size.columns)) << line;
            EXPECT_FALSE(line.empty());
            joined += (joined.empty() ? "" : " ") + line;
        }
        if (c.size.columns * c.size.rows >= 12) {
            EXPECT_NE(joined.find("Ctrl+C"), std::string::npos) << joined;
        }
        if (!c.expected.empty()) {
            EXPECT_EQ(lines, c.expected);
        }
    }
    std::string joined;
    for (const std::string& line : smallTerminalNotice({24, 79}))
        joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, full79);
}

// Keys typed while the notice is shown are dropped: the screen they would act
// on cannot be seen. Those typed before it and those typed after the grid is
// back count.
TEST_F(TerminalDeviceTest, KeysTypedWhileTheNoticeIsShownAreDropped) {
    terminal.currentSize = {24, 79};
    terminal.typeAt(100, "\x1b");
    terminal.typeAt(700, "1");
    terminal.typeAt(800, "\x1b[");  // a sequence begun while small, finished later
    terminal.resizeAt(1000, {25, 80});
    terminal.typeAt(1100, "B7");
    screen.print("grid");
    device.present(screen);
    EXPECT_EQ(terminal.now, 1000);
    EXPECT_EQ(screen.readKey(), 'B');
    EXPECT_EQ(screen.readKey(), '7');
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
