#include "writers/label_name.h"

#include "platform/core/directory_reading.h"
#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text is "_" and digits after the rest: what a label line adds to a name.
bool endsInLabelNumber(std::string_view name) {
    const std::size_t join = name.rfind(labelNameText::labelJoin);
    if (join == std::string_view::npos || join + 1 == name.size()) return false;
    for (std::size_t i = join + 1; i < name.size(); ++i)
        if (!isDigit(name[i])) return false;
    return true;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(static_cast<unsigned char>(a[i])) !=
            upperAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The name as a message quotes it: printable, and a name longer than any
// label field cut to its first characters and "...", so a table's line of a
// megabyte does not come back whole.
std::string shownName(std::string_view name) {
    constexpr long long longestShown = 40;
    if (name.size() > longestShown && textLength(name) > longestShown)
        return "the name '" + printableText(firstChars(name, longestShown)) + "...' ";
    return "the name '" + printableText(name) + "' ";
}

}  // namespace

LabelNameFault labelNameFault(std::string_view name) {
    if (name.empty()) return LabelNameFault::empty;
    if (!isLetter(name.front())) return LabelNameFault::firstNotALetter;
    for (const char c : name)
        if (!isLetter(c) && !isDigit(c) && c != '_') return LabelNameFault::notANameCharacter;
    if (name.size() > longestLabelName) return LabelNameFault::tooLong;
    if (endsInLabelNumber(name)) return LabelNameFault::endsLikeALabel;
    constexpr std::string_view headLabel =
        tableText::nameWord.substr(0, tableText::nameWord.size() - labelNameText::labelEnd.size());
    if (sameIgnoringCase(name, headLabel)) return LabelNameFault::headLabel;
    return LabelNameFault::none;
}

std::string labelNameFaultText(LabelNameFault fault, std::string_view name) {
    const std::string shown = shownName(name);
    switch (fault) {
        case LabelNameFault::none:
            return "";
        case LabelNameFault::empty:
            return "the name is empty: a table's name is a Bascom name, a letter and then "
                   "letters, digits and _";
        case LabelNameFault::firstNotALetter:
            return shown + "does not begin with a letter, as a Bascom name does";
        case LabelNameFault::notANameCharacter:
            return shown + "holds a character other than the letters A to Z, digits and _";
        case LabelNameFault::tooLong:
            return shown + "is " + std::to_string(name.size()) + " characters long; at most " +
                   std::to_string(longestLabelName) + " leave room for its longest label, " +
                   std::string(name.substr(0, longestLabelName)) +
                   std::string(labelNameText::labelJoin) + std::to_string(mostLabelLines()) +
                   std::string(labelNameText::labelEnd);
        case LabelNameFault::endsLikeALabel:
            return shown + "ends in _ and a number, as the labels of another table's name do";
        case LabelNameFault::headLabel:
            return shown + "is the head label of every table without a name";
    }
    return "";
}

std::string namedLabelField(std::string_view name, unsigned n) {
    std::string field(name);
    field.append(labelNameText::labelJoin);
    field.append(unsignedText(n));
    field.append(labelNameText::labelEnd);
    if (field.size() < tableText::labelFieldWidth)
        field.append(tableText::labelFieldWidth - field.size(), ' ');
    return field;
}

}  // namespace orvantix
