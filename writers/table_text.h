#pragma once
// The fixed texts and widths of a table's frame, the same for every format:
// the writer writes them and the table reader checks them, so both take them
// from here.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvantix {

namespace tableText {
constexpr std::string_view ruleLine =
    "'#################################################################################";
// The name line: the word, blanks to the next print zone, then the comment
// holding the picture's name.
constexpr std::string_view nameWord = "bildname:";
constexpr std::string_view originalNameWord = "'originalname: ";
// Each data line starts with the word; its entries are set apart by the separator.
constexpr std::string_view dataWord = "data ";
constexpr std::string_view entrySeparator = ", ";
constexpr std::uint8_t entriesPerLine = 8;
// The most bytes an entry of any format takes: "248, 0, 255".
constexpr std::size_t longestEntry = 13;
// A label line: the label field (stamp, counter and ":", NUL-filled to its
// width), then the comment.
constexpr std::size_t labelFieldWidth = 20;
constexpr std::string_view labelComment = "           'Longdatareadhelper";
constexpr std::string_view endLine = "'End of Bitmap";
}  // namespace tableText

}  // namespace orvantix
