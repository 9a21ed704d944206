#include "writers/table_name.h"

#include "platform/core/directory_reading.h"
#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text is "_" and digits after the rest: what a label line adds to a name.
bool endsInLabelNumber(std::string_view name) {
    const std::size_t join = name.rfind(tableNameText::labelJoin);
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

}  // namespace

TableNameFault tableNameFault(std::string_view name) {
    if (name.empty()) return TableNameFault::empty;
    if (!isLetter(name.front())) return TableNameFault::firstNotALetter;
    for (const char c : name)
        if (!isLetter(c) && !isDigit(c) && c != '_') return TableNameFault::notANameCharacter;
    if (name.size() > longestTableName) return TableNameFault::tooLong;
    if (endsInLabelNumber(name)) return TableNameFault::endsLikeALabel;
    constexpr std::string_view headLabel =
        tableText::nameWord.substr(0, tableText::nameWord.size() - tableNameText::labelEnd.size());
    if (sameIgnoringCase(name, headLabel)) return TableNameFault::headLabel;
    return TableNameFault::none;
}

std::string tableNameFaultText(TableNameFault fault, std::string_view name) {
    const std::string shown = "the name '" + printableText(name) + "' ";
    switch (fault) {
        case TableNameFault::none:
            return "";
        case TableNameFault::empty:
            return "the name is empty: a table's name is a Bascom name, a letter and then "
                   "letters, digits and _";
        case TableNameFault::firstNotALetter:
            return shown + "does not begin with a letter, as a Bascom name does";
        case TableNameFault::notANameCharacter:
            return shown + "holds a character other than the letters A to Z, digits and _";
        case TableNameFault::tooLong:
            return shown + "is " + std::to_string(name.size()) + " characters long; at most " +
                   std::to_string(longestTableName) + " leave room for its longest label, " +
                   std::string(name.substr(0, longestTableName)) +
                   std::string(tableNameText::labelJoin) + std::to_string(mostLabelLines()) +
                   std::string(tableNameText::labelEnd);
        case TableNameFault::endsLikeALabel:
            return shown + "ends in _ and a number, as the labels of another table's name do";
        case TableNameFault::headLabel:
            return shown + "is the head label of every table without a name";
    }
    return "";
}

std::string namedLabelField(std::string_view name, unsigned n) {
    std::string field(name);
    field.append(tableNameText::labelJoin);
    field.append(unsignedText(n));
    field.append(tableNameText::labelEnd);
    if (field.size() < tableText::labelFieldWidth)
        field.append(tableText::labelFieldWidth - field.size(), ' ');
    return field;
}

}  // namespace orvantix
