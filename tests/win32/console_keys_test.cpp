#include "platform/win32/rules/console_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvantix::win32 {
namespace {

namespace vk = virtualKeys;
namespace ck = controlKeys;

constexpr std::uint32_t altGr = ck::rightAlt | ck::leftCtrl;

ConsoleKeyEvent keyDown(std::uint16_t virtualKey, std::uint16_t scan, char16_t ch,
                        std::uint32_t state = 0) {
    ConsoleKeyEvent e;
    e.virtualKey = virtualKey;
    e.scanCode = scan;
    e.character = ch;
    e.controlKeyState = state;
    return e;
}

std::vector<KeyCode> translateAll(const std::vector<ConsoleKeyEvent>& events) {
    ConsoleKeyTranslator translator;
    std::vector<KeyCode> keys;
    for (const ConsoleKeyEvent& e : events) translator.translate(e, keys);
    return keys;
}

TEST(ConsoleKeys, EventsGiveTheClassicCodes) {
    const struct {
        const char* label;
        ConsoleKeyEvent event;
        std::vector<KeyCode> keys;
    } cases[] = {
        {"Up", keyDown(vk::up, 0x48, 0), {keys::up}},
        {"Down", keyDown(vk::down, 0x50, 0), {keys::down}},
        {"Up from the keypad", keyDown(vk::up, 0x48, 0, 0x20), {keys::up}},
        {"Shift+Up", keyDown(vk::up, 0x48, 0, ck::shift), {keys::up}},
        {"Ctrl+Up", keyDown(vk::up, 0x48, 0, ck::leftCtrl), {scanKey(141)}},
        {"Alt+Down", keyDown(vk::down, 0x50, 0, ck::leftAlt), {scanKey(160)}},
        {"Ctrl+Alt+Down", keyDown(vk::down, 0x50, 0, ck::rightCtrl | ck::leftAlt), {scanKey(160)}},
        {"Home", keyDown(vk::home, 0x47, 0), {keys::home}},
        {"End", keyDown(vk::end, 0x4F, 0), {keys::end}},
        {"Page Down", keyDown(vk::next, 0x51, 0), {keys::pageDown}},
        {"Delete", keyDown(vk::del, 0x53, 0), {keys::del}},
        {"keypad 5, Num Lock off", keyDown(vk::clear, 0x4C, 0), {scanKey(76)}},
        {"F1", keyDown(vk::f1, 0x3B, 0), {keys::f1}},
        {"Shift+F1", keyDown(vk::f1, 0x3B, 0, ck::shift), {scanKey(84)}},
        {"F11", keyDown(vk::f1 + 10, 0x57, 0), {keys::f11}},
        {"F12", keyDown(vk::f12, 0x58, 0), {keys::f12}},
        {"Alt+F12", keyDown(vk::f12, 0x58, 0, ck::leftAlt), {scanKey(140)}},
        {"Esc with its character", keyDown(vk::escape, 0x01, 0x1B), {keys::escape}},
        {"Esc without a character", keyDown(vk::escape, 0x01, 0), {keys::escape}},
        {"Enter", keyDown(vk::returnKey, 0x1C, u'\r'), {keys::enter}},
        {"Ctrl+Enter", keyDown(vk::returnKey, 0x1C, u'\n', ck::leftCtrl), {10}},
        {"Alt+Enter", keyDown(vk::returnKey, 0x1C, u'\r', ck::leftAlt), {scanKey(28)}},
        {"digit 1", keyDown('1', 0x02, u'1'), {'1'}},
        {"keypad 8, Num Lock on", keyDown(0x68, 0x48, u'8', 0x20), {'8'}},
        {"letter", keyDown('A', 0x1E, u'a'), {'a'}},
        {"Shift+letter", keyDown('A', 0x1E, u'A', ck::shift), {'A'}},
        {"Ctrl+C as a character", keyDown('C', 0x2E, 0x03, ck::leftCtrl), {3}},
        {"Alt+A", keyDown('A', 0x1E, u'a', ck::leftAlt), {scanKey(30)}},
        {"Alt+1", keyDown('1', 0x02, u'1', ck::leftAlt), {scanKey(120)}},
        {"AltGr+Q types @", keyDown('Q', 0x10, u'@', altGr), {'@'}},
        {"AltGr+E types the euro sign", keyDown('E', 0x12, u'\u20ac', altGr),
         {keys::otherCharacter}},
        {"Alt with a character beyond ASCII", keyDown(0xDE, 0x28, u'\u00e4', ck::leftAlt), {}},
        {"Latin-1 letter", keyDown(0xDE, 0x28, u'\u00e4'), {0xE4}},
        {"character above U+00FF", keyDown(0, 0, u'\u0416'), {keys::otherCharacter}},
        {"Tab", keyDown(vk::tab, 0x0F, u'\t'), {keys::tab}},
        {"Shift+Tab", keyDown(vk::tab, 0x0F, u'\t', ck::shift), {scanKey(15)}},
        {"Backspace", keyDown(vk::back, 0x0E, 0x08), {keys::backspace}},
        {"Ctrl+2", keyDown(vk::digit2, 0x03, 0, ck::leftCtrl), {scanKey(3)}},
        {"Shift alone", keyDown(0x10, 0x2A, 0, ck::shift), {}},
        {"Ctrl alone", keyDown(0x11, 0x1D, 0, ck::leftCtrl), {}},
        {"a key with no code at all", keyDown(0, 0, 0), {}},
        {"the Windows key", keyDown(0x5B, 0x5B, 0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(translateAll({c.event}), c.keys);
    }
}

TEST(ConsoleKeys, ReleasesGiveNothingAndRepeatsRepeat) {
    ConsoleKeyEvent release = keyDown(vk::down, 0x50, 0);
    release.keyDown = false;
    EXPECT_EQ(translateAll({release}), std::vector<KeyCode>{});

    ConsoleKeyEvent held = keyDown(vk::down, 0x50, 0);
    held.repeatCount = 3;
    EXPECT_EQ(translateAll({held}), (std::vector<KeyCode>{keys::down, keys::down, keys::down}));
    held.repeatCount = 0;
    EXPECT_EQ(translateAll({held}), std::vector<KeyCode>{keys::down});
}

TEST(ConsoleKeys, APairOfSurrogatesIsOneCharacter) {
    const ConsoleKeyEvent high = keyDown(0, 0, char16_t(0xD83D));
    const ConsoleKeyEvent low = keyDown(0, 0, char16_t(0xDE00));
    EXPECT_EQ(translateAll({high, low}), std::vector<KeyCode>{keys::otherCharacter});
    EXPECT_EQ(translateAll({low}), std::vector<KeyCode>{}) << "a low half alone";
    EXPECT_EQ(translateAll({high}), std::vector<KeyCode>{}) << "a high half waits";
    EXPECT_EQ(translateAll({high, keyDown('A', 0x1E, u'a'), low}), std::vector<KeyCode>{'a'})
        << "a key between the halves breaks the pair";
    EXPECT_EQ(translateAll({high, keyDown(vk::escape, 1, 0), low}),
              std::vector<KeyCode>{keys::escape});
}

}  // namespace
}  // namespace orvantix::win32
