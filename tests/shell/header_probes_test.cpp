// The browser's header probes kept between redraws: over a system in memory,
// which counts the opens, and on the real file system, where a picture
// rewritten in place must show its new figures.

#include "shell/header_probes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "platform/core/file_numbers.h"
#include "shell/file_browser.h"
#include "support/memory_system.h"
#include "support/program_fixture.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

constexpr std::int64_t second = 1'000'000'000;

std::string pictureName(int i) { return "p" + std::to_string(i) + ".bmp"; }

// "/pics" with ".", ".." and 30 pictures p10.bmp to p39.bmp, each as wide as
// its number, all written at time 0 and looked at 10 s later.
void fillPictures(MemorySystem& system) {
    system.addDirectory("/pics");
    for (int i = 10; i < 40; ++i)
        system.addFile("/pics/" + pictureName(i),
                       bitmapHeader(static_cast<std::uint16_t>(i), 20, 24));
    system.changeDirectory("/pics");
    system.nowNs = 10 * second;
}

// Draws the browser once with the highlight on entry 25 of 32, so its window
// shows the last 20 entries, the pictures p20.bmp to p39.bmp.
void redraw(ProgramFixture& f) {
    f.state.selectedIndex = 25;
    EXPECT_EQ(chooseSourceFile(f.state), BrowserResult::quit);
}

// The row of the window that shows name, its runs of blanks as one, such as
// "p25.bmp 25 x 20 x 24"; "" when no row shows it.
std::string rowOf(ProgramFixture& f, const std::string& name) {
    const ScreenShot shot = f.now();
    for (int row = 4; row <= 23; ++row) {
        if (shot.text(row, 5, static_cast<int>(name.size())) != name) continue;
        std::string words;
        for (const char c : shot.rowText(row))
            if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
        while (!words.empty() && words.back() == ' ') words.pop_back();
        return words;
    }
    return {};
}

TEST(HeaderProbesOverMemory, ARedrawOfUnchangedPicturesOpensNone) {
    MemorySystem system;
    fillPictures(system);
    ProgramFixture f(system);
    redraw(f);
    EXPECT_EQ(system.calls.opensForReading, 20);
    const std::string shown = rowOf(f, "p25.bmp");
    EXPECT_EQ(shown, "p25.bmp 25 x 20 x 24");
    for (int i = 0; i < 3; ++i) redraw(f);
    EXPECT_EQ(system.calls.opensForReading, 20) << "every probe came from what was kept";
    EXPECT_EQ(system.calls.fileLooks, 80);
    EXPECT_EQ(rowOf(f, "p25.bmp"), shown);
}

// A picture written anew in place keeps its identity and its directory's
// stamp; its own stamp moves, so the next redraw probes it again and shows
// its new figures, and keeps that probe only once the picture has settled.
TEST(HeaderProbesOverMemory, APictureRewrittenInPlaceShowsItsNewSizeAtTheNextRedraw) {
    MemorySystem system;
    fillPictures(system);
    ProgramFixture f(system);
    redraw(f);
    const std::string before = rowOf(f, "p25.bmp");
    system.nowNs += second;
    system.rewriteFile("/pics/p25.bmp", bitmapHeader(123, 45, 24));
    const struct {
        std::int64_t laterNs;
        int opens;
    } redraws[] = {{0, 21}, {0, 22}, {3 * second, 23}, {0, 23}};
    for (const auto& r : redraws) {
        system.nowNs += r.laterNs;
        redraw(f);
        const std::string after = rowOf(f, "p25.bmp");
        EXPECT_EQ(after, "p25.bmp 123 x 45 x 24");
        EXPECT_EQ(before, "p25.bmp 25 x 20 x 24");
        EXPECT_EQ(system.calls.opensForReading, r.opens);
    }
    EXPECT_EQ(system.calls.directoryReadings, 1) << "the directory itself never changed";
}

// A picture replaced by another file, or made unreadable, is probed again.
TEST(HeaderProbesOverMemory, APictureReplacedOrMadeUnreadableIsProbedAgain) {
    MemorySystem system;
    fillPictures(system);
    ProgramFixture f(system);
    redraw(f);
    system.remove("/pics/p30.bmp");
    system.addFile("/pics/p30.bmp", bitmapHeader(77, 20, 24));
    system.entry("/pics/p31.bmp")->unreadable = true;
    system.nowNs += 10 * second;
    redraw(f);
    EXPECT_EQ(system.calls.opensForReading, 22);
    EXPECT_EQ(rowOf(f, "p30.bmp"), "p30.bmp 77 x 20 x 24");
    EXPECT_EQ(rowOf(f, "p31.bmp"), "p31.bmp 0 x 0 x 0");
}

// Writes bytes over the start of path without truncating it: the same file,
// the same size, new bytes.
void overwriteInPlace(const std::string& path, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(HeaderProbesOnTheFileSystem, APictureRewrittenInPlaceShowsItsNewSize) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("a.bmp", bitmapHeader(5, 6, 24)));
    constexpr std::int64_t settlingMs = 20;
    std::this_thread::sleep_for(std::chrono::milliseconds(settlingMs * 3));
    HeaderProbes probes(realSystem(), settlingMs);
    FileNumbers files(realSystem());
    const int number = files.freeFileNumber();
    const std::string here = realSystem().currentDirectory();
    const struct {
        const char* what;
        std::string bytes;  // written before the probe; none for no change
        bool inPlace;
        BitmapInfo expected;
    } steps[] = {
        {"settled, probed and kept", "", false, {5, 6, 24}},
        {"unchanged", "", false, {5, 6, 24}},
        {"the same size, overwritten", bitmapHeader(7, 8, 24), true, {7, 8, 24}},
        {"larger, written anew",
         bitmapHeader(9, 10, 24) + std::string(100, '\0'),
         false,
         {9, 10, 24}},
        {"no bitmap any more", std::string(54, 'x'), true, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.bytes.empty()) {
            if (step.inPlace)
                overwriteInPlace("a.bmp", step.bytes);
            else
                ASSERT_TRUE(writeFile("a.bmp", step.bytes));
        }
        probes.beginRedraw(here);
        EXPECT_EQ(probes.probe(files, number, "a.bmp"), step.expected);
        std::this_thread::sleep_for(std::chrono::milliseconds(settlingMs * 3));
    }
}

}  // namespace
}  // namespace orvantix::test
