// The conversion run and its progress screen on the console model, writing
// real files in a temporary directory.

#include "shell/conversion_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "bitmap/header_reader.h"
#include "platform/core/file_numbers.h"
#include "platform/core/text_rules.h"
#include "shell/screen_parts.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "support/row_text.h"
#include "support/temp_directory.h"
#include "support/unprivileged_run.h"

namespace orvantix::test {
namespace {

// Writes the picture, opens it under the bitmap number and checks its header,
// as the main loop leaves it for the run: open, at offset 29.
BitmapInfo prepare(ProgramFixture& f, const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(writeFile(name, bytes));
    f.state.selectedName = name;
    f.state.files.open(name, f.state.bitmapFileNumber);
    ByteReader* reader = f.state.files.reader(f.state.bitmapFileNumber);
    EXPECT_NE(reader, nullptr);
    if (reader == nullptr) return {};
    const HeaderCheck check = checkHeader(*reader);
    EXPECT_TRUE(check.accepted());
    return check.info;
}

// The shot of the closing 3000 ms pause, where the result stands.
const ScreenShot& resultFrame(const ProgramFixture& f) {
    EXPECT_FALSE(f.frames.empty());
    return f.frames.back();
}

// Row 15 cells 24 to 58 for a bar of length n, NUL cells as '#'.
std::string expectedBar(int n) {
    std::string cells = "0%";
    if (n == 1) cells += "#";
    if (n >= 2) cells += std::string(static_cast<std::size_t>(n - 2), '=') + ">#";
    cells.resize(31, ' ');
    return cells.substr(0, 31) + "100%";
}

TEST(ConversionScreen, DrawsEveryRowWithItsColours) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    const BitmapInfo info = prepare(f, "logo.bmp", logoBitmap());
    f.recordFrames();
    runConversion(f.state, OutputFormat::words, info);
    ASSERT_EQ(f.frames.size(), 1u);
    const ScreenShot& s = resultFrame(f);
    EXPECT_EQ(s.atMs, 0);
    const auto pathLength = static_cast<int>(textLength(dir.path()));
    const int pathLead = static_cast<int>(roundHalfEven((80 - pathLength) / 2.0L));

    EXPECT_EQ(s.rowText(1), std::string(titleBanner));
    EXPECT_EQ(s.colourRuns(1), "1-80 12/15");
    EXPECT_EQ(s.rowText(2),
              ">>>>>>>>>>>>>>>>>>>>>>>>>>>> Converting in progress <<<<<<<<<<<<<<<<<<<<<<<<<<<<");
    EXPECT_EQ(s.colourRuns(2), "1-80 12/15");
    EXPECT_TRUE(s.rowIs(3, 12, 0));
    EXPECT_EQ(s.rowText(4), padded(std::string(23, ' ') + "Source and Destination Directory:"));
    EXPECT_EQ(s.colourRuns(4), "1-80 12/9");
    EXPECT_EQ(s.rowText(5, '#'),
              padded(std::string(static_cast<std::size_t>(pathLead), '#') + dir.path()));
    EXPECT_EQ(s.colourRuns(5), "1-" + std::to_string(pathLead) + " 14/0, " +
                                   std::to_string(pathLead + 1) + "-80 12/0");
    EXPECT_TRUE(s.rowIs(6, 12, 0));
    EXPECT_EQ(s.rowText(7), padded(std::string(34, ' ') + "Sourcefile:"));
    EXPECT_EQ(s.colourRuns(7), "1-80 10/9");
    EXPECT_EQ(s.rowText(8, '#'), padded(std::string(36, '#') + "logo.bmp"));
    EXPECT_EQ(s.colourRuns(8), "1-36 14/0, 37-44 10/0, 45-80 12/0");
    EXPECT_TRUE(s.rowIs(9, 12, 0));
    EXPECT_EQ(s.rowText(10), padded(std::string(33, ' ') + "Destination:"));
    EXPECT_EQ(s.colourRuns(10), "1-80 14/9");
    EXPECT_EQ(s.rowText(11, '#'), padded(std::string(32, '#') + "logo.bmp_16.txt"));
    EXPECT_EQ(s.colourRuns(11), "1-47 14/0, 48-80 12/0");
    for (const int row : {12, 13, 14, 17, 19, 20, 21, 22, 23, 24, 25}) {
        EXPECT_EQ(s.rowText(row), std::string(80, ' ')) << row;
        EXPECT_TRUE(s.rowIs(row, 12, 0)) << row;
    }
    EXPECT_EQ(s.rowText(15), padded(std::string(23, ' ') + "0%" + std::string(28, '=') + ">100%"));
    EXPECT_TRUE(s.rowIs(15, 12, 0));
    EXPECT_EQ(s.rowText(16), padded(std::string(34, ' ') + "!!! Done !!!"));
    EXPECT_EQ(s.colourRuns(16), "1-34 12/0, 35-46 15/12, 47-80 12/0");
    EXPECT_EQ(s.rowText(18), padded(std::string(31, ' ') + "6 bytes written"));
    EXPECT_EQ(s.colourRuns(18), "1-31 12/0, 32-46 12/15, 47-80 12/0");
    EXPECT_EQ(s.cursorRow, 19);
    EXPECT_EQ(s.cursorColumn, 1);

