// Signals and the terminal, on every screen past the browser: a signal that
// ends the program gives the terminal back and ends it by that signal; one
// that hits a conversion leaves the old table or the complete new one, never a
// part of one; a stop and a resume, or a terminal made too small and large
// again, bring back the screen as it was and the work goes on.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pty_harness.h"
#include "support/bitmap_builder.h"
#include "support/data_file_decoder.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

using namespace typed;
using namespace shown;

constexpr std::string_view oldTable = "'the table made last week\r\n";
constexpr std::uint32_t pixelSeed = 11;

std::string largestBitmap() {
    return buildBitmap24(176, 132, randomPixels(pixelSeed, 176 * 132, 5));
}

// A directory with the largest picture ("a-pic.bmp", entry 3), the table an
// earlier run made of it in format 2, and a file that is no bitmap (entry 4).
struct Workplace {
    TemporaryDirectory directory;
    std::string table;

    Workplace() : table(directory.path() + "/a-pic.bmp.txt") {
        writeFile(directory.path() + "/a-pic.bmp", largestBitmap());
        writeFile(table, oldTable);
        writeFile(directory.path() + "/b-text.bmp", "plain text");
    }
    PtyOptions options() const {
        PtyOptions o;
        o.workingDirectory = directory.path();
        return o;
    }
};

// The table is the whole new one: every pixel of the picture, nothing cut.
::testing::AssertionResult isCompleteNewTable(const std::string& path) {
    const std::string text = readFile(path);
    if (text == oldTable) return ::testing::AssertionFailure() << "still the old table";
    const DecodedDataFile decoded = decodeDataFile(text, 2);
    if (!decoded.ok()) return ::testing::AssertionFailure() << decoded.problem;
    if (decoded.words != wordsOf(randomPixels(pixelSeed, 176 * 132, 5)))
        return ::testing::AssertionFailure() << "the words differ";
    return ::testing::AssertionSuccess();
}

enum class Screen { menu, notAvailable, refusal, result, smallNotice };

const char* nameOf(Screen screen) {
    switch (screen) {
        case Screen::menu:
            return "menu";
        case Screen::notAvailable:
            return "not-available message";
        case Screen::refusal:
            return "refusal message";
        case Screen::result:
            return "result of a conversion";
        case Screen::smallNotice:
            return "notice of a small terminal";
    }
    return "";
}

bool reachMenu(PtyProgram& program) {
    return waitForStart(program).empty() && highlight(program, 2, "/a-pic.bmp") &&
           (program.send(enter), waitForMenu(program));
}

// Takes the program from its start to screen, which then stays for a while:
// the menu waits for a key, the messages and the result for their pauses.
::testing::AssertionResult reach(PtyProgram& program, Screen screen) {
    const bool reached = [&] {
        switch (screen) {
            case Screen::menu:
                return reachMenu(program);
            case Screen::notAvailable:
                return reachMenu(program) &&
                       (program.send("5"), program.waitForText(24, notAvailable));
            case Screen::refusal:
                return waitForStart(program).empty() && highlight(program, 3, "/b-text.bmp") &&
                       (program.send(enter), waitForTextAnywhere(program, refusal));
            case Screen::result:
                return reachMenu(program) && (program.send("2"), program.waitForText(16, done));
            case Screen::smallNotice:
                return reachMenu(program) &&
                       (program.resize(24, 80), program.waitForText(1, "Terminal is 80 x 24"));
        }
        return false;
    }();
    if (!reached)
        return ::testing::AssertionFailure() << "did not reach the " << nameOf(screen) << ":\n"
                                             << screenDump(program);
    finishFrame(program);
    return ::testing::AssertionSuccess();
}

struct Ending {
    const char* what;
    int signal;
    bool typed;  // Ctrl+C at the keyboard rather than a signal sent
};

const std::vector<Ending>& endings() {
    static const std::vector<Ending> list = {
        {"Ctrl+C", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}};
    return list;
}

void deliver(PtyProgram& program, const Ending& ending) {
    if (ending.typed) {
        program.send(ctrlC);
    } else {
        program.signal(ending.signal);
    }
}

