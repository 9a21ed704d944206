#pragma once
// Rows of the screen as the tests compare them: padded to the screen's width,
// or without their blanks.

#include <cstddef>
#include <string>

#include "platform/core/text_rules.h"

namespace orvantix::test {

// text followed by blanks up to width characters (not bytes).
inline std::string padded(const std::string& text, std::size_t width = 80) {
    return text + std::string(width - textLength(text), ' ');
}

// text without the blanks at either end.
inline std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// text without the blanks at its end.
inline std::string trimmedRight(const std::string& text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace orvantix::test
