// The commands convert, check and decode as a script runs them: the real
// program without a terminal, its files, its messages and its exit statuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/picture_conversion.h"
#include "pictures/picture_reader.h"
#include "pty_harness.h"
#include "support/bitmap_builder.h"
#include "support/picture_files.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"
#include "tables/table_reader.h"

namespace orvantix::test {
namespace {

// 7 March 2024, 09:05:02 UTC, as --stamp and SOURCE_DATE_EPOCH give it.
const LocalTime aMoment{2024, 3, 7, 9, 5, 2};
const std::string aStamp = "2024-03-07T09:05:02";
const std::string anEpoch = "1709802302";

PlainRun run(const TemporaryDirectory& dir, const std::vector<std::string>& arguments,
             const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    return runWithoutTerminal(dir.path(), StandardInput::nullDevice, arguments, environment);
}

// A picture large enough for label lines in every format.
std::string largePicture() { return buildBitmap24(176, 132, randomPixels(11, 176 * 132, 5)); }

TEST(ConvertCommand, WritesEachTableBesideItsPictureWithTheInteractiveBytes) {
    const TemporaryDirectory dir;
    makeDirectory("more");
    const std::string logo = logoBitmap();
    const std::string large = largePicture();
    ASSERT_TRUE(writeFile("logo.bmp", logo));
    ASSERT_TRUE(writeFile("more/My Pic.BMP", large));
    for (const auto& [option, format] :
         {std::pair{"words", OutputFormat::words}, std::pair{"2", OutputFormat::bytePairs},
          std::pair{"rle", OutputFormat::runTriples}}) {
        SCOPED_TRACE(option);
        const PlainRun result =
            run(dir, {"convert", "-f", option, "--stamp", aStamp, "logo.bmp", "more/My Pic.BMP"});
        EXPECT_EQ(result.status.code(), 0) << result.status.describe();
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(result.standardOutput, "");
        const std::string ending(destinationEnding(format));
        EXPECT_EQ(readFile(joinPath(dir.path(), "logo.bmp" + ending)),
                  convertPicture(logo, format, "logo.bmp", aMoment, false).text);
        // The table names the picture as the browser lists it, without its folder.
        EXPECT_EQ(readFile(joinPath(dir.path(), "more/My Pic.BMP" + ending)),
                  convertPicture(large, format, "My Pic.BMP", aMoment, false).text);
    }
    // Only the tables were added, and no temporary file is left.
    EXPECT_EQ(entryNames(dir.path()),
              (std::vector<std::string>{"logo.bmp", "logo.bmp.txt", "logo.bmp_16.txt",
                                        "logo.bmp_RLE.txt", "more"}));
}

// On POSIX a backslash is part of a file's name, so the table names the
// picture by its whole name, as the screens do when the browser lists it.
TEST(ConvertCommand, ABackslashInTheNameStaysInTheTablesNameForThePicture) {
    const TemporaryDirectory dir;
    makeDirectory("more");
    const std::string logo = logoBitmap();
    ASSERT_TRUE(writeFile("x\\y.bmp", logo));
    ASSERT_TRUE(writeFile("more/a\\b.bmp", logo));
    const PlainRun result = run(dir, {"convert", "--stamp", aStamp, "x\\y.bmp", "more/a\\b.bmp"});
    EXPECT_EQ(result.status.code(), 0) << result.status.describe();
    EXPECT_EQ(result.standardError, "");
    const std::string table = readFile(joinPath(dir.path(), "x\\y.bmp_16.txt"));
    EXPECT_NE(table.find("'originalname: x\\y.bmp\r\n"), std::string::npos);
    EXPECT_EQ(table, convertPicture(logo, OutputFormat::words, "x\\y.bmp", aMoment, false).text);
    EXPECT_EQ(readFile(joinPath(dir.path(), "more/a\\b.bmp_16.txt")),
              convertPicture(logo, OutputFormat::words, "a\\b.bmp", aMoment, false).text);
}

TEST(ConvertCommand, TheSourceDateEpochFixesTheStampUnlessTheOptionDoes) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("big.bmp", largePicture()));
    const std::string expected =
        convertPicture(largePicture(), OutputFormat::words, "big.bmp", aMoment, false).text;
    ASSERT_NE(expected.find("03072024090502"), std::string::npos) << "label lines hold the stamp";
    EXPECT_EQ(run(dir, {"convert", "big.bmp"}, {{"SOURCE_DATE_EPOCH", anEpoch}}).status.code(), 0);
    EXPECT_EQ(readFile("big.bmp_16.txt"), expected);
    EXPECT_EQ(run(dir, {"convert", "--stamp=" + aStamp, "big.bmp"},
                  {{"SOURCE_DATE_EPOCH", "86400"}, {"TZ", "Asia/Tokyo"}})
                  .status.code(),
              0);
    EXPECT_EQ(readFile("big.bmp_16.txt"), expected);
    const PlainRun wrong = run(dir, {"convert", "big.bmp"}, {{"SOURCE_DATE_EPOCH", "yesterday"}});
    EXPECT_EQ(wrong.status.code(), 2);
    EXPECT_NE(wrong.standardError.find("SOURCE_DATE_EPOCH 'yesterday'"), std::string::npos);
}

TEST(ConvertCommand, RefusesOrFailsEachPictureOnItsOwnAndSaysWhy) {
    const TemporaryDirectory dir;
    BitmapLayout eightBit;
    eightBit.width = 4;
    eightBit.height = 4;
    eightBit.bitCount = 8;
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    ASSERT_TRUE(writeFile("eight.bmp", buildBitmap(eightBit)));
    ASSERT_TRUE(writeFile("wide.bmp", buildBitmap24(177, 1, {})));
    ASSERT_TRUE(writeFile("photo.png", pngOf(2, 2, 3, std::vector<std::uint8_t>(12, 50))));
    ASSERT_TRUE(writeFile("kept.bmp", logoBitmap()));
    ASSERT_TRUE(writeFile("kept.bmp_16.txt", "an older table"));
    ASSERT_EQ(::chmod("kept.bmp_16.txt", 0444), 0);
    makeDirectory("folder.bmp");
    ASSERT_EQ(::mkfifo("pipe.bmp", 0600), 0);
    const PlainRun result =
        run(dir, {"convert", "eight.bmp", "wide.bmp", "photo.png", "missing.bmp", "folder.bmp",
                  "pipe.bmp", "kept.bmp", "logo.bmp"});
    EXPECT_EQ(result.status.code(), 1) << result.status.describe();
    EXPECT_EQ(result.standardError,
              "orvantix: eight.bmp: 8Bit Bitmap - you can only use 24Bit Bitmaps\n"
              "orvantix: wide.bmp: Wrong Bitmap size - only 1x1 to 176x132 are allowed !! "
              "(177 x 1; --fit scales it down to 176 x 1)\n"
              "orvantix: photo.png: Falsches Bildformat!!!!\n"
              "orvantix: photo.png: a PNG picture, which --any-picture reads\n"
              "orvantix: missing.bmp: no such file\n"
              "orvantix: folder.bmp: is a directory\n"
              "orvantix: pipe.bmp: not a regular file\n"
              "orvantix: kept.bmp: not written: the file is write-protected; kept.bmp_16.txt is "
              "unchanged\n");
    EXPECT_EQ(readFile("kept.bmp_16.txt"), "an older table");
    EXPECT_TRUE(pathExists("logo.bmp_16.txt")) << "the last picture is converted all the same";
    for (const char* none : {"eight.bmp_16.txt", "wide.bmp_16.txt", "photo.png_16.txt"})
        EXPECT_FALSE(pathExists(none)) << none;
}