TEST(EndingSignals, OnEveryScreenRestoreTheTerminalAndEndByThatSignal) {
    for (const Screen screen : {Screen::menu, Screen::notAvailable, Screen::refusal, Screen::result,
                                Screen::smallNotice}) {
        for (const Ending& ending : endings()) {
            SCOPED_TRACE(std::string(ending.what) + " on the " + nameOf(screen));
            Workplace place;
            PtyProgram program(place.options());
            ASSERT_TRUE(reach(program, screen));
            deliver(program, ending);
            const auto status = program.waitForExit();
            ASSERT_TRUE(status.has_value()) << "still running";
            EXPECT_TRUE(status->killedBy(ending.signal)) << status->describe();
            EXPECT_EQ(terminalGivenBackProblem(program), "");
            EXPECT_EQ(temporariesIn(place.directory.path()), std::vector<std::string>{});
            if (screen == Screen::result) {
                EXPECT_TRUE(isCompleteNewTable(place.table));
            } else {
                EXPECT_EQ(readFile(place.table), oldTable);
            }
        }
    }
}

// ---- A signal in the middle of a conversion --------------------------------------

enum class Moment { afterDigit, tableBegun, tablePutInPlace };

const char* nameOf(Moment moment) {
    switch (moment) {
        case Moment::afterDigit:
            return "right after the digit";
        case Moment::tableBegun:
            return "once the table is begun";
        case Moment::tablePutInPlace:
            return "as the table is put in place";
    }
    return "";
}

// Waits for the file event that marks moment and stops the program right
// there, so the signal that follows finds it at that point of the conversion.
::testing::AssertionResult stopAt(PtyProgram& program, FileEvents& events, Moment moment) {
    if (moment == Moment::afterDigit) return ::testing::AssertionSuccess();
    const bool seen = program.waitFor(
        [&] {
            for (const std::string& name : events.take()) {
                if (moment == Moment::tableBegun && name.starts_with(".a-pic.bmp.txt."))
                    return true;
                if (moment == Moment::tablePutInPlace && name == "a-pic.bmp.txt") return true;
            }
            return false;
        },
        defaultWait, events.descriptor());
    if (!seen) return ::testing::AssertionFailure() << "no file event " << nameOf(moment);
    program.signal(SIGSTOP);
    if (!program.waitForStopped()) return ::testing::AssertionFailure() << "did not stop";
    return ::testing::AssertionSuccess();
}

// Checks predicate every few milliseconds, for waits that no output marks.
bool waitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = defaultWait) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Whether the process has ended, also when no one has collected it yet.
bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return text.empty() ||
           (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

// Ctrl+C, SIGTERM, SIGHUP or a closed terminal at three points of a
// conversion of the largest picture over an older table: before the table is
// begun and while it is written the old table stays; once it is in place it is
// the complete new one. No temporary file is ever left behind.
TEST(InterruptedConversion, LeavesTheOldTableOrTheCompleteNewOneAndNoTemporary) {
    std::vector<Ending> ways = endings();
    ways.push_back({"terminal closed", SIGHUP, false});
    for (const Moment moment : {Moment::afterDigit, Moment::tableBegun, Moment::tablePutInPlace}) {
        for (const Ending& way : ways) {
            const bool hangUp = std::string_view(way.what) == "terminal closed";
            SCOPED_TRACE(std::string(way.what) + " " + nameOf(moment));
            Workplace place;
            PtyProgram program(place.options());
            ASSERT_TRUE(reach(program, Screen::menu));
            FileEvents events(place.directory.path(), IN_CREATE | IN_MOVED_TO);
            program.send("2");
            if (moment != Moment::afterDigit) program.send(left);  // ends the digit's pause
            ASSERT_TRUE(stopAt(program, events, moment));
            const bool midTable =
                moment == Moment::tableBegun && !temporariesIn(place.directory.path()).empty();
            if (moment == Moment::tableBegun && !midTable)
                std::printf("the conversion ended before it could be stopped\n");
            if (hangUp) {
                program.hangUp();
            } else {
                deliver(program, way);
            }
            program.signal(SIGCONT);
            if (hangUp) {
                ASSERT_TRUE(waitUntil([&] { return processEnded(program.pid()); }))
                    << "still running after the hang-up";
            } else {
                const auto status = program.waitForExit();
                ASSERT_TRUE(status.has_value()) << "still running";
                EXPECT_TRUE(status->killedBy(way.signal)) << status->describe();
                EXPECT_EQ(terminalGivenBackProblem(program), "");
            }
            EXPECT_EQ(temporariesIn(place.directory.path()), std::vector<std::string>{});
            if (hangUp) {
                // A closed terminal reaches the program only when it next uses
                // the terminal, which a fast conversion may do only after the
                // new table is in place; either outcome is whole.
                EXPECT_TRUE(readFile(place.table) == oldTable || isCompleteNewTable(place.table));
            } else if (midTable ||
                       (moment == Moment::afterDigit && readFile(place.table) == oldTable)) {
                EXPECT_EQ(readFile(place.table), oldTable);
            } else {
                EXPECT_TRUE(isCompleteNewTable(place.table));
            }
        }
    }
}

// Holds a running program with the system's tracing facility and lets it go
// on one system call at a time.
struct CallTracer {
    pid_t pid;
    bool attached = false;

    explicit CallTracer(pid_t traced) : pid(traced) {
        attached = ::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD) == 0 &&
                   ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 && waitForStop() >= 0;
    }
    ~CallTracer() {
        if (attached) ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    }
    CallTracer(const CallTracer&) = delete;
    CallTracer& operator=(const CallTracer&) = delete;

    // The wait status of the next stop, or -1 when the program is gone.
    int waitForStop(PtyProgram* program = nullptr) {
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, __WALL | WNOHANG);
            if (r == pid) return WIFSTOPPED(status) ? status : -1;
            if (r < 0) return -1;
            // Its output is taken in meanwhile, so it never waits on a full terminal.
            if (program != nullptr) program->settle(0ms);
            std::this_thread::sleep_for(50us);
        }
    }

    // Lets the program run to the next entry to or return from a system call,
    // handing on any signal it stopped for on the way; false once it is gone.
    bool nextCall(PtyProgram& program) {
        int pending = 0;
        for (;;) {
            if (::ptrace(PTRACE_SYSCALL, pid, nullptr, pending) != 0) return false;
            const int status = waitForStop(&program);
            if (status < 0) return false;
            if (WSTOPSIG(status) == (SIGTRAP | 0x80)) return true;
            const bool groupStop = (status >> 16) == PTRACE_EVENT_STOP;
            pending = groupStop ? 0 : WSTOPSIG(status);
        }
    }

    void detach() {
        if (attached) ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        attached = false;
    }
};

