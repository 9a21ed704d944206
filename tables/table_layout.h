#pragma once
// The fixed texts and rules of a table's frame, as the reader checks them:
// the writer's own texts (writers/data_file_writer.h), and what follows from
// them; what varies by format is the writers' format table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/text_output_file.h"
#include "writers/data_file_writer.h"

namespace orvantix {

namespace tableLayout {

constexpr std::string_view ruleLine = tableText::ruleLine;
constexpr std::string_view nameWord = tableText::nameWord;
constexpr std::string_view dataWord = tableText::dataWord;
constexpr std::string_view separator = tableText::entrySeparator;
constexpr std::string_view labelComment = tableText::labelComment;
// The comment of a label line without the blanks before it.
constexpr std::string_view labelCommentWord =
    labelComment.substr(labelComment.find_first_not_of(' '));
constexpr std::string_view endLine = tableText::endLine;
constexpr std::size_t labelFieldWidth = tableText::labelFieldWidth;
constexpr std::size_t stampLength = labelStampLength;
constexpr std::size_t entriesPerLine = tableText::entriesPerLine;

// The blanks the writer puts after the head label of the name line: up to
// the next print zone, never none, as a label filling a zone gets a whole
// zone of them.
constexpr std::size_t nameLineBlanks(std::size_t headLabelLength) {
    constexpr auto zone = static_cast<std::size_t>(TextOutputFile::zoneWidth);
    return zone - headLabelLength % zone;
}

// Whether text is the name line up to the picture's name as the writer makes
// it after the head label headLabel ("bildname:", or a table's name and ":"):
// the label, its blanks, then the comment word.
constexpr bool isNameLineStart(std::string_view text, std::string_view headLabel) {
    const std::size_t blanks = nameLineBlanks(headLabel.size());
    return text.size() == headLabel.size() + blanks + tableText::originalNameWord.size() &&
           text.starts_with(headLabel) && text.ends_with(tableText::originalNameWord) &&
           text.substr(headLabel.size(), blanks).find_first_not_of(' ') == std::string_view::npos;
}
constexpr std::string_view nameLineStart = "bildname:     'originalname: ";
static_assert(isNameLineStart(nameLineStart, tableText::nameWord));

}  // namespace tableLayout

}  // namespace orvantix