TEST(ConvertCommand, ReadsOtherFormatsWithAnyPicture) {
    const TemporaryDirectory dir;
    // Top row red, green; bottom row white at alpha 0, blue.
    const std::vector<std::uint8_t> rgba = {255, 0,   0,   255, 0, 255, 0,   255,
                                            255, 255, 255, 0,   0, 0,   255, 255};
    ASSERT_TRUE(writeFile("photo.png", pngOf(2, 2, 4, rgba)));
    ASSERT_TRUE(writeFile("animation.gif", transparentGif()));
    ASSERT_TRUE(writeFile("huge.png", pngOf(300, 2, 3, std::vector<std::uint8_t>(1800, 1))));
    const PlainRun result =
        run(dir, {"convert", "--any-picture", "-v", "photo.png", "animation.gif", "huge.png"},
            {{"SOURCE_DATE_EPOCH", anEpoch}});
    EXPECT_EQ(result.status.code(), 1);
    EXPECT_EQ(result.standardError,
              "orvantix: photo.png: photo.png_16.txt, 10 bytes written, 10 bytes of program "
              "memory, 2 x 2 pixels\n"
              "orvantix: animation.gif: animation.gif_16.txt, 14 bytes written, 14 bytes of "
              "program memory, 3 x 2 pixels\n"
              "orvantix: huge.png: Wrong Bitmap size - only 1x1 to 176x132 are allowed !! "
              "(300 x 2; --fit scales it down to 176 x 1)\n"
              "orvantix: 2 of 3 pictures written, 1 refused, 0 failed\n");
    // Bottom row first; the transparent white is black.
    EXPECT_NE(readFile("photo.png_16.txt").find("\r\ndata 0%, 31%, 63488%, 2016%\r\n"),
              std::string::npos);
    EXPECT_NE(
        readFile("animation.gif_16.txt").find("bildname:     'originalname: animation.gif\r\n"),
        std::string::npos);
}

// A bitmap beyond the size is fitted without --any-picture; a PNG needs it.
TEST(ConvertCommand, FitsALargerPictureToTheDisplayAndSaysItsSizes) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("big.bmp", buildBitmap24(640, 480, randomPixels(3, 640 * 480))));
    ASSERT_TRUE(writeFile("wide.png", pngOf(1000, 200, 3, std::vector<std::uint8_t>(600000, 90))));
    ASSERT_TRUE(writeFile("small.bmp", buildBitmap24(40, 30, randomPixels(4, 40 * 30))));
    const PlainRun plain = run(dir, {"convert", "-v", "small.bmp"}, {{"SOURCE_DATE_EPOCH", anEpoch}});
    const std::string plainTable = readFile("small.bmp_16.txt");
    const PlainRun fitted = run(dir, {"convert", "--fit", "-v", "big.bmp", "wide.png", "small.bmp"},
                                {{"SOURCE_DATE_EPOCH", anEpoch}});
    EXPECT_EQ(fitted.status.code(), 1);
    EXPECT_EQ(fitted.standardError,
              "orvantix: big.bmp: big.bmp_16.txt, 46466 bytes written, 46466 bytes of program "
              "memory, 640 x 480 pixels, fitted to 176 x 132\n"
              "orvantix: wide.png: Falsches Bildformat!!!!\n"
              "orvantix: wide.png: a PNG picture, which --any-picture reads\n"
              "orvantix: small.bmp: small.bmp_16.txt, 2402 bytes written, 2402 bytes of program "
              "memory, 40 x 30 pixels\n"
              "orvantix: 2 of 3 pictures written, 1 refused, 0 failed\n");
    EXPECT_TRUE(readFile("small.bmp_16.txt") == plainTable) << "--fit changed a table that fits";
    EXPECT_EQ(plain.standardError.find("fitted"), std::string::npos);
    const PlainRun any =
        run(dir, {"convert", "--any-picture", "--fit=88x66", "-o", "-", "wide.png"});
    EXPECT_EQ(any.status.code(), 0) << any.standardError;
    EXPECT_NE(any.standardOutput.find("\r\ndata 88, 18\r\n"), std::string::npos);
    EXPECT_TRUE(readTable(any.standardOutput).whole());
}

TEST(ConvertCommand, DithersToTheSameBytesEveryRun) {
    const TemporaryDirectory dir;
    std::vector<Rgb> ramp;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x) ramp.push_back(Rgb{static_cast<std::uint8_t>(x), 40, 7});
    ASSERT_TRUE(writeFile("ramp.bmp", buildBitmap24(64, 20, ramp)));
    const std::vector<std::string> dithered = {"convert", "--dither", "-o", "-", "ramp.bmp"};
    const PlainRun first = run(dir, dithered, {{"SOURCE_DATE_EPOCH", anEpoch}});
    EXPECT_EQ(first.status.code(), 0) << first.standardError;
    EXPECT_TRUE(run(dir, dithered, {{"SOURCE_DATE_EPOCH", anEpoch}}).standardOutput ==
                first.standardOutput);
    const PlainRun plain =
        run(dir, {"convert", "-o", "-", "ramp.bmp"}, {{"SOURCE_DATE_EPOCH", anEpoch}});
    EXPECT_FALSE(plain.standardOutput == first.standardOutput);
    EXPECT_EQ(readTable(first.standardOutput).words.size(), 64u * 20);
}

TEST(ConvertCommand, RefusesABadFitBoxWithAUsageMessageAndWritesNothing) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("big.bmp", buildBitmap24(640, 480, {})));
    for (const char* box : {"--fit=0x5", "--fit=axb", "--fit=200x200"}) {
        SCOPED_TRACE(box);
        const PlainRun result = run(dir, {"convert", box, "big.bmp"});
        EXPECT_EQ(result.status.code(), 2);
        EXPECT_NE(result.standardError.find("is not WIDTHxHEIGHT within 1x1 to 176x132"),
                  std::string::npos);
        EXPECT_NE(result.standardError.find("(see 'orvantix convert --help')"), std::string::npos);
    }
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"big.bmp"});
}

TEST(ConvertCommand, WritesToTheOutputNamedOrToStandardOutput) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    const std::string expected =
        convertPicture(logoBitmap(), OutputFormat::runTriples, "logo.bmp", aMoment, false).text;
    const PlainRun toStream =
        run(dir, {"convert", "-frle", "-o", "-", "--stamp", aStamp, "logo.bmp"});
    EXPECT_EQ(toStream.status.code(), 0);
    EXPECT_EQ(toStream.standardOutput, expected);
    const PlainRun toFile = run(dir, {"convert", "--format=3", "--output=t.txt", "logo.bmp"},
                                {{"SOURCE_DATE_EPOCH", anEpoch}});
    EXPECT_EQ(toFile.status.code(), 0);
    EXPECT_EQ(readFile("t.txt"), expected);
    EXPECT_FALSE(pathExists("logo.bmp_RLE.txt"));
}

TEST(ConvertCommand, UsageErrorsEndWithStatusTwoAndTouchNothing) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"convert"},
         "orvantix: convert needs at least one picture (see 'orvantix convert --help')\n"},
        {{"convert", "-f", "png", "logo.bmp"},
         "orvantix: unknown format 'png': words, bytes or rle (or 1, 2, 3) (see 'orvantix "
         "convert --help')\n"},
        {{"convert", "-o", "x", "logo.bmp", "logo.bmp"},
         "orvantix: --output takes one picture, not 2 (see 'orvantix convert --help')\n"},
        {{"convert", "--stamp", "2024-13-01T00:00:00", "logo.bmp"},
         "orvantix: the stamp '2024-13-01T00:00:00' is not a date and time YYYY-MM-DDTHH:MM:SS "
         "(see 'orvantix convert --help')\n"},
        {{"check", "--colour", "t.txt"},
         "orvantix: unexpected argument '--colour' (see 'orvantix check --help')\n"},
        {{"decode"}, "orvantix: decode needs at least one table (see 'orvantix decode --help')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const PlainRun result = run(dir, c.arguments);
        EXPECT_EQ(result.status.code(), 2);
        EXPECT_EQ(result.standardError, c.message);
        EXPECT_EQ(result.standardOutput, "");
    }
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"logo.bmp"});
}

