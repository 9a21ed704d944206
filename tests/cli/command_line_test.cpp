#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvantix {
namespace {

bool operator==(const LocalTime& a, const LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

Command parse(const std::vector<std::string>& arguments, const char* epoch = nullptr) {
    return parseCommandLine(arguments, epoch);
}

TEST(CommandLineParsing, TopLevelFormsAndTheirErrors) {
    const struct {
        std::vector<std::string> arguments;
        CommandKind kind;
        std::optional<std::string> directory;
        std::string error;
    } cases[] = {
        {{}, CommandKind::interactive, std::nullopt, ""},
        {{"pictures"}, CommandKind::interactive, "pictures", ""},
        {{"--", "-odd name"}, CommandKind::interactive, "-odd name", ""},
        {{"-"}, CommandKind::interactive, "-", ""},
        {{"--help"}, CommandKind::help, std::nullopt, ""},
        {{"-h"}, CommandKind::help, std::nullopt, ""},
        {{"--version"}, CommandKind::version, std::nullopt, ""},
        {{"--help", "extra"},
         CommandKind::help,
         std::nullopt,
         "unexpected argument 'extra' (see 'orvantix --help')"},
        {{"--colour"},
         CommandKind::interactive,
         std::nullopt,
         "unexpected argument '--colour' (see 'orvantix --help')"},
        {{""},
         CommandKind::interactive,
         std::nullopt,
         "unexpected argument '' (see 'orvantix --help')"},
        {{"a", "b"},
         CommandKind::interactive,
         "a",
         "unexpected argument 'b' (see 'orvantix --help')"},
        {{"a\x1b[2J"}, CommandKind::interactive, "a\x1b[2J", ""},
        {{"-\x1b"},
         CommandKind::interactive,
         std::nullopt,
         "unexpected argument '-\\x1B' (see 'orvantix --help')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        const Command command = parse(c.arguments);
        EXPECT_EQ(command.usageError, c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.directory, c.directory);
    }
}

TEST(CommandLineParsing, ConvertTakesItsOptionsInEverySpellingAndPlace) {
    const struct {
        std::vector<std::string> arguments;
        int format;
        std::optional<std::string> output;
        bool verbose, anyPicture;
        std::vector<std::string> pictures;
    } cases[] = {
        {{"convert", "a.bmp"}, 1, std::nullopt, false, false, {"a.bmp"}},
        {{"convert", "-f", "bytes", "a.bmp", "b.bmp"},
         2,
         std::nullopt,
         false,
         false,
         {"a.bmp", "b.bmp"}},
        {{"convert", "-frle", "a.bmp"}, 3, std::nullopt, false, false, {"a.bmp"}},
        {{"convert", "--format=2", "a.bmp"}, 2, std::nullopt, false, false, {"a.bmp"}},
        {{"convert", "a.bmp", "--format", "3", "-v"}, 3, std::nullopt, true, false, {"a.bmp"}},
        {{"convert", "-vo", "out.txt", "a.bmp"}, 1, "out.txt", true, false, {"a.bmp"}},
        {{"convert", "--output=-", "a.png", "--any-picture"}, 1, "-", false, true, {"a.png"}},
        {{"convert", "--", "-f", "--x"}, 1, std::nullopt, false, false, {"-f", "--x"}},
        {{"convert", "-f", "words", "-"}, 1, std::nullopt, false, false, {"-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const Command command = parse(c.arguments);
        ASSERT_EQ(command.usageError, "");
        EXPECT_EQ(command.kind, CommandKind::convert);
        EXPECT_EQ(command.convert.format, formatOfMenuEntry(c.format));
        EXPECT_EQ(command.convert.output, c.output);
        EXPECT_EQ(command.verbose, c.verbose);
        EXPECT_EQ(command.convert.anyPicture, c.anyPicture);
        EXPECT_EQ(command.convert.pictures, c.pictures);
        EXPECT_FALSE(command.convert.stamp.has_value());
    }
}

// --fit's value may be left out, and is then never the next argument.
TEST(CommandLineParsing, ConvertTakesFitWithOrWithoutItsBoxAndDither) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<PictureBox> fit;
        bool dither;
        std::vector<std::string> pictures;
    } cases[] = {
        {{"convert", "a.bmp"}, std::nullopt, false, {"a.bmp"}},
        {{"convert", "--fit", "a.bmp"}, PictureBox{176, 132}, false, {"a.bmp"}},
        {{"convert", "--fit", "64x48", "a.bmp"}, PictureBox{176, 132}, false, {"64x48", "a.bmp"}},
        {{"convert", "--fit=64x48", "a.bmp"}, PictureBox{64, 48}, false, {"a.bmp"}},
        {{"convert", "a.bmp", "--fit=1X1", "--dither"}, PictureBox{1, 1}, true, {"a.bmp"}},
        {{"convert", "--dither", "a.bmp"}, std::nullopt, true, {"a.bmp"}},
        {{"convert", "--fit=10x10", "--fit", "a.bmp"}, PictureBox{176, 132}, false, {"a.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const Command command = parse(c.arguments);
        ASSERT_EQ(command.usageError, "");
        EXPECT_EQ(command.convert.fit, c.fit);
        EXPECT_EQ(command.convert.dither, c.dither);
        EXPECT_EQ(command.convert.pictures, c.pictures);
    }
}

TEST(CommandLineParsing, FitRefusesABoxBeyondTheDisplayOrNoBoxAtAll) {
    const std::string help = " (see 'orvantix convert --help')";
    const std::string box = "' is not WIDTHxHEIGHT within 1x1 to 176x132, such as 176x132";
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"convert", "--fit=0x5", "a.bmp"}, "the box '0x5" + box + help},
        {{"convert", "--fit=axb", "a.bmp"}, "the box 'axb" + box + help},
        {{"convert", "--fit=200x200", "a.bmp"}, "the box '200x200" + box + help},
        {{"convert", "--fit=177x1", "a.bmp"}, "the box '177x1" + box + help},
        {{"convert", "--fit=", "a.bmp"}, "option '--fit=' needs a value after '='" + help},
        {{"convert", "--dither=yes", "a.bmp"}, "option '--dither' takes no value" + help},
        {{"check", "--fit", "t.txt"}, "unexpected argument '--fit' (see 'orvantix check --help')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        EXPECT_EQ(parse(c.arguments).usageError, c.error);
    }
}

TEST(CommandLineParsing, UsageErrorsOfTheCommandsNameTheirHelp) {
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"convert"}, "convert needs at least one picture (see 'orvantix convert --help')"},
        {{"convert", "-f", "png", "a.bmp"},
         "unknown format 'png': words, bytes or rle (or 1, 2, 3) (see 'orvantix convert --help')"},
        {{"convert", "-f", "4", "a.bmp"},
         "unknown format '4': words, bytes or rle (or 1, 2, 3) (see 'orvantix convert --help')"},
        {{"convert", "a.bmp", "-f"}, "option '-f' needs a value (see 'orvantix convert --help')"},
        {{"convert", "a.bmp", "--output"},
         "option '--output' needs a value (see 'orvantix convert --help')"},
        {{"convert", "--verbose=yes", "a.bmp"},
         "option '--verbose' takes no value (see 'orvantix convert --help')"},
        {{"convert", "-o", "x.txt", "a.bmp", "b.bmp"},
         "--output takes one picture, not 2 (see 'orvantix convert --help')"},
        {{"convert", "-o", "", "a.bmp"},
         "--output needs a file name (see 'orvantix convert --help')"},
        {{"convert", "-x", "a.bmp"}, "unexpected argument '-x' (see 'orvantix convert --help')"},
        {{"convert", "--stamp", "2024-02-30T00:00:00", "a.bmp"},
         "the stamp '2024-02-30T00:00:00' is not a date and time YYYY-MM-DDTHH:MM:SS (see "
         "'orvantix convert --help')"},
        {{"check"}, "check needs at least one table (see 'orvantix check --help')"},
        {{"check", "-o", "x", "t.txt"}, "unexpected argument '-o' (see 'orvantix check --help')"},
        {{"decode"}, "decode needs at least one table (see 'orvantix decode --help')"},
        {{"decode", "-o", "p.bmp", "a.txt", "b.txt"},
         "--output takes one table, not 2 (see 'orvantix decode --help')"},
        {{"decode", "--any-picture", "a.txt"},
         "unexpected argument '--any-picture' (see 'orvantix decode --help')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(parse(c.arguments).usageError, c.error);
    }
}

TEST(CommandLineParsing, HelpOfACommandWinsOverItsMissingOperands) {
    for (const auto& [name, kind] :
         {std::pair{"convert", CommandKind::convert}, std::pair{"check", CommandKind::check},
          std::pair{"decode", CommandKind::decode}}) {
        for (const char* option : {"--help", "-h"}) {
            const Command command = parse({name, option});
            EXPECT_EQ(command.usageError, "");
            EXPECT_EQ(command.kind, CommandKind::help);
            EXPECT_EQ(command.helpTopic, kind);
        }
    }
}

TEST(CommandLineParsing, TheStampComesFromTheOptionBeforeTheEnvironment) {
    const LocalTime optionMoment{2024, 3, 7, 9, 5, 2};
    const LocalTime epochMoment{2023, 11, 14, 22, 13, 20};  // 1700000000
    EXPECT_TRUE(*parse({"convert", "a.bmp"}, "1700000000").convert.stamp == epochMoment);
    EXPECT_TRUE(
        *parse({"convert", "--stamp=2024-03-07T09:05:02", "a.bmp"}, "1700000000").convert.stamp ==
        optionMoment);
    EXPECT_EQ(parse({"convert", "a.bmp"}, "soon").usageError,
              "SOURCE_DATE_EPOCH 'soon' is not a count of seconds since 1970 up to the year 9999 "
              "(see 'orvantix convert --help')");
    EXPECT_EQ(parse({"convert", "--stamp=2024-03-07T09:05:02", "a.bmp"}, "soon").usageError, "");
}

TEST(CommandLineParsing, EpochSecondsBecomeTheirUtcDateAndTime) {
    const struct {
        const char* seconds;
        std::optional<LocalTime> moment;
    } cases[] = {
        {"0", LocalTime{1970, 1, 1, 0, 0, 0}},
        {"951782400", LocalTime{2000, 2, 29, 0, 0, 0}},
        {"1709802302", LocalTime{2024, 3, 7, 9, 5, 2}},
        {"4107542399", LocalTime{2100, 2, 28, 23, 59, 59}},
        {"4107542400", LocalTime{2100, 3, 1, 0, 0, 0}},
        {"253402300799", LocalTime{9999, 12, 31, 23, 59, 59}},
        {"253402300800", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {" 1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::optional<LocalTime> moment = momentOfEpoch(c.seconds);
        ASSERT_EQ(moment.has_value(), c.moment.has_value());
        if (moment) {
            EXPECT_TRUE(*moment == *c.moment);
        }
    }
}

TEST(CommandLineParsing, StampsMustBeRealDatesAndTimes) {
    for (const char* good : {"2024-02-29T23:59:59", "0000-01-01T00:00:00", "9999-12-31T00:00:00"})
        EXPECT_TRUE(momentOfStamp(good).has_value()) << good;
    for (const char* bad :
         {"2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-00-10T00:00:00",
          "2024-04-31T00:00:00", "2024-01-01T24:00:00", "2024-01-01T00:60:00",
          "2024-01-01 00:00:00", "2024-1-01T00:00:00", "2024-01-01T00:00:00Z", ""})
        EXPECT_FALSE(momentOfStamp(bad).has_value()) << bad;
}

}  // namespace
}  // namespace orvantix