    // Both files are closed: the bitmap number is free again.
    EXPECT_TRUE(f.state.files.isFree(f.state.bitmapFileNumber));
    EXPECT_EQ(f.device.nowMs(), 3000);
}

TEST(ConversionScreen, PlacesTheDestinationOfEachFormat) {
    struct Case {
        OutputFormat format;
        int lead;
        std::string destination;
        std::string count;
    };
    const Case cases[] = {
        {OutputFormat::words, 32, "logo.bmp_16.txt", "6"},
        {OutputFormat::bytePairs, 34, "logo.bmp.txt", "6"},
        {OutputFormat::runTriples, 32, "logo.bmp_RLE.txt", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const TemporaryDirectory dir;
        ProgramFixture f;
        const BitmapInfo info = prepare(f, "logo.bmp", logoBitmap());
        f.recordFrames();
        runConversion(f.state, c.format, info);
        const ScreenShot& s = resultFrame(f);
        EXPECT_EQ(s.nulRuns(11), "1-" + std::to_string(c.lead));
        EXPECT_EQ(s.text(11, c.lead + 1, static_cast<int>(c.destination.size())), c.destination);
        EXPECT_EQ(s.text(8, 37, 8), "logo.bmp");
        EXPECT_EQ(s.text(18, 32, static_cast<int>(c.count.size()) + 14),
                  c.count + " bytes written");
        EXPECT_TRUE(pathExists(c.destination));
    }
}

TEST(ConversionScreen, LongSourceNamesShowTheirLastCharacters) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    // 100 characters: the source line shows the last 80, the destination line
    // the last 73 and the ending, both filling their rows.
    const std::string name = std::string(27, 'h') + std::string(69, 't') + ".bmp";
    const BitmapInfo info = prepare(f, name, logoBitmap());
    f.recordFrames();
    runConversion(f.state, OutputFormat::words, info);
    const ScreenShot& s = resultFrame(f);
    EXPECT_EQ(s.rowText(8), lastChars(name, 80));
    EXPECT_EQ(s.rowText(9), std::string(80, ' '));
    EXPECT_EQ(s.rowText(10), std::string(80, ' '));
    EXPECT_EQ(s.rowText(11), padded(std::string(33, ' ') + "Destination:"));
    EXPECT_EQ(s.rowText(12), lastChars(name, 73) + "_16.txt");
    EXPECT_EQ(s.colourRuns(12), "1-80 14/0");
    EXPECT_EQ(s.text(15, 24, 35), "0%" + std::string(28, '=') + ">100%");
    EXPECT_EQ(s.text(16, 35, 12), "!!! Done !!!");
    EXPECT_TRUE(pathExists(name + "_16.txt"));
}

// The bar after every single pixel: the row counter gives n, half to even.
TEST(ConversionProgress, RedrawsTheBarAfterEveryPixel) {
    struct Case {
        int width;
        int height;
        std::vector<std::pair<int, int>> rowAndBar;  // sample rows and their n
    };
    const Case cases[] = {
        {1, 1, {{1, 30}}},
        {2, 3, {{1, 10}, {2, 20}, {3, 30}}},
        {1, 132, {{1, 0}, {2, 0}, {3, 1}, {6, 1}, {7, 2}, {66, 15}, {131, 30}, {132, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const TemporaryDirectory dir;
        ProgramFixture f;
        const BitmapInfo info =
            prepare(f, "p.bmp",
                    buildBitmap24(c.width, c.height,
                                  randomPixels(7, static_cast<std::size_t>(c.width * c.height))));
        std::vector<std::string> bars;
        f.observed.onOutput = [&bars](const ConsoleScreen& screen) {
            if (screen.cursorRow() == 15 && screen.cursorColumn() == 59)
                bars.push_back(ScreenShot::of(screen, 0).text(15, 24, 35, '#'));
        };
        runConversion(f.state, OutputFormat::words, info);
        ASSERT_EQ(bars.size(), static_cast<std::size_t>(c.width * c.height));
        for (const auto& [row, n] : c.rowAndBar) {
            for (int column = 1; column <= c.width; ++column) {
                const auto pixel = static_cast<std::size_t>((row - 1) * c.width + column - 1);
                EXPECT_EQ(bars[pixel], expectedBar(n)) << "row " << row << " pixel " << column;
            }
        }
    }
}

// The data file is made only once the destination line is on the screen, and
// the reader stands at the first pixel byte before the screen is drawn.
TEST(ConversionRun, PositionsTheReaderFirstAndOpensTheWriterAfterTheDestinationLine) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    const BitmapInfo info = prepare(f, "logo.bmp", logoBitmap());
    ByteReader* reader = f.state.files.reader(f.state.bitmapFileNumber);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->position(), 29u);
    struct Moment {
        bool destinationShown;
        bool fileMade;
        std::uint64_t readerPosition;
    };
    std::vector<Moment> moments;
    f.observed.onOutput = [&](const ConsoleScreen& screen) {
        const bool shown =
            ScreenShot::of(screen, 0).rowText(11).find("logo.bmp_16.txt") != std::string::npos;
        const bool made = entryNames(dir.path()).size() > 1;
        ByteReader* open = f.state.files.reader(f.state.bitmapFileNumber);
        moments.push_back({shown, made, open != nullptr ? open->position() : 0});
    };
    runConversion(f.state, OutputFormat::words, info);
    // The conversion screen is reported once, drawn whole; then every print of
    // the progress row and the result.
    ASSERT_GT(moments.size(), 3u);
    EXPECT_TRUE(moments.front().destinationShown);
    EXPECT_EQ(moments.front().readerPosition, 54u);
    std::size_t firstShown = moments.size();
    std::size_t firstMade = moments.size();
    for (std::size_t i = 0; i < moments.size(); ++i) {
        if (moments[i].destinationShown && firstShown == moments.size()) firstShown = i;
        if (moments[i].fileMade && firstMade == moments.size()) firstMade = i;
    }
    ASSERT_LT(firstShown, moments.size());
    ASSERT_LT(firstMade, moments.size());
    EXPECT_LT(firstShown, firstMade);
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"logo.bmp", "logo.bmp_16.txt"}));
}

