// Signals and the terminal, on every screen past the browser: a signal that
// ends the program gives the terminal back and ends it by that signal; one
// that hits a conversion leaves the old table or the complete new one, never a
// part of one; a stop and a resume, or a terminal made too small and large
// again, bring back the screen as it was and the work goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>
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
    // The table goes through a named temporary, as on a file system without
    // files that have no name, so that each moment of its writing shows in
    // the directory.
    PtyOptions options() const {
        return optionsIn(directory.path(), ioFaults("a-pic.bmp.txt", {{"UNNAMED", "EOPNOTSUPP"}}));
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
    const std::string text = readProcessFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = text.rfind(')');
    return text.empty() ||
           (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

// Whether signal is pending for the process (for one that is stopped, it
// stays so until the process continues).
bool signalPending(pid_t pid, int signal) {
    std::istringstream status(readProcessFile("/proc/" + std::to_string(pid) + "/status"));
    const unsigned long long bit = 1ULL << (signal - 1);
    std::string line;
    while (std::getline(status, line))
        if ((line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) &&
            (std::stoull(line.substr(7), nullptr, 16) & bit) != 0)
            return true;
    return false;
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
                // The terminal turns a typed Ctrl+C into a signal on its own
                // time; a stopped program may go on only once it is there, or
                // a quick conversion would finish first.
                if (way.typed && moment != Moment::afterDigit) {
                    ASSERT_TRUE(waitUntil([&] { return signalPending(program.pid(), way.signal); }))
                        << "the typed Ctrl+C raised no signal";
                }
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

// ---- A terminal that goes away while the hang-up signal is ignored ---------------

// Under `trap '' HUP` or nohup no signal tells the program that its terminal
// has gone: the terminal itself reports the end (a read of nothing with a
// hang-up, a write refused). On every screen, and in the middle of a table,
// the program then ends, removes its temporary and keeps the old table or the
// complete new one, instead of spinning on a terminal that reads as ready.
TEST(LostTerminal, WithTheHangUpSignalIgnoredTheProgramStillEndsOnEveryScreen) {
    struct Place {
        const char* what;
        std::function<::testing::AssertionResult(PtyProgram&)> reachIt;
    };
    const std::vector<Place> places = {
        {"browser",
         [](PtyProgram& p) {
             const std::string problem = waitForStart(p);
             return problem.empty() ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure() << problem;
         }},
        {"menu", [](PtyProgram& p) { return reach(p, Screen::menu); }},
        {"not-available message", [](PtyProgram& p) { return reach(p, Screen::notAvailable); }},
        {"refusal message", [](PtyProgram& p) { return reach(p, Screen::refusal); }},
        {"result", [](PtyProgram& p) { return reach(p, Screen::result); }},
        {"small-terminal notice", [](PtyProgram& p) { return reach(p, Screen::smallNotice); }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        Workplace work;
        PtyOptions options = work.options();
        options.ignoredSignals = {SIGHUP};
        PtyProgram program(options);
        ASSERT_TRUE(place.reachIt(program));
        program.hangUp();
        EXPECT_TRUE(program.waitForProgramEnded()) << "still running after the terminal closed";
        EXPECT_EQ(temporariesIn(work.directory.path()), std::vector<std::string>{});
        if (std::string_view(place.what) == "result") {
            EXPECT_TRUE(isCompleteNewTable(work.table));
        } else {
            EXPECT_EQ(readFile(work.table), oldTable);
        }
    }
}

TEST(LostTerminal, WithTheHangUpSignalIgnoredATableBegunIsGivenUpWhole) {
    Workplace place;
    PtyOptions options = place.options();
    options.ignoredSignals = {SIGHUP};
    PtyProgram program(options);
    ASSERT_TRUE(reach(program, Screen::menu));
    FileEvents events(place.directory.path(), IN_CREATE | IN_MOVED_TO);
    program.send("2");
    program.send(left);
    ASSERT_TRUE(stopAt(program, events, Moment::tableBegun));
    const bool midTable = !temporariesIn(place.directory.path()).empty();
    program.hangUp();
    program.signal(SIGCONT);
    EXPECT_TRUE(program.waitForProgramEnded()) << "still running after the terminal closed";
    EXPECT_EQ(temporariesIn(place.directory.path()), std::vector<std::string>{});
    if (midTable) {
        EXPECT_TRUE(readFile(place.table) == oldTable || isCompleteNewTable(place.table));
    } else {
        GTEST_SKIP() << "the conversion ended before it could be stopped";
    }
}

// ---- Temporaries that must not survive -------------------------------------------

// A directory deeper than the longest path the system takes (40 levels of 243
// characters, about 9,800 bytes in all), reached one Enter at a time. A
// signal during a conversion there still removes the temporary: the program
// finds it through a handle on the directory, not by its path.
TEST(InterruptedConversion, InADirectoryDeeperThanAnyPathTheTemporaryIsStillRemoved) {
    constexpr int levels = 40;
    TemporaryDirectory top;
    auto levelName = [](int level) {
        return std::string(240, 'x') + "-" + (level < 10 ? "0" : "") + std::to_string(level);
    };
    int fd = ::open(top.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < levels; ++level) {
        ASSERT_EQ(::mkdirat(fd, levelName(level).c_str(), 0755), 0);
        const int next = ::openat(fd, levelName(level).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    const std::string deepest = "/proc/self/fd/" + std::to_string(fd);
    ASSERT_TRUE(writeFile(deepest + "/pic.bmp", largestBitmap()));
    ASSERT_TRUE(writeFile(deepest + "/pic.bmp.txt", oldTable));

    // A named temporary, which the handler must find by its directory's
    // handle, written in small pieces so that it is still being written when
    // the program is stopped.
    PtyProgram program(optionsIn(
        top.path(), ioFaults("pic.bmp.txt", {{"UNNAMED", "EOPNOTSUPP"}, {"SHORT", "16"}})));
    ASSERT_EQ(waitForStart(program), "");
    for (int level = 0; level < levels; ++level) {
        program.send(std::string(down) + std::string(down) + std::string(enter));
        const std::string tail = levelName(level).substr(237);
        ASSERT_TRUE(program.waitFor([&] { return trimmed(program.rowText(3)).ends_with(tail); }))
            << "level " << level << "\n"
            << screenDump(program);
    }
    ASSERT_TRUE(highlight(program, 2, "/pic.bmp")) << screenDump(program);
    program.send(enter);
    ASSERT_TRUE(waitForMenu(program, 21)) << screenDump(program);
    FileEvents events(deepest, IN_CREATE);
    program.send("2");
    program.send(left);
    ASSERT_TRUE(program.waitFor(
        [&] {
            for (const std::string& name : events.take())
                if (name.starts_with(".pic.bmp.txt.")) return true;
            return false;
        },
        defaultWait, events.descriptor()));
    program.signal(SIGSTOP);
    ASSERT_TRUE(program.waitForStopped());
    const bool midTable = !temporariesIn(deepest).empty();
    program.signal(SIGTERM);
    program.signal(SIGCONT);
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->killedBy(SIGTERM)) << status->describe();
    EXPECT_EQ(temporariesIn(deepest), std::vector<std::string>{});
    if (midTable) {
        EXPECT_EQ(readFile(deepest + "/pic.bmp.txt"), oldTable);
    } else {
        GTEST_SKIP() << "the conversion ended before it could be stopped";
    }
    ::close(fd);
}

// A process number that no process has: a child that has ended and been collected.
pid_t numberOfAnEndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// SIGKILL reaches no handler, so the temporary of a killed conversion stays.
// The next conversion of the same table removes it, and any other temporary
// of that table whose writer has ended, but leaves those of a writer that
// still runs and those of other tables.
TEST(InterruptedConversion, TemporariesOfAKilledRunAreRemovedByTheNextConversion) {
    Workplace place;
    const std::string d = place.directory.path() + "/";
    {
        PtyProgram program(place.options());
        ASSERT_TRUE(reach(program, Screen::menu));
        FileEvents events(place.directory.path(), IN_CREATE | IN_MOVED_TO);
        program.send("2");
        program.send(left);
        ASSERT_TRUE(stopAt(program, events, Moment::tableBegun));
        program.signal(SIGKILL);
        ASSERT_TRUE(program.waitForProgramEnded());
    }
    const std::vector<std::string> survivors = temporariesIn(place.directory.path());
    if (survivors.size() != 1) GTEST_SKIP() << "the conversion ended before it could be killed";
    const std::string ended = std::to_string(numberOfAnEndedProcess());
    const std::string running = std::to_string(::getpid());
    const std::string endedWriter = ".a-pic.bmp.txt." + ended + ".AbCd12";
    const std::string runningWriter = ".a-pic.bmp.txt." + running + ".AbCd12";
    const std::string otherTable = ".b-text.bmp.txt." + ended + ".AbCd12";
    for (const std::string& name : {endedWriter, runningWriter, otherTable})
        ASSERT_TRUE(writeFile(d + name, "part of a table"));

    PtyProgram program(place.options());
    ASSERT_TRUE(reach(program, Screen::result));
    EXPECT_TRUE(isCompleteNewTable(place.table));
    EXPECT_EQ(temporariesIn(place.directory.path()),
              (std::vector<std::string>{runningWriter, otherTable}));
    EXPECT_EQ(endWithEsc(program), "");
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
    "Terminal is 79 x 24 - ORVANTIX needs at least 80 x 25. Please enlarge it, or";
constexpr std::string_view smallNoticeEnd = "press Ctrl+C to quit.";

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
        ASSERT_TRUE(program.waitForText(2, smallNoticeEnd)) << screenDump(program);
        for (int row = 3; row <= 24; ++row) EXPECT_EQ(trimmed(program.rowText(row)), "") << row;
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

// Keys typed while the notice is up would act on a screen no one can see: an
// Esc would quit, a digit convert, the moment the terminal is large again.
// They are dropped; the notice fits the terminal and names Ctrl+C as the way
// out, which still works.
TEST(ResizeBelowTheGrid, KeysTypedWhileTheNoticeIsUpAreDropped) {
    Workplace place;
    PtyProgram program(place.options());
    ASSERT_TRUE(reach(program, Screen::menu));
    const std::vector<std::string> before = rowsOf(program);
    program.resize(10, 30);
    ASSERT_TRUE(waitForTextAnywhere(program, "Ctrl+C")) << screenDump(program);
    finishFrame(program);
    std::string notice;
    for (int row = 1; row <= 10; ++row) {
        const std::string text = trimmed(program.rowText(row));
        if (!text.empty()) notice += (notice.empty() ? "" : " ") + text;
    }
    EXPECT_EQ(notice,
              "Terminal is 30 x 10 - ORVANTIX needs at least 80 x 25. Please enlarge it, or "
              "press Ctrl+C to quit.")
        << "broken between words, nothing cut off";
    program.send("1");
    program.send(esc);
    program.settle(800ms);  // longer than the escape delay
    program.send(down);
    program.settle(300ms);
    program.resize(25, 80);
    ASSERT_TRUE(menuRestored(program, before));
    program.settle(800ms);
    EXPECT_FALSE(program.waitForExit(0ms)) << "an Esc typed meanwhile quit the program";
    EXPECT_TRUE(program.rowText(2).starts_with(menuHeader)) << screenDump(program);
    EXPECT_EQ(readFile(place.table), oldTable) << "a digit typed meanwhile converted";
    EXPECT_EQ(temporariesIn(place.directory.path()), std::vector<std::string>{});

    // Ctrl+C, as the notice says, ends the program while it is shown.
    program.resize(10, 30);
    ASSERT_TRUE(waitForTextAnywhere(program, "Ctrl+C")) << screenDump(program);
    program.send(ctrlC);
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->killedBy(SIGINT)) << status->describe();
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
