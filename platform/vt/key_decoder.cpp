/*
 * Runs a byte-driven state machine that appends finished keys to the caller's vector. feedKeyBytes
 * first lets flushKeyDecoder end whatever has waited too long, then hands the bytes one at a time
 * to feedByte, which picks a handler by the decoder's state. Handlers collect parameters or UTF-8
 * bits in the KeyDecoder, and on the last byte a dispatch function reads them, returns the state
 * to ground and emits the key. Because everything between bytes lives in that struct, a sequence
 * may be split across calls at any point. keyDecoderDeadline tells callers when to flush.
 */
#include "platform/vt/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/core/classic_keys.h"
#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

using State = KeyDecoder::State;

constexpr std::uint8_t escByte = 0x1B;
constexpr std::string_view pasteEnd = "\x1b[201~";

// The wire value minus one is tested directly against these masks and passed on as modifier bits,
// so they must keep the terminal's bit order: parameter 5 gives 4, which is Ctrl.
constexpr int shiftBit = modifiers::shift;
constexpr int altBit = modifiers::alt;
constexpr int ctrlBit = modifiers::ctrl;
constexpr int metaBit = modifiers::meta;

void emit(std::vector<KeyCode>& keys, KeyCode key) { keys.push_back(key); }

// Scan code 0 means no key here, so the result of altScanCode can be passed in unchecked.
void emitScan(std::vector<KeyCode>& keys, int scanCode) {
    if (scanCode != 0) emit(keys, scanKey(scanCode));
}

// Clears what one sequence gathers but leaves the state alone, so callers set the state
// themselves. The paste match count and the UTF-8 value and range are not touched; startPaste and
// startUtf8 set them when they begin.
void resetSequence(KeyDecoder& d) {
    d.alt = false;
    d.parameterLength = 0;
    d.intermediates = false;
    d.malformed = false;
    d.rawBytesLeft = 0;
    d.utf8Left = 0;
}

void toGround(KeyDecoder& d) {
    resetSequence(d);
    d.state = State::ground;
}

// Up to four numeric parameters; an empty one is -1. Sub-parameters after ':'
// are ignored. False when the text is not a plain list of numbers.
struct Parameters {
    std::array<int, 4> values{-1, -1, -1, -1};
    // Zero only for empty text. A lone ";" counts as two parameters, both still -1.
    int count = 0;
};

// For "1;5:2" the values become 1 and 5 and the count 2, as the digits after the colon are
// skipped. A fifth parameter or a character such as '?' makes it fail.
bool parseParameters(const KeyDecoder& d, Parameters& out) {
    out = Parameters{};
    const std::string_view text(d.parameters, d.parameterLength);
    if (text.empty()) return true;
    int index = 0;
    bool inSubParameter = false;
    for (const char c : text) {
        if (c == ';') {
            if (++index >= static_cast<int>(out.values.size())) return false;
            inSubParameter = false;
        } else if (c == ':') {
            inSubParameter = true;
        } else if (c >= '0' && c <= '9') {
            if (inSubParameter) continue;
            int& v = out.values[static_cast<std::size_t>(index)];
            v = (v < 0 ? 0 : v) * 10 + (c - '0');
            // Checked after each digit, so v is at most 100000 before the next one and the
            // multiplication cannot overflow an int.
            if (v > 100000) return false;
        } else {
            return false;
        }
    }
    out.count = index + 1;
    return true;
}

// The modifier bits of parameter "1 + bits"; -1 when the value cannot be a
// modifier.
int modifierBits(int parameter) {
    // An absent parameter is -1 and falls past both branches, giving 0, no modifiers. Values 1 to
    // 16 give 0 to 15, while an explicit 0 is refused.
    int bits = 0;
    if (parameter >= 1) {
        if (parameter > 16) return -1;
        bits = parameter - 1;
    } else if (parameter == 0) {
        return -1;
    }
    return bits;
}

// Takes the -1 of modifierBits as it comes and emits nothing for it, so callers need no check of
// their own. A key and modifier pair without a code is dropped too.
void emitNamed(std::vector<KeyCode>& keys, NamedKey key, int bits) {
    if (bits < 0) return;
    if (const std::optional<KeyCode> code = namedKeyCode(key, bits)) emit(keys, *code);
}

