// The progress row redraws only what differs from what it drew, and the device
// sees at every print the row and the cursor that a full redraw of "0%", the
// bar and "100%" after every pixel would show it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/header_reader.h"
#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/scripted_device.h"
#include "platform/core/text_rules.h"
#include "shell/conversion_run.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

// Row 15 and the cursor as the device is shown them at one report.
struct Seen {
    std::vector<ScreenCell> row;
    int cursorColumn = 0;
    bool operator==(const Seen&) const = default;
};

Seen seenOn(const ConsoleScreen& screen) {
    Seen seen;
    for (int column = 1; column <= ConsoleScreen::columns; ++column)
        seen.row.push_back(screen.cell(15, column));
    seen.cursorColumn = screen.cursorRow() == 15 ? screen.cursorColumn() : 0;
    return seen;
}

// The whole row printed after every pixel: the "0%" and the bar of the row,
// then "100%", each reported as the screen reports a print.
std::vector<Seen> fullRedraws(int width, int height) {
    const FixedField bar = [] {
        FixedField field(60);
        field.assign(std::string(29, ' ') + std::string(29, '=') + ">");
        return field;
    }();
    ScriptedDevice device;
    ConsoleScreen screen(device);
    screen.setColor(colours::lightRed, colours::black);
    screen.clear();  // as the conversion screen starts
    std::vector<Seen> seen;
    for (int row = 1; row <= height; ++row) {
        const long long n = roundHalfEven(static_cast<long double>(row) /
                                          (static_cast<long double>(height) / 30.0L));
        const std::string text = "0%" + lastChars(bar.text(), n);
        for (int column = 1; column <= width; ++column) {
            screen.locate(15, 24);
            screen.print(text);
            seen.push_back(seenOn(screen));
            screen.locate(15, 55);
            screen.print("100%");
            seen.push_back(seenOn(screen));
        }
    }
    return seen;
}

TEST(ProgressRedraw, ShowsAtEveryPrintWhatAFullRedrawAfterEveryPixelShows) {
    const struct {
        int width;
        int height;
    } sizes[] = {{1, 1}, {3, 2}, {1, 132}, {5, 61}, {176, 132}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const TemporaryDirectory dir;
        ProgramFixture f;
        ASSERT_TRUE(writeFile("p.bmp", buildBitmap24(size.width, size.height, {})));
        f.state.selectedName = "p.bmp";
        f.state.files.open("p.bmp", f.state.bitmapFileNumber);
        ByteReader* reader = f.state.files.reader(f.state.bitmapFileNumber);
        ASSERT_NE(reader, nullptr);
        const HeaderCheck check = checkHeader(*reader);
        ASSERT_TRUE(check.accepted());
        std::vector<Seen> seen;
        bool drawn = false;  // the conversion screen's own report comes first
        f.observed.onOutput = [&](const ConsoleScreen& screen) {
            if (drawn && screen.rowText(16).find_first_not_of(' ') == std::string::npos)
                seen.push_back(seenOn(screen));
            drawn = true;
        };
        runConversion(f.state, OutputFormat::words, check.info);
        const std::vector<Seen> expected = fullRedraws(size.width, size.height);
        ASSERT_EQ(seen.size(), expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_TRUE(seen[i] == expected[i]) << "report " << i << ": " << [&] {
                std::string shown;
                for (const ScreenCell& cell : seen[i].row)
                    shown += cell.ch == 0 ? '#' : static_cast<char>(cell.ch);
                return shown + " cursor " + std::to_string(seen[i].cursorColumn);
            }();
    }
}

}  // namespace
}  // namespace orvantix::test