TEST(ConversionRun, ReportsADestinationThatWasNotWritten) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    const BitmapInfo info = prepare(f, "logo.bmp", logoBitmap());
    ASSERT_TRUE(writeFile("logo.bmp_16.txt", "the previous table"));
    ASSERT_EQ(::chmod("logo.bmp_16.txt", 0444), 0);
    f.recordFrames();
    runConversion(f.state, OutputFormat::words, info);
    const ScreenShot& s = resultFrame(f);
    const std::string what = "!!! Not written: the file is write-protected !!!";
    const std::string which = "logo.bmp_16.txt is unchanged";
    const int whatColumn = 1 + (80 - static_cast<int>(what.size())) / 2;
    const int whichColumn = 1 + (80 - static_cast<int>(which.size())) / 2;
    EXPECT_EQ(s.rowText(16),
              padded(std::string(static_cast<std::size_t>(whatColumn - 1), ' ') + what));
    EXPECT_EQ(s.colourRuns(16), "1-" + std::to_string(whatColumn - 1) + " 12/0, " +
                                    std::to_string(whatColumn) + "-" +
                                    std::to_string(whatColumn + what.size() - 1) + " 15/12, " +
                                    std::to_string(whatColumn + what.size()) + "-80 12/0");
    EXPECT_EQ(s.rowText(18),
              padded(std::string(static_cast<std::size_t>(whichColumn - 1), ' ') + which));
    EXPECT_EQ(s.cell(18, whichColumn).bg, 15);
    EXPECT_EQ(s.cell(18, whichColumn).fg, 12);
    EXPECT_EQ(s.rowText(15).substr(23, 35), "0%" + std::string(28, '=') + ">100%");
    EXPECT_EQ(readFile("logo.bmp_16.txt"), "the previous table");
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"logo.bmp", "logo.bmp_16.txt"}));
    EXPECT_TRUE(f.state.files.isFree(f.state.bitmapFileNumber));
    EXPECT_EQ(f.device.nowMs(), 3000);
}

