// The program's help lists every format of the format table with the data
// line its writer writes for the example picture.

#include <gtest/gtest.h>

#include <string>

#include "cli/help.h"
#include "writers/data_file_writer.h"

namespace orvantix {
namespace {

TEST(HelpFormats, EachFormatIsListedWithTheDataLineItsWriterWrites) {
    const SystemHelp system{"keys\n", "Exit status:\n", "", "orvantix", '/', "~/pictures", ""};
    const std::string help = helpOf(CommandKind::interactive, system);
    const struct {
        OutputFormat format;
        const char* line;
    } cases[] = {
        {OutputFormat::words, "  1  16-bit words         logo.bmp_16.txt    data 63488%, 65535%\n"},
        {OutputFormat::bytePairs,
         "  2  high and low bytes   logo.bmp.txt       data 248, 0, 255, 255\n"},
        {OutputFormat::runTriples,
         "  3  run-length triples   logo.bmp_RLE.txt   data 248, 0, 0, 255, 255, 0\n"},
    };
    const std::string heading =
        "Formats, with the file each writes for logo.bmp (2 x 1, red then white):\n";
    std::string expected = heading;
    for (const auto& c : cases) expected += c.line;
    expected += "The file is written in the picture's directory";
    EXPECT_NE(help.find(expected), std::string::npos) << help;
    EXPECT_EQ(std::size(cases), std::size(formatFacts));
}

}  // namespace
}  // namespace orvantix