// A named table is the converter's own for that name; check and decode read
// it as they read the unnamed one, and the picture decoded is the same.
TEST(ConvertCommand, NamesTheLabelsForOneProgramAmongOthers) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("big.bmp", largePicture()));
    ASSERT_TRUE(writeFile("icon.bmp", buildBitmap24(176, 60, randomPixels(12, 176 * 60, 4))));
    const PlainRun named = run(dir, {"convert", "-f", "rle", "--stamp", aStamp, "--name", "logo",
                                     "big.bmp", "--name=Icon", "icon.bmp"});
    EXPECT_EQ(named.status.code(), 0) << named.standardError;
    // The last --name given is the one every table of the call takes.
    const std::string big = readFile("big.bmp_RLE.txt");
    EXPECT_EQ(big, convertPicture(largePicture(), OutputFormat::runTriples, "big.bmp", aMoment,
                                  false, "Icon")
                       .text);
    ASSERT_EQ(run(dir, {"convert", "-f", "rle", "--name", "logo", "big.bmp"}).status.code(), 0);
    const std::string logo = readFile("big.bmp_RLE.txt");
    const std::string icon = readFile("icon.bmp_RLE.txt");
    for (const std::string* table : {&logo, &icon}) {
        EXPECT_EQ(table->find('\0'), std::string::npos);
        EXPECT_EQ(table->find("bildname"), std::string::npos);
    }
    EXPECT_NE(logo.find("\r\nlogo:         'originalname: big.bmp\r\n"), std::string::npos);
    const std::string blanks(13 + 11, ' ');  // to the field's 20 characters, then the comment's
    EXPECT_NE(logo.find("\r\nlogo_1:" + blanks + "'Longdatareadhelper\r\n"), std::string::npos);
    EXPECT_EQ(logo.find("Icon"), std::string::npos);
    EXPECT_NE(icon.find("\r\nIcon_1:" + blanks + "'Longdatareadhelper\r\n"), std::string::npos);

    const PlainRun checked = run(dir, {"check", "-v", "big.bmp_RLE.txt", "icon.bmp_RLE.txt"});
    EXPECT_EQ(checked.status.code(), 0);
    EXPECT_EQ(checked.standardOutput, "big.bmp_RLE.txt: whole, format 3 (rle), 176 x 132, " +
                                          std::to_string(readTable(logo).byteCount) +
                                          " bytes, named logo\n"
                                          "icon.bmp_RLE.txt: whole, format 3 (rle), 176 x 60, " +
                                          std::to_string(readTable(icon).byteCount) +
                                          " bytes, named Icon\n");
    ASSERT_EQ(run(dir, {"convert", "-f", "rle", "big.bmp", "-o", "plain.txt"}).status.code(), 0);
    ASSERT_EQ(run(dir, {"decode", "big.bmp_RLE.txt", "plain.txt"}).status.code(), 0);
    EXPECT_EQ(readFile("big.bmp_RLE.bmp"), readFile("plain.bmp"));
}

// -v says beside the byte count how much program memory the table's data
// take: more only where a data line ends on an odd byte.
TEST(ConvertCommand, VerboseSaysTheProgramMemoryOfEachTable) {
    const TemporaryDirectory dir;
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    ASSERT_TRUE(writeFile("four.bmp", buildBitmap24(4, 1, {red, red, blue, red})));
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    const struct {
        const char* format;
        std::string said;
    } cases[] = {
        {"words",
         "orvantix: four.bmp: four.bmp_16.txt, 10 bytes written, 10 bytes of program memory, "
         "4 x 1 pixels\n"
         "orvantix: logo.bmp: logo.bmp_16.txt, 6 bytes written, 6 bytes of program memory, "
         "2 x 1 pixels\n"},
        {"rle",
         "orvantix: four.bmp: four.bmp_RLE.txt, 11 bytes written, 12 bytes of program memory, "
         "4 x 1 pixels\n"
         "orvantix: logo.bmp: logo.bmp_RLE.txt, 8 bytes written, 8 bytes of program memory, "
         "2 x 1 pixels\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const PlainRun result = run(dir, {"convert", "-v", "-f", c.format, "four.bmp", "logo.bmp"});
        EXPECT_EQ(result.status.code(), 0);
        EXPECT_EQ(result.standardError,
                  c.said + "orvantix: 2 of 2 pictures written, 0 refused, 0 failed\n");
    }
}

TEST(ConvertCommand, RefusesANameThatIsNoBascomNameOrWouldMeetAnotherTablesLabels) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"2logo", "the name '2logo' does not begin with a letter, as a Bascom name does"},
        {"",
         "the name is empty: a table's name is a Bascom name, a letter and then letters, "
         "digits and _"},
        {"gr\xC3\xB6\xC3\x9F"
         "e",
         "the name 'gr\xC3\xB6\xC3\x9F"
         "e' holds a character other than the letters A to Z, "
         "digits and _"},
        {"a_very_long_name_x",
         "the name 'a_very_long_name_x' is 18 characters long; at most 16 leave room for its "
         "longest label, a_very_long_name_22:"},
        {"logo_2",
         "the name 'logo_2' ends in _ and a number, as the labels of another table's "
         "name do"},
        {"Bildname", "the name 'Bildname' is the head label of every table without a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlainRun result = run(dir, {"convert", "--name", c.name, "logo.bmp"});
        EXPECT_EQ(result.status.code(), 2);
        EXPECT_EQ(result.standardError,
                  "orvantix: " + c.message + " (see 'orvantix convert --help')\n");
    }
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"logo.bmp"});
}

TEST(CheckCommand, IsSilentOnWholeTablesAndListsEachProblemWithItsLine) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("big.bmp", largePicture()));
    for (const char* format : {"1", "2", "3"})
        ASSERT_EQ(run(dir, {"convert", "-f", format, "big.bmp"}).status.code(), 0);
    const PlainRun whole = run(dir, {"check", "big.bmp_16.txt", "big.bmp.txt", "big.bmp_RLE.txt"});
    EXPECT_EQ(whole.status.code(), 0);
    EXPECT_EQ(whole.standardOutput, "");
    EXPECT_EQ(whole.standardError, "");
    const PlainRun verbose = run(dir, {"check", "-v", "big.bmp_16.txt"});
    EXPECT_EQ(verbose.standardOutput,
              "big.bmp_16.txt: whole, format 1 (words), 176 x 132, 46466 bytes\n");

    // Cut short after its first data line, and a table with one entry too many.
    std::string table = readFile("big.bmp_16.txt");
    std::size_t end = 0;
    for (int line = 0; line < 6; ++line) end = table.find("\r\n", end) + 2;
    ASSERT_TRUE(writeFile("cut.txt", table.substr(0, end)));
    const std::size_t firstData = table.find("\r\ndata ", table.find("\r\ndata ") + 2);
    table.insert(table.find("\r\n", firstData + 2), ", 1%");
    ASSERT_TRUE(writeFile("long line.txt", table));
    const PlainRun damaged = run(dir, {"check", "cut.txt", "long line.txt", "none.txt"});
    EXPECT_EQ(damaged.status.code(), 1);
    EXPECT_EQ(damaged.standardOutput,
              "cut.txt:7: the data lines hold 8 pixels of the 23232 of 176 x 132\n"
              "cut.txt:7: the table ends before 'End of Bitmap' and the closing rule line\n"
              "long line.txt:6: 9 entries; a data line holds at most 8\n"
              "long line.txt:2916: pixels beyond the 23232 of 176 x 132\n");
    EXPECT_EQ(damaged.standardError, "orvantix: none.txt: no such file\n");
}