// The instant between the making of the temporary table and the program's note
// of it: a signal that arrives just as the call that made the file returns
// must still find the file removed. The program is held at the end of that
// call, the signal queued and the program let go, so it takes the signal first
// thing.
TEST(InterruptedConversion, SignalAsTheTemporaryTableIsMadeStillRemovesIt) {
    Workplace place;
    PtyProgram program(place.options());
    ASSERT_TRUE(reach(program, Screen::menu));
    CallTracer tracer(program.pid());
    if (!tracer.attached) GTEST_SKIP() << "tracing the program is not permitted here";
    program.send("2");
    program.send(left);
    bool made = false;
    while (!made && tracer.nextCall(program)) made = !temporariesIn(place.directory.path()).empty();
    ASSERT_TRUE(made) << "no temporary table was made";
    program.signal(SIGTERM);
    tracer.detach();
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->killedBy(SIGTERM)) << status->describe();
    EXPECT_EQ(temporariesIn(place.directory.path()), std::vector<std::string>{});
    EXPECT_EQ(readFile(place.table), oldTable);
    EXPECT_EQ(terminalGivenBackProblem(program), "");
}

// ---- Stop and resume, shrink and enlarge ---------------------------------------------

// The menu is back as it was, cursor included, and takes its key.
::testing::AssertionResult menuRestored(PtyProgram& program, const std::vector<std::string>& rows) {
    const bool back = program.waitFor([&] {
        return rowsOf(program) == rows && program.screen().cursorVisible() &&
               program.screen().cursorRow() == 20 && program.screen().cursorColumn() == 52;
    });
    if (!back)
        return ::testing::AssertionFailure() << "the menu did not come back:\n"
                                             << screenDump(program);
    return ::testing::AssertionSuccess();
}

// The conversion screen of a-pic.bmp with its result, all in place.
::testing::AssertionResult conversionScreenWithResult(PtyProgram& program) {
    const bool shown = program.waitFor([&] { return trimmed(program.rowText(16)) == done; });
    finishFrame(program);
    const std::vector<std::string> rows = rowsOf(program);
    if (!shown || !rows[1].starts_with(conversionHeader) ||
        trimmed(rows[3]) != "Source and Destination Directory:" ||
        trimmed(rows[6]) != "Sourcefile:" || trimmed(rows[7]) != "a-pic.bmp" ||
        trimmed(rows[9]) != "Destination:" || trimmed(rows[10]) != "a-pic.bmp.txt" ||
        trimmed(rows[14]) != "0%" + std::string(28, '=') + ">100%")
        return ::testing::AssertionFailure() << "not the finished conversion screen:\n"
                                             << screenDump(program);
    return ::testing::AssertionSuccess();
}

