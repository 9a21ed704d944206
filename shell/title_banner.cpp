#include "shell/title_banner.h"

#include "platform/console_codes.h"
#include "platform/console_screen.h"

namespace orvantix {

namespace {
constexpr std::string_view bannerText =
    "== ORVANTIX V1.4 RGB565 Bascom data tables from 24-bit bitmaps                ==";
static_assert(bannerText.size() == 80);
static_assert(bannerText.substr(0, 17) == "== ORVANTIX V1.4 ");
static_assert(bannerText.substr(77) == " ==");
}  // namespace

const std::string_view titleBanner = bannerText;

// Fills row 1 exactly, so the cursor continues at row 2, column 1.
void printTitleBanner(ConsoleScreen& screen) {
    screen.setColor(colours::lightRed, colours::white);
    screen.print(titleBanner);
}

}  // namespace orvantix
