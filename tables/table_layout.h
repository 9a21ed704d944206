#pragma once
// The fixed texts and rules of a table's frame, as the reader checks them;
// what varies by format is the writers' format table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "writers/data_file_writer.h"

namespace orvantix {

namespace tableLayout {

constexpr std::string_view ruleLine =
    "'#################################################################################";
constexpr std::string_view nameWord = "bildname:";
constexpr std::string_view nameLineStart = "bildname:     'originalname: ";
constexpr std::string_view dataWord = "data ";
constexpr std::string_view separator = ", ";
constexpr std::string_view labelComment = "           'Longdatareadhelper";
constexpr std::string_view labelCommentWord = "'Longdatareadhelper";
constexpr std::string_view endLine = "'End of Bitmap";
constexpr std::size_t labelFieldWidth = 20;
constexpr std::size_t stampLength = 14;
constexpr std::size_t entriesPerLine = 8;
constexpr unsigned widestPicture = 176;
constexpr unsigned tallestPicture = 132;

}  // namespace tableLayout

}  // namespace orvantix