// A write-protected table keeps the long name's end and the note on row 18,
// which they fill exactly.
TEST(ConversionRun, ReportsAKeptTableOfALongNameOnOneRow) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    const std::string name = std::string(90, 'w') + ".bmp";
    const BitmapInfo info = prepare(f, name, logoBitmap());
    ASSERT_TRUE(writeFile(name + "_RLE.txt", "kept"));
    ASSERT_TRUE(setReadOnly(name + "_RLE.txt", true));
    f.recordFrames();
    runConversion(f.state, OutputFormat::runTriples, info);
    const ScreenShot& s = resultFrame(f);
    EXPECT_EQ(trimmed(s.rowText(16)), "!!! Not written: the file is write-protected !!!");
    EXPECT_EQ(s.rowText(18), lastChars(name + "_RLE.txt", 67) + " is unchanged");
    EXPECT_EQ(s.colourRuns(18), "1-80 12/15");
    EXPECT_EQ(readFile(name + "_RLE.txt"), "kept");
}

// Where no table stood before, the result says that none was written.
TEST(ConversionRun, ReportsAnUnwritableDirectoryWithoutATable) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a read-only folder on Windows still takes new files";
#endif
#ifndef _WIN32
    // Permissions bind no root: the test runs again as a user they bind.
    if (ignoresPermissions()) return runThisTestUnprivileged();
#endif
    const TemporaryDirectory dir;
    ProgramFixture f;
    const BitmapInfo info = prepare(f, "logo.bmp", logoBitmap());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    f.recordFrames();
    runConversion(f.state, OutputFormat::runTriples, info);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const ScreenShot& s = resultFrame(f);
    EXPECT_EQ(trimmed(s.rowText(16)), "!!! Not written: the directory is write-protected !!!");
    EXPECT_EQ(trimmed(s.rowText(18)), "no table was written");
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"logo.bmp"});
}

// The largest picture whose every pixel differs from the one before: 23,232
// triples, a count of 69,698, above what 16 bits hold; shown whole.
TEST(ConversionRun, AByteCountAbove65535IsShownWhole) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    std::vector<Rgb> pixels;
    for (int i = 0; i < 176 * 132; ++i)
        pixels.push_back(i % 2 == 0 ? Rgb{255, 0, 0} : Rgb{0, 0, 255});
    const BitmapInfo info = prepare(f, "busy.bmp", buildBitmap24(176, 132, pixels));
    f.recordFrames();
    runConversion(f.state, OutputFormat::runTriples, info);
    const ScreenShot& s = resultFrame(f);
    EXPECT_EQ(s.text(16, 35, 12), "!!! Done !!!");
    EXPECT_EQ(trimmed(s.rowText(18)), "69698 bytes written");
}

TEST(ConversionRun, NotesPictureDataThatEndedEarly) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    const std::string whole = buildBitmap24(4, 2, randomPixels(3, 8));
    const BitmapInfo info = prepare(f, "cut.bmp", cutTo(whole, 54 + 12 + 5));
    f.recordFrames();
    runConversion(f.state, OutputFormat::bytePairs, info);
    const ScreenShot& s = resultFrame(f);
    EXPECT_EQ(s.text(16, 35, 12), "!!! Done !!!");
    EXPECT_EQ(s.text(18, 32, 16), "18 bytes written");
    const std::string note = "The picture data ended early: missing pixels read as black";
    EXPECT_EQ(s.rowText(20), padded(std::string(11, ' ') + note));
    EXPECT_EQ(s.colourRuns(20), "1-11 12/0, 12-69 7/0, 70-80 12/0");

    // A whole picture shows no note.
    const TemporaryDirectory other;
    ProgramFixture g;
    const BitmapInfo full = prepare(g, "whole.bmp", whole);
    g.recordFrames();
    runConversion(g.state, OutputFormat::bytePairs, full);
    EXPECT_EQ(resultFrame(g).rowText(20), std::string(80, ' '));
}

}  // namespace
}  // namespace orvantix::test