bool letterKey(char final, NamedKey& key) {
    switch (final) {
        case 'A':
            key = NamedKey::up;
            return true;
        case 'B':
            key = NamedKey::down;
            return true;
        case 'C':
            key = NamedKey::right;
            return true;
        case 'D':
            key = NamedKey::left;
            return true;
        case 'E':
        case 'G':
            key = NamedKey::centre;
            return true;
        case 'F':
            key = NamedKey::end;
            return true;
        case 'H':
            key = NamedKey::home;
            return true;
        case 'P':
            key = NamedKey::f1;
            return true;
        case 'Q':
            key = NamedKey::f2;
            return true;
        case 'R':
            key = NamedKey::f3;
            return true;
        case 'S':
            key = NamedKey::f4;
            return true;
        default:
            return false;
    }
}

bool tildeKey(int number, NamedKey& key) {
    switch (number) {
        case 1:
        case 7:
            key = NamedKey::home;
            return true;
        case 2:
            key = NamedKey::insert;
            return true;
        case 3:
            key = NamedKey::del;
            return true;
        case 4:
        case 8:
            key = NamedKey::end;
            return true;
        case 5:
            key = NamedKey::pageUp;
            return true;
        case 6:
            key = NamedKey::pageDown;
            return true;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // Relies on f1 to f5 being consecutive in NamedKey: 15 gives f1 + 4, which is F5. The
            // numbers have a gap at 16, so F6 starts a second run at 17, and 21 gives f6 + 4, F10.
            key = static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + number - 11);
            return true;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            key = static_cast<NamedKey>(static_cast<int>(NamedKey::f6) + number - 17);
            return true;
        case 23:
            key = NamedKey::f11;
            return true;
        case 24:
            key = NamedKey::f12;
            return true;
        default:
            return false;
    }
}

// rxvt sends Shift+arrow as CSI a-d and Ctrl+arrow as SS3 a-d.
bool rxvtArrow(char final, NamedKey& key) {
    switch (final) {
        case 'a':
            key = NamedKey::up;
            return true;
        case 'b':
            key = NamedKey::down;
            return true;
        case 'c':
            key = NamedKey::right;
            return true;
        case 'd':
            key = NamedKey::left;
            return true;
        default:
            return false;
    }
}

void startPaste(KeyDecoder& d) {
    resetSequence(d);
    d.state = State::paste;
    d.pasteEndMatched = 0;
}

// A complete CSI sequence. Private ones (< = > ?), those with intermediates and
// every final this program does not know give no key.
void dispatchCsi(KeyDecoder& d, char final, std::vector<KeyCode>& keys) {
    Parameters p;
    // Parameters must be parsed before any reset below, because resetSequence sets the length they
    // are read by to zero.
    const bool plain = !d.malformed && !d.intermediates && parseParameters(d, p);
    const bool noParameters = d.parameterLength == 0;
    // The three bytes after this mouse report header can have any value, even ESC, so they are
    // counted off in their own state and not decoded. This has to be settled before toGround,
    // which would let them through as typed characters.
    if (final == 'M' && noParameters && !d.malformed && !d.intermediates) {
        resetSequence(d);
        d.state = State::mouseX10;
        d.rawBytesLeft = 3;
        return;
    }
    // '[' lies in the range of final bytes, so the Linux console's ESC [ [ arrives here as a
    // finished CSI. One more byte is needed to name the key.
    if (final == '[' && noParameters && !d.malformed && !d.intermediates) {
        resetSequence(d);
        d.state = State::linuxFunction;
        return;
    }
    toGround(d);
    if (!plain) return;
    const int first = p.values[0];
    NamedKey key{};
    if (letterKey(final, key)) {
        // Only "CSI X" and "CSI 1 ; m X": a bare count like CSI 2 A is no key.
        if (p.count > 2 || (first != -1 && first != 1)) return;
        // "CSI 1 ; 5 A" has the values 1 and 5, so this is Up with bits 4. For a plain "CSI A" the
        // second value is -1 and the bits are 0.
        emitNamed(keys, key, modifierBits(p.values[1]));
    } else if (rxvtArrow(final, key)) {
        if (p.count == 0) emitNamed(keys, key, modifierBits(-1) | shiftBit);
    } else if (final == 'Z') {
        if (p.count == 0) emitScan(keys, 15);
    } else if (final == '~' || final == '^' || final == '@') {
        if (p.count == 1 && first == 200 && final == '~') {
            // Comes after the toGround above, which would otherwise put the decoder straight back
            // to ground and let the pasted text act as keys.
            startPaste(d);
            return;
        }
        if (p.count > 2 || !tildeKey(first, key)) return;
        // "CSI 3 ; 5 ~" is Delete with bits 4. "CSI 3 ^" has no second parameter, so its bits
        // start at 0 and Ctrl is added from the final.
        int bits = modifierBits(p.values[1]);
        if (bits >= 0 && final != '~') bits |= ctrlBit;
        emitNamed(keys, key, bits);
    }
}