TEST(DecodeCommand, GivesABitmapOfTheShownColoursThatConvertsBackToTheSameTable) {
    const TemporaryDirectory dir;
    const std::vector<Rgb> pixels = randomPixels(5, 37 * 11, 3);
    ASSERT_TRUE(writeFile("p.bmp", buildBitmap24(37, 11, pixels)));
    ASSERT_EQ(run(dir, {"convert", "-f", "rle", "--stamp", aStamp, "p.bmp"}).status.code(), 0);
    const PlainRun decoded = run(dir, {"decode", "p.bmp_RLE.txt", "-v"});
    EXPECT_EQ(decoded.status.code(), 0) << decoded.standardError;
    EXPECT_EQ(decoded.standardError, "orvantix: p.bmp_RLE.txt: p.bmp_RLE.bmp, 37 x 11\n");
    const std::string bitmap = readFile("p.bmp_RLE.bmp");
    const PictureDecoding read = decodePicture(bitmap);
    ASSERT_TRUE(read.decoded());
    EXPECT_EQ(read.picture.words, wordsOf(pixels));
    const PlainRun toStream = run(dir, {"decode", "-o", "-", "p.bmp_RLE.txt"});
    EXPECT_EQ(toStream.standardOutput, bitmap);

    // Converting the decoded picture under the table's name gives the table again.
    makeDirectory("again");
    ASSERT_TRUE(writeFile("again/p.bmp", bitmap));
    ASSERT_EQ(run(dir, {"convert", "-f", "rle", "--stamp", aStamp, "again/p.bmp"}).status.code(),
              0);
    EXPECT_EQ(readFile("again/p.bmp_RLE.txt"), readFile("p.bmp_RLE.txt"));
}

TEST(DecodeCommand, WritesNoPictureForATableThatIsNotWhole) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("p.bmp", logoBitmap()));
    ASSERT_EQ(run(dir, {"convert", "p.bmp"}).status.code(), 0);
    std::string table = readFile("p.bmp_16.txt");
    table.replace(table.find("65535%"), 6, "65536%");
    ASSERT_TRUE(writeFile("p.bmp_16.txt", table));
    const PlainRun result = run(dir, {"decode", "p.bmp_16.txt"});
    EXPECT_EQ(result.status.code(), 1);
    EXPECT_EQ(result.standardError,
              "p.bmp_16.txt:6: '65536%' is above 65535\n"
              "orvantix: p.bmp_16.txt: not decoded: the table is not whole\n");
    EXPECT_FALSE(pathExists("p.bmp_16.bmp"));
}

// ---- The edges: every refusal, files that are not pictures, tables that
// cannot be replaced, tables cut short or wrong in their counts or labels.

std::string layoutOf(int width, int height, int bitCount = 24) {
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = static_cast<std::uint16_t>(bitCount);
    return buildBitmap(layout);
}

TEST(ConvertCommand, RefusesEachPictureTheScreensRefuseWithTheirText) {
    const TemporaryDirectory dir;
    const std::string size = "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!";
    const std::string format = "Falsches Bildformat!!!!";
    BitmapLayout twoPlanes;
    twoPlanes.planes = 2;
    BitmapLayout coreHeader;
    coreHeader.infoHeaderSize = 12;
    BitmapLayout fifthHeader;
    fifthHeader.infoHeaderSize = 124;
    BitmapLayout notBm;
    notBm.signature = "MB";
    // The command line adds to the size refusal the size the picture declares
    // and the options that take it.
    const struct {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"zero-wide.bmp", layoutOf(0, 1), size + " (0 x 1)"},
        {"zero-high.bmp", layoutOf(1, 0), size + " (1 x 0)"},
        {"too-wide.bmp", layoutOf(177, 1), size + " (177 x 1; --fit scales it down to 176 x 1)"},
        {"too-high.bmp", layoutOf(1, 133), size + " (1 x 133; --fit scales it down to 1 x 132)"},
        {"top-down.bmp", layoutOf(2, -2),
         size + " (2 x 2, stored top row first; --any-picture reads it)"},
        {"huge-and-8-bit.bmp", layoutOf(1000, 1000, 8),
         size + " (1000 x 1000; --any-picture --fit scales it down to 132 x 132)"},
        {"huge-beyond-fitting.bmp", layoutOf(16385, 1),
         size + " (16385 x 1; larger than --fit takes (16384 on a side, 2 megapixels in all))"},
        {"one-bit.bmp", layoutOf(2, 2, 1), "1Bit Bitmap - you can only use 24Bit Bitmaps"},
        {"four-bit.bmp", layoutOf(2, 2, 4), "4Bit Bitmap - you can only use 24Bit Bitmaps"},
        {"eight-bit.bmp", layoutOf(2, 2, 8), "8Bit Bitmap - you can only use 24Bit Bitmaps"},
        {"sixteen-bit.bmp", layoutOf(2, 2, 16), "16Bit Bitmap - you can only use 24Bit Bitmaps"},
        {"thirty-two-bit.bmp", layoutOf(2, 2, 32), "32Bit Bitmap - you can only use 24Bit Bitmaps"},
        {"two-planes.bmp", buildBitmap(twoPlanes), format},
        {"core-header.bmp", buildBitmap(coreHeader), format},
        {"fifth-header.bmp", buildBitmap(fifthHeader), format},
        {"not-bm.bmp", buildBitmap(notBm), format},
        {"empty.bmp", "", format},
        // Cut inside the width: the missing bytes read as 0, as on the screens.
        {"header-cut.bmp", cutTo(logoBitmap(), 20), size},
        {"header-cut-early.bmp", cutTo(logoBitmap(), 14), format},
        {"text.bmp", "hello, world\n", format},
    };
    std::vector<std::string> arguments = {"convert"};
    std::string expected;
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(c.name, c.bytes)) << c.name;
        arguments.push_back(c.name);
        expected += "orvantix: " + c.name + ": " + c.message + "\n";
    }
    const std::vector<std::string> before = entryNames(dir.path());
    for (const char* format : {"words", "bytes", "rle"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> withFormat = arguments;
        withFormat.insert(withFormat.begin() + 1, {"-f", format});
        const PlainRun result = run(dir, withFormat);
        EXPECT_EQ(result.status.code(), 1) << result.status.describe();
        EXPECT_EQ(result.standardError, expected);
        EXPECT_EQ(result.standardOutput, "");
    }
    EXPECT_EQ(entryNames(dir.path()), before) << "no table for a refused picture";
}

TEST(ConvertCommand, APictureWhoseDataEndsEarlyIsConvertedWithTheScreensNote) {
    const TemporaryDirectory dir;
    const std::string whole = buildBitmap24(4, 4, randomPixels(2, 16));
    ASSERT_TRUE(writeFile("short.bmp", cutTo(whole, whole.size() - 10)));
    const PlainRun result = run(dir, {"convert", "--stamp", aStamp, "short.bmp"});
    EXPECT_EQ(result.status.code(), 0) << result.status.describe();
    EXPECT_EQ(result.standardError,
              "orvantix: short.bmp: The picture data ended early: missing pixels read as black\n");
    EXPECT_EQ(readFile("short.bmp_16.txt"),
              convertPicture(cutTo(whole, whole.size() - 10), OutputFormat::words, "short.bmp",
                             aMoment, false)
                  .text);
}

