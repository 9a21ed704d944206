#pragma once

#include <string_view>

namespace orvantix {

class ConsoleScreen;

// The 80-character line that heads every screen.
extern const std::string_view titleBanner;

// Prints the banner in 12 on 15 at the cursor (row 1 after a clear).
void printTitleBanner(ConsoleScreen& screen);

}  // namespace orvantix