// Application keypad characters, SS3 j to y and friends.
KeyCode keypadCharacter(char final) {
    if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
    switch (final) {
        case 'j':
            return '*';
        case 'k':
            return '+';
        case 'l':
            return ',';
        case 'm':
            return '-';
        case 'n':
            return '.';
        case 'o':
            return '/';
        case 'X':
            return '=';
        case ' ':
            return ' ';
        case 'I':
            return keys::tab;
        default:
            return 0;
    }
}

void dispatchSs3(KeyDecoder& d, char final, std::vector<KeyCode>& keys) {
    Parameters p;
    const bool plain = !d.malformed && parseParameters(d, p);
    toGround(d);
    if (!plain || p.count > 2) return;
    // Old terminals put the modifier straight after ESC O ("ESC O 5 A").
    const int bits = modifierBits(p.count == 2 ? p.values[1] : p.values[0]);
    if (bits < 0) return;
    NamedKey key{};
    if (final == 'M') {
        // Alt or Meta is looked at first and wins over Ctrl. Shift alone still gives a plain
        // Enter.
        if (bits & (altBit | metaBit)) {
            emitScan(keys, 166);
        } else {
            emit(keys, (bits & ctrlBit) ? 10 : keys::enter);
        }
    } else if (letterKey(final, key)) {
        emitNamed(keys, key, bits);
    } else if (rxvtArrow(final, key)) {
        emitNamed(keys, key, bits | ctrlBit);
    } else if (const KeyCode c = keypadCharacter(final); c != 0) {
        // Only Shift may accompany a keypad character and it changes nothing. With Ctrl, Alt or
        // Meta the key is dropped, not passed on as a bare character.
        if ((bits & ~shiftBit) == 0) emit(keys, c);
    }
}

// Exactly one byte is consumed whatever it is: 'A' gives F1 and 'E' gives F5, and others vanish.
// This too needs f1 to f5 to be consecutive.
void dispatchLinuxFunction(KeyDecoder& d, std::uint8_t byte, std::vector<KeyCode>& keys) {
    toGround(d);
    if (byte >= 'A' && byte <= 'E') {
        emitNamed(keys, static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (byte - 'A')),
                  modifierBits(-1));
    }
}

// A code point that has become complete: its own code up to 0xFF, one common
// code above; nothing when it came with Alt.
void emitCharacter(KeyDecoder& d, char32_t ch, std::vector<KeyCode>& keys) {
    // Must be copied before toGround clears it, or a character typed with Alt would come out as
    // ordinary text.
    const bool alt = d.alt;
    toGround(d);
    if (alt) return;
    emit(keys, ch <= 0xFF ? static_cast<KeyCode>(ch) : keys::otherCharacter);
}

// Starts a multi-byte character at its lead byte; false for bytes that cannot
// start one (stray continuation bytes, C0, C1, F5-FF), which give no key.
bool startUtf8(KeyDecoder& d, std::uint8_t byte) {
    const Utf8Lead lead = utf8Lead(byte);
    if (lead.length < 2) return false;
    // Counts only the continuation bytes still to come, so a two-byte character starts at 1. The
    // second byte may have a narrower range than later ones, which is why its limits come from the
    // lead.
    d.utf8Left = lead.length - 1;
    d.utf8Value = lead.value;
    d.utf8Low = lead.secondLow;
    d.utf8High = lead.secondHigh;
    d.state = State::utf8;
    return true;
}

