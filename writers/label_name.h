#pragma once
// A table named for one program among others: its head label is the name
// ("logo:") and its label lines are the name, "_", the label number and ":"
// ("logo_1:"), filled up to the label field with blanks. These are the rules a
// name must keep so that the labels are Bascom labels, fit the field, and
// never meet those of a table of another name.

#include <cstddef>
#include <string>
#include <string_view>

#include "bitmap/bitmap_info.h"
#include "writers/data_file_writer.h"

namespace orvantix {

namespace labelNameText {
// Between the name and the label number of a label line.
constexpr std::string_view labelJoin = "_";
constexpr std::string_view labelEnd = ":";
}  // namespace labelNameText

// The most label lines one table can hold: one at most every labelDistance
// pixels of the format with the shortest distance, in the largest picture.
constexpr unsigned mostLabelLines() {
    unsigned shortest = formatFacts[0].labelDistance;
    for (const FormatFacts& facts : formatFacts)
        if (facts.labelDistance < shortest) shortest = facts.labelDistance;
    return unsigned{widestPicture} * tallestPicture / shortest;
}

constexpr std::size_t decimalDigits(unsigned value) {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// The longest name whose longest label ("NAME_22:") fills the label field.
constexpr std::size_t longestLabelName =
    tableText::labelFieldWidth - labelNameText::labelJoin.size() - decimalDigits(mostLabelLines()) -
    labelNameText::labelEnd.size();

enum class LabelNameFault {
    none,
    empty,
    firstNotALetter,    // a Bascom name begins with a letter
    notANameCharacter,  // only letters, digits and "_" follow
    tooLong,            // above longestLabelName: the longest label would not fit
    endsLikeALabel,     // "logo_2" is the second label of a table named "logo"
    headLabel,          // "bildname", in any case, is the head label of every unnamed table
};

// What is wrong with name as a table's name; none for a name the labels can
// take. Letters are the ASCII ones; case does not make two names differ to
// Bascom, so "BILDNAME" is refused like "bildname".
LabelNameFault labelNameFault(std::string_view name);

// The fault as a message: "the name 'NAME' ..." and why, with the name made
// printable; "" for none.
std::string labelNameFaultText(LabelNameFault fault, std::string_view name);

// The label line's field of label number n of the table named name: the
// name, "_", n and ":", blanks behind to the field's width.
std::string namedLabelField(std::string_view name, unsigned n);

}  // namespace orvantix
