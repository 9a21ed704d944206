#pragma once
// Turns the bytes a terminal sends for key presses into KeyCode values. A small
// ECMA-48 input grammar: CSI and SS3 sequences with parameters and modifiers,
// ESC + key as Alt, UTF-8 characters, mouse reports and bracketed paste (both
// swallowed). Pure: the caller passes the time, so a lone Esc is told apart
// from the start of a sequence by the gap before the next byte.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/console_codes.h"

namespace orvantix {

struct KeyDecoder {
    // No byte for escapeDelayMs after ESC: the Esc key itself. Sequences that
    // stop halfway are dropped after the same gap. The default outlasts the
    // gaps of a slow remote link, where the rest of a key's sequence may come
    // in a later packet; Esc only leaves a screen, so waiting costs little.
    static constexpr int defaultEscapeDelayMs = 500;
    static constexpr int longestEscapeDelayMs = 10000;
    // A paste whose end mark never comes ends after this much quiet (or the
    // escape delay, if that is longer).
    static constexpr int pasteQuietMs = 1000;
    static constexpr std::size_t parameterLimit = 32;

    enum class State : std::uint8_t {
        ground,
        escape,         // ESC seen
        csi,            // ESC [
        ss3,            // ESC O
        linuxFunction,  // ESC [ [ (Linux console F1-F5)
        mouseX10,       // ESC [ M and its three raw bytes
        paste,          // between ESC [ 200 ~ and ESC [ 201 ~
        utf8,           // inside a multi-byte character
    };

    int escapeDelayMs = defaultEscapeDelayMs;
    State state = State::ground;
    bool alt = false;  // a character came after ESC
    char parameters[parameterLimit] = {};
    std::size_t parameterLength = 0;
    bool intermediates = false;
    bool malformed = false;
    int rawBytesLeft = 0;  // mouse report bytes still to come
    std::size_t pasteEndMatched = 0;
    char32_t utf8Value = 0;
    int utf8Left = 0;
    std::uint8_t utf8Low = 0x80;  // allowed range of the next continuation byte
    std::uint8_t utf8High = 0xBF;
    std::int64_t lastByteMs = 0;
};

// Decodes bytes that arrived at nowMs and appends the finished keys. A sequence
// left unfinished waits for more bytes, for flushKeyDecoder or for its deadline.
void feedKeyBytes(KeyDecoder& decoder, std::string_view bytes, std::int64_t nowMs,
                  std::vector<KeyCode>& keys);
// Ends what has waited past its deadline by nowMs: a lone ESC becomes Esc,
// a broken sequence is dropped.
void flushKeyDecoder(KeyDecoder& decoder, std::int64_t nowMs, std::vector<KeyCode>& keys);
// When flushKeyDecoder will next have something to do; none while idle.
std::optional<std::int64_t> keyDecoderDeadline(const KeyDecoder& decoder);

// The escape delay that an ESCDELAY value in milliseconds asks for: digits
// only, at most longestEscapeDelayMs (a larger number is cut to it). No value,
// or one that is not a plain number, gives the default.
int escapeDelayFor(const char* value);

}  // namespace orvantix