void ground(KeyDecoder& d, std::uint8_t byte, std::vector<KeyCode>& keys) {
    resetSequence(d);
    if (byte == escByte) {
        d.state = State::escape;
    } else if (byte == 0x00) {
        emitScan(keys, 3);  // Ctrl+@ (Ctrl+Space)
    } else if (byte == 0x7F) {
        emit(keys, keys::backspace);
    } else if (byte == '\n') {
        emit(keys, keys::enter);  // keypad Enter as tmux and some terminals send it
    } else if (byte < 0x80) {
        // Control characters other than those handled above pass through unchanged, so Ctrl+A is
        // 1.
        emit(keys, byte);
    } else {
        startUtf8(d, byte);
    }
}

void feedByte(KeyDecoder& d, std::uint8_t byte, std::vector<KeyCode>& keys);

// ESC followed by a key: Alt with it. ESC [ and ESC O open sequences. A second
// ESC makes the first an Esc of its own: terminals send ESC ESC [ B when Esc
// and Down arrive together, and a sequence after ESC is never taken as Alt.
void afterEscape(KeyDecoder& d, std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == '[' || byte == 'O') {
        resetSequence(d);
        d.state = byte == '[' ? State::csi : State::ss3;
        return;
    }
    // The state stays escape: the first ESC is reported and the second is now the pending one. ESC
    // ESC [ B therefore gives Esc and then Down.
    if (byte == escByte) {
        emit(keys, keys::escape);
        return;
    }
    if (byte >= 0x80) {
        toGround(d);
        // The character is still decoded to its end, so its continuation bytes are used up;
        // emitCharacter then sees alt and drops it.
        if (startUtf8(d, byte)) d.alt = true;
        return;
    }
    toGround(d);
    emitScan(keys, altScanCode(byte));
}

// A malformed sequence is still read up to its final byte and only then discarded. Leaving at the
// first bad byte would turn the rest of it into typed characters.
void inCsi(KeyDecoder& d, std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte >= 0x30 && byte <= 0x3F) {
        const bool privateMarker = byte >= 0x3C;
        if (d.intermediates || (privateMarker && d.parameterLength != 0)) d.malformed = true;
        if (privateMarker) d.malformed = true;  // replies and private reports, never keys
        if (d.parameterLength < KeyDecoder::parameterLimit) {
            d.parameters[d.parameterLength++] = static_cast<char>(byte);
        } else {
            d.malformed = true;
        }
    } else if (byte >= 0x20 && byte <= 0x2F) {
        d.intermediates = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        dispatchCsi(d, static_cast<char>(byte), keys);
    } else {
        // Anything else breaks the sequence off; the byte counts on its own.
        toGround(d);
        feedByte(d, byte, keys);
    }
}

// Unlike in CSI, bytes 0x20 to 0x2F end the sequence here, which is how the keypad's space gets
// through.
void inSs3(KeyDecoder& d, std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte >= 0x30 && byte <= 0x3F) {
        if (d.parameterLength < KeyDecoder::parameterLimit) {
            d.parameters[d.parameterLength++] = static_cast<char>(byte);
        } else {
            d.malformed = true;
        }
    } else if (byte >= 0x20 && byte <= 0x7E) {
        dispatchSs3(d, static_cast<char>(byte), keys);
    } else {
        toGround(d);
        feedByte(d, byte, keys);
    }
}

void inUtf8(KeyDecoder& d, std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte < d.utf8Low || byte > d.utf8High) {
        // The character broke off: it gives no key, the byte starts afresh.
        toGround(d);
        // The state is ground by now, and ground never calls feedByte, so this goes only one level
        // deep.
        feedByte(d, byte, keys);
        return;
    }
    // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 << 6 | 0x29 gives 0xE9.
    // From the third byte on the full range 80 to BF applies.
    d.utf8Value = (d.utf8Value << 6) | (byte & 0x3F);
    d.utf8Low = 0x80;
    d.utf8High = 0xBF;
    if (--d.utf8Left == 0) emitCharacter(d, d.utf8Value, keys);
}