// Where no temporary can be made beside it (here the fault library refuses
// its creation as a write-protected directory would), an older table is
// rewritten in place; a write that fails midway leaves it part new, and the
// message says so rather than calling it unchanged.
TEST(ConvertCommand, ARewriteInPlaceThatBreaksOffSaysTheTableMayBeIncomplete) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("pic.bmp", largePicture()));
    ASSERT_TRUE(writeFile("pic.bmp_16.txt", "an older table\r\n"));
    const PlainRun result =
        run(dir, {"convert", "pic.bmp"},
            ioFaults("pic.bmp_16.txt", {{"OPEN", "EACCES"}, {"WRITE", "EIO@16384"}}));
    EXPECT_EQ(result.status.code(), 1) << result.status.describe();
    EXPECT_EQ(result.standardError,
              "orvantix: pic.bmp: not written: write error; pic.bmp_16.txt may be incomplete\n");
    EXPECT_NE(readFile("pic.bmp_16.txt"), "an older table\r\n");
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"pic.bmp", "pic.bmp_16.txt"}));
}

// Rewritten in place (no temporary can be made: refused as a write-protected
// directory refuses it, EACCES, or as some file systems do, EPERM), an older
// table longer than the new one ends where the new one ends, and the text is
// synced after its last write; a write that fails before any byte is written
// leaves the older table as it was, no longer by the room reserved for the new
// one, and the message says so.
TEST(ConvertCommand, ARewriteInPlaceGivesExactlyTheNewTableOrKeepsTheOldOne) {
    const std::string olderTable = std::string(400'000, 'x') + "\r\n";
    const std::string shortTable = "an older table\r\n";
    const std::string newTable =
        convertPicture(largePicture(), OutputFormat::words, "pic.bmp", aMoment, false).text;
    ASSERT_GT(olderTable.size(), newTable.size());
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> faults;
        std::string message;  // "" for a table written
        bool shortOlderTable = false;
    } cases[] = {
        {"refused as a protected directory refuses it", {{"OPEN", "EACCES"}}, ""},
        {"refused as not permitted", {{"OPEN", "EPERM"}}, ""},
        {"the first write failing",
         {{"OPEN", "EACCES"}, {"WRITE", "EIO"}},
         "orvantix: pic.bmp: not written: write error; pic.bmp_16.txt is unchanged\n"},
        {"the first write failing over a table shorter than the new one",
         {{"OPEN", "EACCES"}, {"WRITE", "EIO"}},
         "orvantix: pic.bmp: not written: write error; pic.bmp_16.txt is unchanged\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        ASSERT_TRUE(writeFile("pic.bmp", largePicture()));
        const std::string& older = c.shortOlderTable ? shortTable : olderTable;
        ASSERT_TRUE(writeFile("pic.bmp_16.txt", older));
        struct stat before {};
        ASSERT_EQ(::stat("pic.bmp_16.txt", &before), 0);
        auto faults = c.faults;
        faults.emplace_back("LOG", joinPath(dir.path(), "calls.log"));
        const PlainRun result =
            run(dir, {"convert", "--stamp", aStamp, "pic.bmp"}, ioFaults("pic.bmp_16.txt", faults));
        EXPECT_EQ(result.standardError, c.message);
        EXPECT_EQ(result.status.code(), c.message.empty() ? 0 : 1) << result.status.describe();
        struct stat after {};
        ASSERT_EQ(::stat("pic.bmp_16.txt", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the very same file";
        EXPECT_TRUE(readFile("pic.bmp_16.txt") == (c.message.empty() ? newTable : older))
            << "the table holds " << readFile("pic.bmp_16.txt").size() << " bytes";
        if (c.message.empty()) {
            const std::string calls = readFile("calls.log");
            const std::size_t lastWrite = calls.rfind("\npwrite ");
            const std::size_t sync = calls.rfind("\nfsync ");
            ASSERT_NE(lastWrite, std::string::npos) << calls;
            EXPECT_NE(sync, std::string::npos) << calls;
            EXPECT_GT(sync, lastWrite) << calls;
        }
        EXPECT_EQ(entryNames(dir.path()),
                  (std::vector<std::string>{"calls.log", "pic.bmp", "pic.bmp_16.txt"}));
    }
}

TEST(ConvertCommand, ATableThatCannotBeReplacedIsLeftAsItWas) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    ASSERT_TRUE(writeFile("protected.txt", "an older table"));
    ASSERT_EQ(::chmod("protected.txt", 0444), 0);
    makeDirectory("folder.txt");
    ASSERT_EQ(::symlink("nowhere/at/all", "dangling.txt"), 0);
    ASSERT_EQ(::mkfifo("pipe.txt", 0600), 0);
    const struct {
        std::string output;
        std::string message;
    } cases[] = {
        {"protected.txt", "the file is write-protected; protected.txt is unchanged"},
        {"folder.txt", "cannot replace the file; folder.txt is unchanged"},
        {"dangling.txt", "cannot replace the file; dangling.txt is unchanged"},
        {"pipe.txt", "cannot replace the file; pipe.txt is unchanged"},
        {"/dev/null",
         "the name is a device, not a file; /dev/null is unchanged (to write to standard "
         "output: -o -)"},
        {"no/such/folder.txt", "the directory does not exist; no table was written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const PlainRun result = run(dir, {"convert", "-o", c.output, "logo.bmp"});
        EXPECT_EQ(result.status.code(), 1) << result.status.describe();
        EXPECT_EQ(result.standardError, "orvantix: logo.bmp: not written: " + c.message + "\n");
    }
    EXPECT_EQ(readFile("protected.txt"), "an older table");
    EXPECT_TRUE(std::filesystem::is_directory("folder.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink("dangling.txt"));
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.txt"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_EQ(entryNames(dir.path()),
              (std::vector<std::string>{"dangling.txt", "folder.txt", "logo.bmp", "pipe.txt",
                                        "protected.txt"}))
        << "no temporary file is left";
}

std::vector<std::string> tableLines(const std::string& table) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < table.size();) {
        const std::size_t end = table.find("\r\n", at);
        lines.push_back(table.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string tableText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Every cut of every table reaches check and decode in one call each: no cut
// is whole, each is named in what check prints, and decode writes no picture.
TEST(CheckCommand, ATableCutShortAtAnyLineIsNeverWholeAndGivesNoPicture) {
    const TemporaryDirectory dir;
    // 60 x 60 pixels: label lines in every format, and runs in format 3.
    ASSERT_TRUE(writeFile("p.bmp", buildBitmap24(60, 60, randomPixels(7, 3600, 3))));
    for (const char* format : {"1", "2", "3"}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(run(dir, {"convert", "-f", format, "-o", "table.txt", "p.bmp"}).status.code(), 0);
        const std::string table = readFile("table.txt");
        ASSERT_NE(table.find("'Longdatareadhelper"), std::string::npos);
        std::vector<std::string> cuts;
        for (std::size_t end = table.find("\r\n"); end + 2 < table.size();
             end = table.find("\r\n", end + 2)) {
            const std::size_t lineStart = table.rfind("\r\n", end - 1);
            const std::size_t middle =
                lineStart == std::string::npos ? end / 2 : (lineStart + 2 + end) / 2;
            for (const std::size_t length : {end + 2, end + 1, middle}) {
                cuts.push_back("cut" + std::to_string(cuts.size()) + ".txt");
                ASSERT_TRUE(writeFile(cuts.back(), table.substr(0, length)));
            }
        }
        std::vector<std::string> check = {"check"};
        check.insert(check.end(), cuts.begin(), cuts.end());
        const PlainRun checked = run(dir, check);
        EXPECT_EQ(checked.status.code(), 1);
        EXPECT_EQ(checked.standardError, "");
        for (const std::string& cut : cuts)
            EXPECT_NE(("\n" + checked.standardOutput).find("\n" + cut + ":"), std::string::npos)
                << cut << " is not reported";

        std::vector<std::string> decode = {"decode"};
        decode.insert(decode.end(), cuts.begin(), cuts.end());
        EXPECT_EQ(run(dir, decode).status.code(), 1);
        for (const std::string& cut : cuts) {
            EXPECT_FALSE(pathExists(cut.substr(0, cut.size() - 4) + ".bmp")) << cut;
            std::remove(cut.c_str());
        }
    }
}

TEST(CheckCommand, SaysWhereACountIsWrongOrALabelIsOutOfPlace) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("p.bmp", buildBitmap24(60, 60, randomPixels(9, 3600))));
    ASSERT_TRUE(writeFile("flat.bmp", buildBitmap24(30, 20, std::vector<Rgb>(600, Rgb{8, 4, 8}))));
    ASSERT_EQ(run(dir, {"convert", "--stamp", aStamp, "p.bmp"}).status.code(), 0);
    ASSERT_EQ(run(dir, {"convert", "-f", "rle", "--stamp", aStamp, "flat.bmp"}).status.code(), 0);
    const std::vector<std::string> words = tableLines(readFile("p.bmp_16.txt"));
    const std::vector<std::string> runs = tableLines(readFile("flat.bmp_RLE.txt"));
    // Line numbers count from 1; the label line of p.bmp_16.txt is line 389.
    ASSERT_EQ(words[388].substr(0, 16), "03072024090502" + std::string("1:"));
    ASSERT_EQ(runs[6], "data 8, 33, 255, 8, 33, 255, 8, 33, 87");
    const auto edited = [](std::vector<std::string> lines, std::size_t line, std::string text) {
        lines[line - 1] = std::move(text);
        return tableText(lines);
    };
    const auto moved = [](std::vector<std::string> lines, std::size_t from, std::size_t to) {
        const std::string line = lines[from - 1];
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from - 1));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(to - 1), line);
        return tableText(lines);
    };
    const auto removed = [](std::vector<std::string> lines, std::size_t line) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line - 1));
        return tableText(lines);
    };
    const std::string shortLine = words[5].substr(0, words[5].rfind(", "));
    const struct {
        std::string name;
        std::string table;
        std::string report;
    } cases[] = {
        {"height.txt", edited(words, 5, "data 60, 59"),
         "height.txt:5: the dimensions 60 x 59 differ from the resolution line's 60 x 60\n"
         "height.txt:449: pixels beyond the 3540 of 60 x 59\n"},
        {"short line.txt", edited(words, 6, shortLine),
         "short line.txt:6: 7 entries on a data line that is not the last; every other line holds "
         "8\n"
         "short line.txt:457: the data lines hold 3599 pixels of the 3600 of 60 x 60\n"},
        {"runs over.txt", edited(runs, 7, "data 8, 33, 255, 8, 33, 255, 8, 33, 88"),
         "runs over.txt:7: pixels beyond the 600 of 30 x 20\n"},
        {"runs short.txt", edited(runs, 7, "data 8, 33, 255, 8, 33, 255, 8, 33, 86"),
         "runs short.txt:8: the data lines hold 599 pixels of the 600 of 30 x 20\n"},
        {"label down.txt", moved(words, 389, 390),
         "label down.txt:389: a label line is missing above this data line (one comes every "
         "3064 pixels)\n"
         "label down.txt:390: a label line where the converter writes none\n"},
        {"label gone.txt", removed(words, 389),
         "label gone.txt:389: a label line is missing above this data line (one comes every "
         "3064 pixels)\n"},
        {"label number.txt", edited(words, 389, "030720240905022:" + words[388].substr(16)),
         "label number.txt:389: label number 2 where 1 belongs\n"},
    };
    std::vector<std::string> arguments = {"check"};
    std::string expected;
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(c.name, c.table)) << c.name;
        arguments.push_back(c.name);
        expected += c.report;
    }
    const PlainRun result = run(dir, arguments);
    EXPECT_EQ(result.status.code(), 1);
    EXPECT_EQ(result.standardOutput, expected);
    EXPECT_EQ(result.standardError, "");
}

