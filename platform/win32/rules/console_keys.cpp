#include "platform/win32/rules/console_keys.h"

#include <optional>

#include "platform/core/classic_keys.h"
#include "platform/win32/rules/wide_text.h"

namespace orvantix::win32 {

namespace {

struct VirtualKeyName {
    std::uint16_t virtualKey;
    NamedKey key;
};

constexpr VirtualKeyName namedVirtualKeys[] = {
    {virtualKeys::up, NamedKey::up},         {virtualKeys::down, NamedKey::down},
    {virtualKeys::right, NamedKey::right},   {virtualKeys::left, NamedKey::left},
    {virtualKeys::home, NamedKey::home},     {virtualKeys::end, NamedKey::end},
    {virtualKeys::prior, NamedKey::pageUp},  {virtualKeys::next, NamedKey::pageDown},
    {virtualKeys::insert, NamedKey::insert}, {virtualKeys::del, NamedKey::del},
    {virtualKeys::clear, NamedKey::centre},
};

// The key without a character that vk names: the cursor block and the keypad
// with Num Lock off share their virtual keys, so both give the same codes.
std::optional<NamedKey> namedKeyOf(std::uint16_t vk) {
    for (const VirtualKeyName& entry : namedVirtualKeys)
        if (entry.virtualKey == vk) return entry.key;
    if (vk >= virtualKeys::f1 && vk <= virtualKeys::f12)
        return static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (vk - virtualKeys::f1));
    return std::nullopt;
}

// Right Alt with left Ctrl is AltGr, which types characters on many layouts:
// it is not Alt for a key that gives one.
int modifierBitsOf(const ConsoleKeyEvent& event) {
    const std::uint32_t state = event.controlKeyState;
    const bool altGr =
        event.character != 0 && (state & controlKeys::rightAlt) && (state & controlKeys::leftCtrl);
    int bits = 0;
    if (state & controlKeys::shift) bits |= modifiers::shift;
    if (altGr) return bits;
    if (state & (controlKeys::leftAlt | controlKeys::rightAlt)) bits |= modifiers::alt;
    if (state & (controlKeys::leftCtrl | controlKeys::rightCtrl)) bits |= modifiers::ctrl;
    return bits;
}

// A key that types a character: the character's own code up to 0xFF, with
// Alt the classic Alt code of the key (none for characters beyond ASCII).
std::optional<KeyCode> characterKeyCode(const ConsoleKeyEvent& event, char32_t ch, int bits) {
    if (bits & modifiers::alt) {
        if (ch >= 0x80) return std::nullopt;
        const int scan = altScanCode(static_cast<std::uint8_t>(ch));
        if (scan == 0) return std::nullopt;
        return scanKey(scan);
    }
    if (event.virtualKey == virtualKeys::tab && (bits & modifiers::shift)) return scanKey(15);
    return ch <= 0xFF ? static_cast<KeyCode>(ch) : keys::otherCharacter;
}

}  // namespace

// Esc goes by its virtual key: some consoles give it no character.
void ConsoleKeyTranslator::translate(const ConsoleKeyEvent& event, std::vector<KeyCode>& keys) {
    if (!event.keyDown) return;
    const int bits = modifierBitsOf(event);
    std::optional<KeyCode> code;
    const char16_t unit = event.character;
    if (event.virtualKey == virtualKeys::escape) {
        pendingHighSurrogate_ = 0;
        code = keys::escape;
    } else if (isHighSurrogate(unit)) {
        pendingHighSurrogate_ = unit;
        return;
    } else if (isLowSurrogate(unit)) {
        const bool paired = pendingHighSurrogate_ != 0;
        pendingHighSurrogate_ = 0;
        if (!paired || (bits & modifiers::alt)) return;
        code = keys::otherCharacter;
    } else if (unit != 0) {
        pendingHighSurrogate_ = 0;
        code = characterKeyCode(event, unit, bits);
    } else if (const std::optional<NamedKey> named = namedKeyOf(event.virtualKey)) {
        code = namedKeyCode(*named, bits);
    } else if ((event.virtualKey == virtualKeys::digit2 ||
                event.virtualKey == virtualKeys::space) &&
               (bits & modifiers::ctrl)) {
        code = scanKey(3);  // Ctrl+@: the NUL character, which the console does not pass on
    }
    if (!code) return;
    const int count = event.repeatCount == 0 ? 1 : event.repeatCount;
    keys.insert(keys.end(), static_cast<std::size_t>(count), *code);
}

}  // namespace orvantix::win32