// Pasted text is dropped up to the end mark, which may come split like any input.
void inPaste(KeyDecoder& d, std::uint8_t byte) {
    if (static_cast<char>(byte) == pasteEnd[d.pasteEndMatched]) {
        if (++d.pasteEndMatched == pasteEnd.size()) toGround(d);
    } else {
        // ESC occurs only at the start of the end mark, so after a mismatch the one possible
        // partial match is this byte itself, and no further backtracking is needed. The index
        // stays below the mark's length because a full match leaves this state.
        d.pasteEndMatched = byte == escByte ? 1 : 0;
    }
}

void feedByte(KeyDecoder& d, std::uint8_t byte, std::vector<KeyCode>& keys) {
    switch (d.state) {
        case State::ground:
            ground(d, byte, keys);
            break;
        case State::escape:
            afterEscape(d, byte, keys);
            break;
        case State::csi:
            inCsi(d, byte, keys);
            break;
        case State::ss3:
            inSs3(d, byte, keys);
            break;
        case State::linuxFunction:
            dispatchLinuxFunction(d, byte, keys);
            break;
        case State::mouseX10:
            if (--d.rawBytesLeft == 0) toGround(d);
            break;
        case State::paste:
            inPaste(d, byte);
            break;
        case State::utf8:
            inUtf8(d, byte, keys);
            break;
    }
}

}  // namespace

void feedKeyBytes(KeyDecoder& decoder, std::string_view bytes, std::int64_t nowMs,
                  std::vector<KeyCode>& keys) {
    if (bytes.empty()) return;
    // Overdue input is ended before the new bytes are seen. With a delay of 500, ESC at 1000 and
    // 'x' at 1600 give Esc and x, not Alt+x.
    flushKeyDecoder(decoder, nowMs, keys);
    for (const char c : bytes) feedByte(decoder, static_cast<std::uint8_t>(c), keys);
    decoder.lastByteMs = nowMs;
}

void flushKeyDecoder(KeyDecoder& decoder, std::int64_t nowMs, std::vector<KeyCode>& keys) {
    const std::optional<std::int64_t> deadline = keyDecoderDeadline(decoder);
    // A time equal to the deadline counts as past. waitForKeys sleeps until just that moment and
    // would otherwise wake with nothing done.
    if (!deadline || nowMs < *deadline) return;
    // Once parameters or intermediates have come it was a real sequence that broke off, so it is
    // dropped and not read as an Alt key.
    const bool bare = decoder.parameterLength == 0 && !decoder.intermediates;
    switch (decoder.state) {
        case State::escape:
            emit(keys, keys::escape);
            break;
        // Alt+[ and Alt+O send what opens a sequence; nothing followed them.
        case State::csi:
            if (bare) emitScan(keys, altScanCode('['));
            break;
        case State::ss3:
            if (bare) emitScan(keys, altScanCode('o'));
            break;
        default:
            break;
    }
    // Also ends an overdue paste, mouse report or character without a key. Returning to ground
    // removes the deadline; if it stayed in the past, waitForKeys would loop with a zero timeout.
    toGround(decoder);
}

std::optional<std::int64_t> keyDecoderDeadline(const KeyDecoder& decoder) {
    switch (decoder.state) {
        case State::ground:
            return std::nullopt;
        case State::paste:
            // Both limits run from the last chunk of bytes, so a long paste that keeps arriving
            // does not time out.
            return decoder.lastByteMs + std::max(KeyDecoder::pasteQuietMs, decoder.escapeDelayMs);
        default:
            return decoder.lastByteMs + decoder.escapeDelayMs;
    }
}

int escapeDelayFor(const char* value) {
    if (value == nullptr || *value == '\0') return KeyDecoder::defaultEscapeDelayMs;
    long long ms = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return KeyDecoder::defaultEscapeDelayMs;
        // Capping at each digit keeps the sum small however long the text is, yet the loop goes on
        // to check the rest: "99999" gives 10000, but "99999x" gives the default.
        ms = std::min<long long>(ms * 10 + (*c - '0'), KeyDecoder::longestEscapeDelayMs);
    }
    return static_cast<int>(ms);
}

}  // namespace orvantix