TEST(CheckCommand, FilesThatAreNoTablesAreNamedOnStandardError) {
    const TemporaryDirectory dir;
    makeDirectory("folder.txt");
    ASSERT_EQ(::mkfifo("pipe.txt", 0600), 0);
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    const PlainRun result =
        run(dir, {"check", "missing.txt", "folder.txt", "pipe.txt", "logo.bmp"});
    EXPECT_EQ(result.status.code(), 1);
    EXPECT_EQ(result.standardError,
              "orvantix: missing.txt: no such file\n"
              "orvantix: folder.txt: is a directory\n"
              "orvantix: pipe.txt: not a regular file\n");
    EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find('\n') + 1),
              "logo.bmp:1: not a table: it does not begin with the rule line and 'bildname:'\n");
}

TEST(DecodeCommand, APictureThatCannotBeReplacedOrATableThatCannotBeReadIsSaidAndLeft) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    ASSERT_EQ(run(dir, {"convert", "logo.bmp"}).status.code(), 0);
    ASSERT_TRUE(writeFile("protected.bmp", "an older picture"));
    ASSERT_EQ(::chmod("protected.bmp", 0444), 0);
    makeDirectory("folder.bmp");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"decode", "-o", "protected.bmp", "logo.bmp_16.txt"},
         "orvantix: logo.bmp_16.txt: not written: the file is write-protected; protected.bmp is "
         "unchanged\n"},
        {{"decode", "-o", "folder.bmp", "logo.bmp_16.txt"},
         "orvantix: logo.bmp_16.txt: not written: cannot replace the file; folder.bmp is "
         "unchanged\n"},
        {{"decode", "-o", "/dev/null", "logo.bmp_16.txt"},
         "orvantix: logo.bmp_16.txt: not written: the name is a device, not a file; /dev/null is "
         "unchanged (to write to standard output: -o -)\n"},
        {{"decode", "-o", "no/such/folder.bmp", "logo.bmp_16.txt"},
         "orvantix: logo.bmp_16.txt: not written: the directory does not exist; "
         "no/such/folder.bmp was not made\n"},
        {{"decode", "missing.txt", "folder.bmp"},
         "orvantix: missing.txt: no such file\norvantix: folder.bmp: is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const PlainRun result = run(dir, c.arguments);
        EXPECT_EQ(result.status.code(), 1) << result.status.describe();
        EXPECT_EQ(result.standardError, c.message);
        EXPECT_EQ(result.standardOutput, "");
    }
    EXPECT_EQ(readFile("protected.bmp"), "an older picture");
    EXPECT_TRUE(std::filesystem::is_directory("folder.bmp"));
    EXPECT_EQ(
        entryNames(dir.path()),
        (std::vector<std::string>{"folder.bmp", "logo.bmp", "logo.bmp_16.txt", "protected.bmp"}))
        << "no temporary file is left";
}

// The same for a picture that decode rewrites in place: its message says so.
TEST(DecodeCommand, ARewriteInPlaceThatBreaksOffSaysThePictureMayBeIncomplete) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("pic.bmp", largePicture()));
    ASSERT_EQ(run(dir, {"convert", "pic.bmp"}).status.code(), 0);
    ASSERT_TRUE(writeFile("old.bmp", "an older picture"));
    const PlainRun result = run(dir, {"decode", "-o", "old.bmp", "pic.bmp_16.txt"},
                                ioFaults("old.bmp", {{"OPEN", "EACCES"}, {"WRITE", "EIO@16384"}}));
    EXPECT_EQ(result.status.code(), 1) << result.status.describe();
    EXPECT_EQ(result.standardError,
              "orvantix: pic.bmp_16.txt: not written: write error; old.bmp may be incomplete\n");
    EXPECT_NE(readFile("old.bmp"), "an older picture");
    EXPECT_EQ(entryNames(dir.path()),
              (std::vector<std::string>{"old.bmp", "pic.bmp", "pic.bmp_16.txt"}));
}

