#pragma once
// Names and paths as the screens show them.

#include <string>
#include <string_view>

namespace orvantix {

// The text with every CR and LF replaced by U+FFFD, one character for one, so
// that a name holding line breaks occupies cells like any other character
// instead of moving the cursor; every length and cut stays the same.
std::string shownText(std::string_view text);

}  // namespace orvantix
