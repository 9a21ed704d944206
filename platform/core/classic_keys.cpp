#include "platform/core/classic_keys.h"

#include <array>
#include <string_view>

namespace orvantix {

namespace {

// Scan codes of one key without and with Shift, Ctrl and Alt; 0 where the
// classic table has no code for that combination.
struct ScanCodes {
    int plain;
    int shift;
    int ctrl;
    int alt;
};

constexpr std::array<ScanCodes, 23> namedScanCodes = {{
    {72, 72, 141, 152},  // up
    {80, 80, 145, 160},  // down
    {77, 77, 116, 157},  // right
    {75, 75, 115, 155},  // left
    {71, 71, 119, 151},  // home
    {79, 79, 117, 159},  // end
    {73, 73, 132, 153},  // page up
    {81, 81, 118, 161},  // page down
    {82, 82, 146, 162},  // insert
    {83, 83, 147, 163},  // delete
    {76, 76, 143, 0},    // keypad 5 with Num Lock off
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
}};

}  // namespace

std::optional<KeyCode> namedKeyCode(NamedKey key, int modifierBits) {
    const ScanCodes& codes = namedScanCodes[static_cast<std::size_t>(key)];
    int scan = codes.plain;
    if (modifierBits & (modifiers::alt | modifiers::meta))
        scan = codes.alt;
    else if (modifierBits & modifiers::ctrl)
        scan = codes.ctrl;
    else if (modifierBits & modifiers::shift)
        scan = codes.shift;
    if (scan == 0) return std::nullopt;
    return scanKey(scan);
}

int altScanCode(std::uint8_t byte) {
    static constexpr std::string_view topRow = "qwertyuiop";
    static constexpr std::string_view homeRow = "asdfghjkl";
    static constexpr std::string_view bottomRow = "zxcvbnm";
    const char c = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    if (const auto at = topRow.find(c); at != std::string_view::npos)
        return 16 + static_cast<int>(at);
    if (const auto at = homeRow.find(c); at != std::string_view::npos)
        return 30 + static_cast<int>(at);
    if (const auto at = bottomRow.find(c); at != std::string_view::npos)
        return 44 + static_cast<int>(at);
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    switch (c) {
        case '0':
            return 129;
        case '-':
            return 130;
        case '=':
            return 131;
        case '[':
            return 26;
        case ']':
            return 27;
        case ';':
            return 39;
        case '\'':
            return 40;
        case '`':
            return 41;
        case '\\':
            return 43;
        case ',':
            return 51;
        case '.':
            return 52;
        case '/':
            return 53;
        case '\r':
            return 28;
        case '\t':
            return 165;
        case 0x7F:
        case 0x08:
            return 14;
        default:
            return 0;
    }
}

}  // namespace orvantix