// A file-size limit (as `ulimit -f 16` sets it) below the size of what a
// command writes fails that write as the screens fail it: exit status 1, the
// reason said, an older file kept and no temporary left.
TEST(Commands, AFileSizeLimitFailsTheWriteWithItsReasonAndLeavesNoTemporary) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("pic.bmp", largePicture()));
    ASSERT_EQ(run(dir, {"convert", "pic.bmp"}).status.code(), 0);
    ASSERT_TRUE(writeFile("pic.bmp.txt", "an older table\r\n"));
    const std::vector<std::string> before = entryNames(dir.path());
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"convert", "-f", "2", "pic.bmp"},
         "orvantix: pic.bmp: not written: file size limit reached; pic.bmp.txt is unchanged"},
        {{"convert", "-o", "new.txt", "pic.bmp"},
         "orvantix: pic.bmp: not written: file size limit reached; no table was written"},
        {{"decode", "-o", "back.bmp", "pic.bmp_16.txt"},
         "orvantix: pic.bmp_16.txt: not written: file size limit reached; back.bmp was not made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
        PtyOptions options = optionsIn(dir.path());
        options.arguments = c.arguments;
        options.fileSizeLimit = 16 * 1024;
        PtyProgram program(options);
        const auto status = program.waitForExit();
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_EQ(status->code(), 1) << status->describe();
        EXPECT_EQ(program.output(), c.message + "\r\n");
        EXPECT_EQ(readFile("pic.bmp.txt"), "an older table\r\n");
        EXPECT_EQ(entryNames(dir.path()), before) << "no temporary file is left";
    }
}

// Root converting in a directory of another user, who planted the table's
// name as a link to a file of root's: the link's owner could not write that
// file, so root does not either.
TEST(ConvertCommand, RootDoesNotFollowALinkPlantedToAFileTheLinksOwnerCouldNotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the privilege to hand files to other users";
    constexpr uid_t planter = 4001;
    const TemporaryDirectory dir;
    const std::string theirs = joinPath(dir.path(), "theirs");
    const std::string secret = joinPath(dir.path(), "secret");
    makeDirectory(theirs);
    ASSERT_TRUE(writeFile(secret, "root's own\n"));
    ASSERT_TRUE(writeFile(joinPath(theirs, "pic.bmp"), logoBitmap()));
    ASSERT_EQ(::symlink(secret.c_str(), joinPath(theirs, "pic.bmp_16.txt").c_str()), 0);
    for (const std::string& name :
         {theirs, joinPath(theirs, "pic.bmp"), joinPath(theirs, "pic.bmp_16.txt")})
        ASSERT_EQ(::lchown(name.c_str(), planter, planter), 0) << name;
    const PlainRun result =
        runWithoutTerminal(theirs, StandardInput::nullDevice, {"convert", "pic.bmp"});
    EXPECT_EQ(result.status.code(), 1) << result.status.describe();
    EXPECT_EQ(result.standardError,
              "orvantix: pic.bmp: not written: the name is a link owned by another user; "
              "pic.bmp_16.txt is unchanged\n");
    EXPECT_EQ(readFile(secret), "root's own\n");
    EXPECT_TRUE(std::filesystem::is_symlink(joinPath(theirs, "pic.bmp_16.txt")));
    EXPECT_EQ(entryNames(theirs), (std::vector<std::string>{"pic.bmp", "pic.bmp_16.txt"}));
}

// What another user's link names is looked at as it stands: a link there is
// no file of the link's owner, even where the runner's own link leads on to
// one, so the chain is refused at its first link.
TEST(ConvertCommand, RootDoesNotFollowAPlantedLinkThatNamesAnotherLink) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the privilege to hand files to other users";
    constexpr uid_t planter = 4001;
    const TemporaryDirectory dir;
    const std::string theirs = joinPath(dir.path(), "theirs");
    const std::string mine = joinPath(dir.path(), "mine.txt");
    const std::string theirFile = joinPath(theirs, "their.txt");
    makeDirectory(theirs);
    ASSERT_TRUE(writeFile(theirFile, "the planter's own\n"));
    ASSERT_TRUE(writeFile(joinPath(theirs, "pic.bmp"), logoBitmap()));
    ASSERT_EQ(::symlink(theirFile.c_str(), mine.c_str()), 0);
    ASSERT_EQ(::symlink(mine.c_str(), joinPath(theirs, "pic.bmp_16.txt").c_str()), 0);
    for (const std::string& name :
         {theirs, theirFile, joinPath(theirs, "pic.bmp"), joinPath(theirs, "pic.bmp_16.txt")})
        ASSERT_EQ(::lchown(name.c_str(), planter, planter), 0) << name;
    const PlainRun result =
        runWithoutTerminal(theirs, StandardInput::nullDevice, {"convert", "pic.bmp"});
    EXPECT_EQ(result.status.code(), 1) << result.status.describe();
    EXPECT_EQ(result.standardError,
              "orvantix: pic.bmp: not written: the name is a link owned by another user; "
              "pic.bmp_16.txt is unchanged\n");
    EXPECT_EQ(readFile(theirFile), "the planter's own\n");
    EXPECT_TRUE(std::filesystem::is_symlink(mine));
}

// The environment in which the program makes its temporaries with names, as
// on a file system without files that have none: the fault library refuses
// those.
std::vector<std::pair<std::string, std::string>> namedTemporaries() {
    return ioFaults(".txt", {{"UNNAMED", "EOPNOTSUPP"}});
}

// Whether files without a name (O_TMPFILE) can be made in the current directory.
bool unnamedFilesWork() {
#ifdef O_TMPFILE
    const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
#else
    return false;
#endif
}

// How many times the program, run with arguments in directory, asks the
// system for a directory's entries (getdents64); none when it cannot be traced.
std::optional<int> directoryReadsOf(
    const std::string& directory, const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
#if defined(__x86_64__)
    const std::string program = programPath();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        if (::chdir(directory.c_str()) != 0 || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(125);
        ::execv(program.c_str(), argv.data());
        ::_exit(126);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return std::nullopt;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int reads = 0;
    bool entering = true;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) break;
        if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
        if (entering) {
            user_regs_struct registers{};
            ::ptrace(PTRACE_GETREGS, child, nullptr, &registers);
            if (registers.orig_rax == SYS_getdents64) ++reads;
        }
        entering = !entering;
    }
    ::waitpid(child, &status, 0);
    return reads;
#else
    static_cast<void>(directory);
    static_cast<void>(arguments);
    static_cast<void>(environment);
    return std::nullopt;
#endif
}

// Temporaries without a name vanish with a killed writer, so none can go
// stale and no folder is read for them: a table costs the same in a folder
// of 100,000 entries as in an empty one, and a batch grows with its pictures
// alone.
TEST(ConvertCommand, ABatchReadsNoFolderWhereTemporariesHaveNoName) {
    const TemporaryDirectory dir;
    makeDirectory("more");
    std::vector<std::string> arguments = {"convert"};
    for (int i = 0; i < 40; ++i) {
        const std::string name = (i % 2 == 0 ? "p" : "more/p") + std::to_string(i) + ".bmp";
        ASSERT_TRUE(writeFile(name, logoBitmap()));
        arguments.push_back(name);
    }
    if (!unnamedFilesWork()) GTEST_SKIP() << "this file system has no files without a name";
    const std::optional<int> reads = directoryReadsOf(dir.path(), arguments);
    if (!reads) GTEST_SKIP() << "the program's system calls cannot be traced here";
    EXPECT_EQ(entryNames("more").size(), 40u) << "every picture got its table";
    EXPECT_EQ(*reads, 0);
}

