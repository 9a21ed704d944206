#pragma once
// Turns the key events of a Windows console into KeyCode values through the
// classic PC table. Pure: the backend copies each KEY_EVENT_RECORD into a
// ConsoleKeyEvent, so the rules are tested on every build.

#include <cstdint>
#include <vector>

#include "platform/core/console_codes.h"

namespace orvantix::win32 {

// The fields of one console key event, as the system gives them.
struct ConsoleKeyEvent {
    bool keyDown = true;
    std::uint16_t repeatCount = 1;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    char16_t character = 0;  // UTF-16 unit; 0 for keys without a character
    std::uint32_t controlKeyState = 0;
};

// The system's virtual-key and control-state numbers that the rules use
// (checked against the system headers where those exist).
namespace virtualKeys {
constexpr std::uint16_t back = 0x08;
constexpr std::uint16_t tab = 0x09;
constexpr std::uint16_t clear = 0x0C;
constexpr std::uint16_t returnKey = 0x0D;
constexpr std::uint16_t escape = 0x1B;
constexpr std::uint16_t space = 0x20;
constexpr std::uint16_t prior = 0x21;
constexpr std::uint16_t next = 0x22;
constexpr std::uint16_t end = 0x23;
constexpr std::uint16_t home = 0x24;
constexpr std::uint16_t left = 0x25;
constexpr std::uint16_t up = 0x26;
constexpr std::uint16_t right = 0x27;
constexpr std::uint16_t down = 0x28;
constexpr std::uint16_t insert = 0x2D;
constexpr std::uint16_t del = 0x2E;
constexpr std::uint16_t digit2 = 0x32;
constexpr std::uint16_t f1 = 0x70;
constexpr std::uint16_t f12 = 0x7B;
}  // namespace virtualKeys

namespace controlKeys {
constexpr std::uint32_t rightAlt = 0x0001;
constexpr std::uint32_t leftAlt = 0x0002;
constexpr std::uint32_t rightCtrl = 0x0004;
constexpr std::uint32_t leftCtrl = 0x0008;
constexpr std::uint32_t shift = 0x0010;
}  // namespace controlKeys

class ConsoleKeyTranslator {
public:
    // Appends the codes of one event: its code as many times as the event
    // repeats, or nothing (a key release, a modifier, a key the table lacks,
    // the first half of a character above U+FFFF).
    void translate(const ConsoleKeyEvent& event, std::vector<KeyCode>& keys);

private:
    char16_t pendingHighSurrogate_ = 0;
};

}  // namespace orvantix::win32