// A stop and a resume on the menu and in the middle of a conversion: while
// stopped the terminal is the shell's, on resume the screen comes back whole
// and the work goes on to a complete table.
TEST(StopAndResume, RepaintsTheMenuAndTheConversionAndTheWorkGoesOn) {
    for (const bool duringConversion : {false, true}) {
        SCOPED_TRACE(duringConversion ? "during a conversion" : "on the menu");
        Workplace place;
        PtyProgram program(place.options());
        ASSERT_TRUE(reach(program, Screen::menu));
        const std::vector<std::string> menu = rowsOf(program);
        FileEvents events(place.directory.path(), IN_CREATE);
        if (duringConversion) {
            program.send("2");
            ASSERT_TRUE(program.waitFor([&] { return !events.take().empty(); }, defaultWait,
                                        events.descriptor()));
        }
        program.send(ctrlZ);
        ASSERT_TRUE(program.waitForStopped());
        ASSERT_TRUE(program.waitFor([&] { return terminalGivenBackProblem(program).empty(); }))
            << terminalGivenBackProblem(program);
        program.feedScreen("\x1b[H\x1b[2Jshell was here");
        program.signal(SIGCONT);
        ASSERT_TRUE(program.waitForRawMode());
        if (!duringConversion) {
            EXPECT_TRUE(menuRestored(program, menu));
            program.send("2");
        }
        EXPECT_TRUE(conversionScreenWithResult(program));
        program.send(left);
        ASSERT_TRUE(waitForBrowser(program));
        EXPECT_TRUE(isCompleteNewTable(place.table));
        EXPECT_EQ(temporariesIn(place.directory.path()), std::vector<std::string>{});
        EXPECT_EQ(endWithEsc(program), "");
        EXPECT_EQ(terminalGivenBackProblem(program), "");
    }
}

constexpr std::string_view smallNotice =
    "Terminal is 79 x 24 - ORVANTIX needs at least 80 x 25. Please enlarge.";

// A terminal made smaller than 80 x 25 shows only the notice; made large
// again it shows the screen as it was, or the one that follows where a pause
// ran out meanwhile, and the program goes on as ever.
TEST(ResizeBelowTheGrid, EveryScreenComesBackAndTheWorkGoesOn) {
    for (const Screen screen :
         {Screen::menu, Screen::notAvailable, Screen::refusal, Screen::result}) {
        SCOPED_TRACE(nameOf(screen));
        Workplace place;
        PtyProgram program(place.options());
        ASSERT_TRUE(reach(program, screen));
        const std::vector<std::string> before = rowsOf(program);
        program.resize(24, 79);
        ASSERT_TRUE(program.waitForText(1, smallNotice)) << screenDump(program);
        for (int row = 2; row <= 24; ++row) EXPECT_EQ(trimmed(program.rowText(row)), "") << row;
        program.resize(25, 80);
        if (screen == Screen::menu) {
            ASSERT_TRUE(menuRestored(program, before));
        } else {
            // The pause's screen again, or what follows it once the pause is over.
            const auto followed = [&] {
                if (screen != Screen::notAvailable)
                    return program.rowText(2).starts_with(browserHeader) &&
                           program.rowText(24) == std::string(80, '=');
                return program.rowText(1).starts_with(banner) &&
                       program.rowText(20).find(prompt) != std::string::npos &&
                       program.rowText(24).find(notAvailable) == std::string::npos;
            };
            ASSERT_TRUE(program.waitFor([&] { return rowsOf(program) == before || followed(); }))
                << screenDump(program);
            program.send(left);
            ASSERT_TRUE(program.waitFor(followed)) << screenDump(program);
        }
        if (screen == Screen::menu || screen == Screen::notAvailable) {
            program.send(esc);
            ASSERT_TRUE(waitForBrowser(program));
        }
        EXPECT_EQ(endWithEsc(program), "");
    }
}

// Shrunk in the middle of a conversion: the table waits with the screen and
// is finished, whole, once the terminal is large again.
TEST(ResizeBelowTheGrid, DuringAConversionTheTableIsFinishedWhole) {
    Workplace place;
    PtyProgram program(place.options());
    ASSERT_TRUE(reach(program, Screen::menu));
    FileEvents events(place.directory.path(), IN_CREATE);
    program.send("2");
    ASSERT_TRUE(
        program.waitFor([&] { return !events.take().empty(); }, defaultWait, events.descriptor()));
    program.resize(24, 79);
    ASSERT_TRUE(program.waitForText(1, smallNotice)) << screenDump(program);
    program.resize(25, 80);
    EXPECT_TRUE(conversionScreenWithResult(program));
    program.send(left);
    ASSERT_TRUE(waitForBrowser(program));
    EXPECT_TRUE(isCompleteNewTable(place.table));
    EXPECT_EQ(temporariesIn(place.directory.path()), std::vector<std::string>{});
    EXPECT_EQ(endWithEsc(program), "");
}

}  // namespace
}  // namespace orvantix::test