// Where temporaries have names (on a file system without files that have
// none), a killed writer's temporary can go stale, and the folder is read
// for such temporaries.
TEST(ConvertCommand, ABatchWithNamedTemporariesReadsEachFolderItWritesInOnce) {
    const TemporaryDirectory dir;
    makeDirectory("more");
    std::vector<std::string> arguments = {"convert"};
    for (int i = 0; i < 40; ++i) {
        const std::string name = (i % 2 == 0 ? "p" : "more/p") + std::to_string(i) + ".bmp";
        ASSERT_TRUE(writeFile(name, logoBitmap()));
        arguments.push_back(name);
    }
    const std::optional<int> reads = directoryReadsOf(dir.path(), arguments, namedTemporaries());
    if (!reads) GTEST_SKIP() << "the program's system calls cannot be traced here";
    EXPECT_EQ(entryNames("more").size(), 40u) << "every picture got its table";
    // Each small folder takes two reads: its entries, then the end.
    EXPECT_LE(*reads, 4);
}

// The one reading of a folder still serves every table of the batch: a
// temporary that an ended writer left of the second picture's table goes,
// one of a writer that still runs stays, and so does another user's.
TEST(ConvertCommand, ABatchRemovesTheStaleTemporariesOfEveryTableItWrites) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("a.bmp", logoBitmap()));
    ASSERT_TRUE(writeFile("b.bmp", logoBitmap()));
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string stale = ".b.bmp_16.txt." + std::to_string(ended) + ".AbCd12";
    const std::string running = ".b.bmp_16.txt." + std::to_string(::getpid()) + ".AbCd12";
    ASSERT_TRUE(writeFile(stale, "part of a table"));
    ASSERT_TRUE(writeFile(running, "part of a table"));
    std::vector<std::string> kept = {running, "a.bmp", "a.bmp_16.txt", "b.bmp", "b.bmp_16.txt"};
    // Another user's, though its writer ended too, is not the program's to remove.
    const std::string others = ".b.bmp_16.txt." + std::to_string(ended) + ".XyZ789";
    if (::geteuid() == 0) {
        ASSERT_TRUE(writeFile(others, "part of another user's table"));
        ASSERT_EQ(::chown(others.c_str(), 4001, 4001), 0);
        kept.insert(kept.begin() + 1, others);
    }
    EXPECT_EQ(run(dir, {"convert", "a.bmp", "b.bmp"}, namedTemporaries()).status.code(), 0);
    EXPECT_EQ(entryNames(dir.path()), kept);
}

// Where temporaries have names, the temporary is made for its owner's eyes
// alone, whatever the umask would let others see, and the finished table
// takes the older table's mode, or the umask's for a new one.
TEST(ConvertCommand, ANamedTemporaryIsItsOwnersAloneUntilItIsComplete) {
    struct UmaskSet {
        mode_t previous = ::umask(022);
        ~UmaskSet() { ::umask(previous); }
    } umaskSet;
    const struct {
        const char* what;
        mode_t older;  // 0: no older table
        mode_t finished;
    } cases[] = {
        {"an older table readable by all", 0644, 0644},
        {"an older table of its owner alone", 0600, 0600},
        {"a new table", 0, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        ASSERT_TRUE(writeFile("pic.bmp", logoBitmap()));
        if (c.older != 0) {
            ASSERT_TRUE(writeFile("pic.bmp_16.txt", "an older table\r\n"));
            ASSERT_EQ(::chmod("pic.bmp_16.txt", c.older), 0);
        }
        const std::string log = joinPath(dir.path(), "calls.log");
        const PlainRun result = run(dir, {"convert", "pic.bmp"},
                                    ioFaults(".txt", {{"UNNAMED", "EOPNOTSUPP"}, {"LOG", log}}));
        EXPECT_EQ(result.status.code(), 0) << result.status.describe() << result.standardError;
        std::vector<std::string> created;
        std::istringstream calls(readFile(log));
        for (std::string line; std::getline(calls, line);)
            if (line.starts_with("open ") && line.find(" create ") != std::string::npos)
                created.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(created, std::vector<std::string>{"0600"}) << readFile(log);
        struct stat st {};
        ASSERT_EQ(::stat("pic.bmp_16.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.finished);
    }
}

// Whether the process pid holds open a file without a name in directory
// (the system shows it as "directory/#inode (deleted)").
bool holdsUnnamedFileIn(pid_t pid, const std::string& directory) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : entryNames(fds)) {
        char target[4096] = {};
        if (::readlink((fds + "/" + fd).c_str(), target, sizeof target - 1) > 0 &&
            std::string(target).starts_with(directory + "/#"))
            return true;
    }
    return false;
}

// SIGKILL reaches no handler; a temporary without a name vanishes with its
// writer all the same, so a conversion killed halfway through its table
// leaves the old table and nothing else.
TEST(ConvertCommand, AConversionKilledHalfwayLeavesNoTemporaryWhereTemporariesHaveNoName) {
    const TemporaryDirectory dir;
    if (!unnamedFilesWork()) GTEST_SKIP() << "this file system has no files without a name";
    ASSERT_TRUE(writeFile("big.bmp", largePicture()));
    const std::string oldTable = "the table made last week\r\n";
    ASSERT_TRUE(writeFile("big.bmp_16.txt", oldTable));
    PtyOptions options = optionsIn(dir.path(), ioFaults("big.bmp_16.txt", {{"SHORT", "1"}}));
    options.arguments = {"convert", "big.bmp"};
    PtyProgram program(options);
    bool begun = false;
    for (int tries = 0; tries < 10'000 && !begun; ++tries) {
        begun = holdsUnnamedFileIn(program.pid(), dir.path());
        if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(begun) << "no temporary was begun";
    program.signal(SIGKILL);
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->killedBy(SIGKILL)) << status->describe();
    EXPECT_EQ(readFile("big.bmp_16.txt"), oldTable);
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"big.bmp", "big.bmp_16.txt"}));
}

// Every write of the table held to one byte keeps it half written for long
// enough to stop the program there (on a loaded machine it may still finish
// first; then it is run again); the signal then ends it as it would end any
// program, with the old table in place and no temporary file left.
TEST(ConvertCommand, ASignalWhileTheTableIsWrittenLeavesTheOldOneAndNoTemporary) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("big.bmp", largePicture()));
    const std::string oldTable = "the table made last week\r\n";
    const std::vector<std::string> onlyThePictureAndItsTable = {"big.bmp", "big.bmp_16.txt"};
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        bool caught = false;
        for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
            ASSERT_TRUE(writeFile("big.bmp_16.txt", oldTable));
            FileEvents events(dir.path(), IN_CREATE);
            PtyOptions options =
                optionsIn(dir.path(),
                          ioFaults("big.bmp_16.txt", {{"SHORT", "1"}, {"UNNAMED", "EOPNOTSUPP"}}));
            options.arguments = {"convert", "big.bmp"};
            PtyProgram program(options);
            ASSERT_TRUE(program.waitFor(
                [&] {
                    for (const std::string& name : events.take())
                        if (name.starts_with(".big.bmp_16.txt.")) return true;
                    return false;
                },
                defaultWait, events.descriptor()))
                << "no temporary file was begun";
            program.signal(SIGSTOP);
            caught = program.waitForStopped() && entryNames(dir.path()).size() == 3;
            if (caught) program.signal(signal);
            program.signal(SIGCONT);
            const auto status = program.waitForExit();
            ASSERT_TRUE(status.has_value()) << "still running";
            EXPECT_EQ(entryNames(dir.path()), onlyThePictureAndItsTable);
            if (!caught) {
                EXPECT_EQ(status->code(), 0) << status->describe();
                EXPECT_NE(readFile("big.bmp_16.txt"), oldTable);
                continue;
            }
            EXPECT_TRUE(status->killedBy(signal)) << status->describe();
            EXPECT_EQ(readFile("big.bmp_16.txt"), oldTable);
        }
        EXPECT_TRUE(caught) << "the table was never caught half written";
    }
}

}  // namespace
}  // namespace orvantix::test
