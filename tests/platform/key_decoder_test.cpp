/*
 * Turns terminal input into key codes and checks the result against a table of byte sequences and
 * against the clock. feedKeyBytes takes bytes with the time of their arrival in milliseconds and
 * appends finished keys to a list, while the decoder holds an unfinished sequence for the next
 * call. keyDecoderDeadline tells when the waiting for more ends, and flushKeyDecoder, called at
 * that time or later, settles what is pending. Times are plain numbers passed in, so no test has
 * to sleep. The table is run whole, split at every byte, byte by byte and with long gaps, and must
 * give the same keys each way.
 */
#include "platform/vt/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvantix {
namespace {

using Keys = std::vector<KeyCode>;

// Long enough after the last byte for every pending sequence to end.
constexpr std::int64_t settled = 10000;

// The flush is needed for input that could still go on: a lone Esc, or ESC O, which is Alt+O only
// if nothing follows, gives its key no earlier than that.
Keys decodeWhole(std::string_view bytes) {
    KeyDecoder decoder;
    Keys keys;
    feedKeyBytes(decoder, bytes, 0, keys);
    flushKeyDecoder(decoder, settled, keys);
    return keys;
}

// The bytes in two reads, split before byte `at`, the second a few ms later.
Keys decodeSplit(std::string_view bytes, std::size_t at) {
    KeyDecoder decoder;
    Keys keys;
    feedKeyBytes(decoder, bytes.substr(0, at), 0, keys);
    // 5 ms is well within the default delay of 500 ms, so the second read continues whatever the
    // first left open.
    feedKeyBytes(decoder, bytes.substr(at), 5, keys);
    flushKeyDecoder(decoder, settled, keys);
    return keys;
}

// One read per byte, 1 ms apart: slower than any terminal, within the timeout.
Keys decodeBytewise(std::string_view bytes) {
    KeyDecoder decoder;
    Keys keys;
    std::int64_t now = 0;
    // The view has an explicit length of 1, so a NUL byte is fed like any other. now++ passes the
    // old value: the first byte arrives at 0, the second at 1.
    for (const char c : bytes) feedKeyBytes(decoder, std::string_view(&c, 1), now++, keys);
    flushKeyDecoder(decoder, settled, keys);
    return keys;
}

// bytes is a std::string because a row may contain NUL; that row gives the length itself, as a
// bare literal would end there. An empty expected list means that the bytes must be swallowed
// without giving any key.
struct Case {
    const char* what;
    std::string bytes;
    Keys expected;
};

// In sequences such as ESC [ 1 ; 5 A the second parameter is the modifier: 2 is Shift, 3 Alt, 5
// Ctrl. Shift on an arrow is ignored, while Ctrl and Alt give scan codes of their own, so 1;2A is
// Up but 1;5A is scanKey(141). The mouse rows matter for the digits inside them: after ESC [ M
// three raw bytes belong to the report, so the 5 in "#5!" must not come out as a typed 5.
const std::vector<Case>& keyCases() {
    // Some literals are split in two, as in "\x1b" "A". A hex escape takes in every hex digit
    // after it, so "\x1bA" would be read as the single value 0x1BA and not as ESC and A.
    static const std::vector<Case> cases = {
        // The keys the screens act on.
        {"Up (normal mode)", "\x1b[A", {keys::up}},
        {"Up (application mode)", "\x1bOA", {keys::up}},
        {"Shift+Up is Up", "\x1b[1;2A", {keys::up}},
        {"Shift+Up (rxvt) is Up", "\x1b[a", {keys::up}},
        {"Down", "\x1b[B", {keys::down}},
        {"Down (application mode)", "\x1bOB", {keys::down}},
        {"Shift+Down is Down", "\x1b[1;2B", {keys::down}},
        {"Enter", "\r", {keys::enter}},
        {"keypad Enter", "\x1bOM", {keys::enter}},
        {"digits", "0123456789", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
        {"keypad digits", "\x1bOp\x1bOq\x1bOu\x1bOy", {'0', '1', '5', '9'}},
        // Keys without a character: classic scan codes.
        {"Left Right", "\x1b[D\x1b[C", {keys::left, keys::right}},
        {"Home, all forms",
         "\x1b[H\x1bOH\x1b[1~\x1b[7~",
         {keys::home, keys::home, keys::home, keys::home}},
        {"End, all forms",
         "\x1b[F\x1bOF\x1b[4~\x1b[8~",
         {keys::end, keys::end, keys::end, keys::end}},
        {"Insert Delete PgUp PgDn",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {keys::insert, keys::del, keys::pageUp, keys::pageDown}},
        {"keypad 5, Num Lock off", "\x1b[E", {scanKey(76)}},
        {"F1-F4 (SS3)",
         "\x1bOP\x1bOQ\x1bOR\x1bOS",
         {scanKey(59), scanKey(60), scanKey(61), scanKey(62)}},
        {"F1-F5 (CSI n ~)",
         "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
         {scanKey(59), scanKey(60), scanKey(61), scanKey(62), scanKey(63)}},
        {"F6-F12",
         "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {scanKey(64), scanKey(65), scanKey(66), scanKey(67), scanKey(68), keys::f11, keys::f12}},
        {"F1-F5 (Linux console)",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {scanKey(59), scanKey(60), scanKey(61), scanKey(62), scanKey(63)}},
        {"Ctrl and Alt with Up and Down",
         "\x1b[1;5A\x1b[1;5B\x1b[1;3A\x1b[1;3B",
         {scanKey(141), scanKey(145), scanKey(152), scanKey(160)}},
        {"Ctrl and Alt with Left and Right",
         "\x1b[1;5D\x1b[1;5C\x1b[1;3D\x1b[1;3C",
         {scanKey(115), scanKey(116), scanKey(155), scanKey(157)}},
        {"Ctrl+Up (old SS3 form)", "\x1bO5A", {scanKey(141)}},
        {"Ctrl+Up (rxvt)", "\x1bOa", {scanKey(141)}},
        {"Esc and Down arriving together", "\x1b\x1b[B", {keys::escape, keys::down}},
        {"Esc, Esc and Up arriving together",
         "\x1b\x1b\x1b[A",
         {keys::escape, keys::escape, keys::up}},
        {"Esc and keypad Enter arriving together", "\x1b\x1bOM", {keys::escape, keys::enter}},
        {"Ctrl+Home, Ctrl+End, Ctrl+PgUp, Ctrl+PgDn",
         "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
         {scanKey(119), scanKey(117), scanKey(132), scanKey(118)}},
        {"Ctrl+Delete (xterm and rxvt)", "\x1b[3;5~\x1b[3^", {scanKey(147), scanKey(147)}},
        {"Shift, Ctrl, Alt with F1",
         "\x1b[1;2P\x1b[1;5P\x1b[1;3P",
         {scanKey(84), scanKey(94), scanKey(104)}},
        {"Shift, Ctrl, Alt with F5 and F10",
         "\x1b[15;2~\x1b[15;5~\x1b[21;3~",
         {scanKey(88), scanKey(98), scanKey(113)}},
        {"F11 and F12 with modifiers",
         "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
         {scanKey(135), scanKey(136), scanKey(137), scanKey(138), scanKey(139), scanKey(140)}},
        {"Shift+Tab", "\x1b[Z", {scanKey(15)}},
        {"keypad operators", "\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo", {'*', '+', '-', '.', '/'}},
        // ESC + key is Alt with that key.
        {"Alt+letters",
         "\x1bx\x1bq\x1b"
         "A\x1bm",
         {scanKey(45), scanKey(16), scanKey(30), scanKey(50)}},
        {"Alt+digits are not digits",
         "\x1b"
         "1\x1b"
         "5\x1b"
         "0",
         {scanKey(120), scanKey(124), scanKey(129)}},
        {"Alt+Enter is not Enter", "\x1b\r", {scanKey(28)}},
        {"Alt+Backspace, Alt+Tab", "\x1b\x7f\x1b\t", {scanKey(14), scanKey(165)}},
        {"Alt+O and Alt+[ alone", "\x1bO", {scanKey(24)}},
        {"Alt with a character of no code", "\x1b!\x1b\x01\x1b\xc3\xa9", {}},
        {"Esc, Esc", "\x1b\x1b", {keys::escape, keys::escape}},
        {"Esc, then Alt+x", "\x1b\x1bx", {keys::escape, scanKey(45)}},
        // Control bytes and characters.
        {"DEL is Backspace", "\x7f", {keys::backspace}},
        {"control bytes keep their codes", "\x01\b\t\x1a", {1, 8, 9, 26}},
        {"line feed is Enter (keypad Enter in tmux)", "\n", {keys::enter}},
        {"CR LF is two Enters", "\r\n", {keys::enter, keys::enter}},
        {"NUL is Ctrl+@", std::string("\0", 1), {scanKey(3)}},
        {"printable ASCII", "a Z~", {'a', ' ', 'Z', '~'}},
        {"two-byte characters up to U+00FF", "\xc3\xa9\xc2\xa0\xc3\xbf", {0xE9, 0xA0, 0xFF}},
        {"characters above U+00FF",
         "\xe2\x82\xac\xf0\x9f\x98\x80\xc4\x80",
         {keys::otherCharacter, keys::otherCharacter, keys::otherCharacter}},
        {"stray continuation and invalid leads", "\x80\xbf\xc0\xc1\xf5\xff", {}},
        {"overlong and surrogate forms", "\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80", {}},
        {"a broken character does not swallow the next key",
         "\xe2\x82"
         "5",
         {'5'}},
        // Sequences that are no key at all.
        {"mouse X10 report (buttons and digits in raw bytes)", "\x1b[M#5!\x1b[M 55", {}},
        {"mouse SGR report", "\x1b[<0;5;13M\x1b[<0;5;13m", {}},
        {"mouse urxvt report", "\x1b[32;5;5M", {}},
        {"bracketed paste is dropped", "\x1b[200~15\r\x1b[A\x1b\x1b[201~x", {'x'}},
        {"focus reports", "\x1b[I\x1b[O", {}},
        {"device attribute reply", "\x1b[?62;22c", {}},
        {"private reports with digits and letters",
         "\x1b[?1;2c\x1b[?2004;1$y\x1b[>41;380;0c\x1b[?12;25R\x1b[=1;2c",
         {}},
        {"mouse SGR reports with large coordinates and wheel buttons",
         "\x1b[<64;180;50M\x1b[<65;1;1M\x1b[<35;200;60M\x1b[<0;300;100m",
         {}},
        {"cursor count is not an arrow", "\x1b[2A\x1b[5B", {}},
        {"unknown tilde keys", "\x1b[9~\x1b[16~\x1b[25~\x1b[99~", {}},
        {"modified other keys are dropped", "\x1b[27;5;13~\x1b[13;2u", {}},
        {"intermediates", "\x1b[1 q\x1b[2$~", {}},
        {"unknown SS3", "\x1bOz\x1bO~", {}},
        {"keypad digit with Ctrl", "\x1bO5p", {}},
        {"over-long parameter list", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1A", {}},
        {"a byte outside the grammar breaks the sequence off", "\x1b[1\r", {keys::enter}},
        {"ESC in a sequence starts a new one", "\x1b[1;\x1b[B", {keys::down}},
    };
    return cases;
}

TEST(KeyDecoder, DecodesTheTableInOneRead) {
    for (const Case& c : keyCases()) EXPECT_EQ(decodeWhole(c.bytes), c.expected) << c.what;
}

TEST(KeyDecoder, DecodesTheTableSplitAtEveryByte) {
    for (const Case& c : keyCases()) {
        // Starts at 1 so that both parts hold something: "\x1b[A" is split before bytes 1 and 2.
        // Rows of one byte have no split and are covered by the bytewise run below.
        for (std::size_t at = 1; at < c.bytes.size(); ++at) {
            EXPECT_EQ(decodeSplit(c.bytes, at), c.expected)
                << c.what << ", split before byte " << at;
        }
        EXPECT_EQ(decodeBytewise(c.bytes), c.expected) << c.what << ", byte by byte";
    }
}

// Every CSI and SS3 final with a spread of parameter texts: only the arrows
// (also rxvt's Shift+arrows) and keypad Enter and digits may ever yield the
// keys the screens act on.
TEST(KeyDecoder, NoSequenceBecomesAScreenKeyUnlessItIsThatKey) {
    // Plain and modified keys, paste marks, mouse and private prefixes, and parameters that fit no
    // key. With 63 finals and two introducers these 15 texts make 1890 sequences.
    const std::vector<std::string> parameterTexts = {
        "",    "1",   "1;2",   "1;5",    "1;3", "2", "5",    "15",
        "200", "201", "1;1;1", "<0;5;5", "?1",  "0", "1;99",
    };
    // The check goes one way only: a sequence that gives no key, or a key outside this set,
    // passes. That the real keys do arrive is the table's part.
    auto isScreenKey = [](KeyCode k) {
        return k == keys::escape || k == keys::enter || k == keys::up || k == keys::down ||
               (k >= '0' && k <= '9');
    };
    for (int final = 0x40; final <= 0x7E; ++final) {
        for (const std::string& parameters : parameterTexts) {
            for (const char introducer : {'[', 'O'}) {
                // ESC [ M takes the next three bytes as mouse data, and the three spaces supply
                // them. After other sequences they come out as spaces or are dropped, and a space
                // is no screen key.
                const std::string bytes = std::string("\x1b") + introducer + parameters +
                                          static_cast<char>(final) + "   ";
                const Keys decoded = decodeWhole(bytes);
                for (const KeyCode key : decoded) {
                    if (!isScreenKey(key)) continue;
                    const bool arrow =
                        (final == 'A' && key == keys::up) || (final == 'B' && key == keys::down);
                    // ESC O 2 A is an old form of Shift+Up, so a lone 2 counts as Shift after O.
                    // After [ it does not: ESC [ 2 A is no arrow.
                    const bool plainOrShift = parameters.empty() || parameters == "1" ||
                                              parameters == "1;2" ||
                                              (introducer == 'O' && parameters == "2");
                    // Finals p to y stand for the digits 0 to 9, so u gives '0' + 5, which is '5'.
                    // With Ctrl, as in ESC O 5 p, no digit may come out.
                    const bool keypad =
                        introducer == 'O' && plainOrShift &&
                        ((final == 'M' && key == keys::enter) ||
                         (final >= 'p' && final <= 'y' && key == '0' + (final - 'p')));
                    // Lower-case a and b are Shift+arrows only after [. ESC O a is Ctrl+Up, which
                    // must not pass for Up.
                    const bool rxvtShiftArrow =
                        introducer == '[' && parameters.empty() &&
                        ((final == 'a' && key == keys::up) || (final == 'b' && key == keys::down));
                    EXPECT_TRUE((arrow && plainOrShift) || keypad || rxvtShiftArrow)
                        << "ESC " << introducer << " " << parameters << " "
                        << static_cast<char>(final) << " gave key " << key;
                }
            }
        }
    }
}

// Gaps of 300 ms between the pieces of a key: a slow remote link that sends a
// sequence in several packets. Every key of the table still comes out whole.
TEST(KeyDecoder, SequencesSplitOverASlowLinkStayWhole) {
    for (const Case& c : keyCases()) {
        for (std::size_t at = 1; at < c.bytes.size(); ++at) {
            KeyDecoder decoder;
            Keys keys;
            feedKeyBytes(decoder, std::string_view(c.bytes).substr(0, at), 0, keys);
            // A caller may flush while a sequence is still on its way. 299 ms is inside the delay
            // of 500 ms, so this must neither release a pending Esc nor drop the bytes held so
            // far.
            flushKeyDecoder(decoder, 299, keys);
            feedKeyBytes(decoder, std::string_view(c.bytes).substr(at), 300, keys);
            flushKeyDecoder(decoder, settled, keys);
            EXPECT_EQ(keys, c.expected) << c.what << ", 300 ms before byte " << at;
        }
    }
}

// The delay: 500 ms by default, as set by the caller otherwise.
TEST(KeyDecoder, LoneEscapeWaitsForTheEscapeDelay) {
    // The Esc arrives at 100, so escAtMs is 100 plus the delay: 600 for the default of 500, 150
    // for 50 and 2100 for 2000.
    struct Delay {
        int setMs;  // 0: the default
        std::int64_t escAtMs;
    };
    for (const Delay delay : {Delay{0, 600}, Delay{50, 150}, Delay{2000, 2100}}) {
        KeyDecoder decoder;
        if (delay.setMs != 0) decoder.escapeDelayMs = delay.setMs;
        Keys keys;
        feedKeyBytes(decoder, "\x1b", 100, keys);
        EXPECT_EQ(keyDecoderDeadline(decoder), delay.escAtMs) << delay.setMs;
        // The deadline is exact: one millisecond earlier the Esc is still held back, and at the
        // deadline itself it comes out. After that nothing is pending, so there is no deadline.
        flushKeyDecoder(decoder, delay.escAtMs - 1, keys);
        EXPECT_TRUE(keys.empty()) << delay.setMs;
        flushKeyDecoder(decoder, delay.escAtMs, keys);
        EXPECT_EQ(keys, Keys{keys::escape}) << delay.setMs;
        EXPECT_EQ(keyDecoderDeadline(decoder), std::nullopt) << delay.setMs;
    }
}

// The delay runs from the latest byte, not from the first. Both gaps are 499 ms, so the sequence
// holds although it takes 998 ms in all. The key comes with its last byte, without a flush.
TEST(KeyDecoder, ByteWithinTheDelayContinuesTheSequence) {
    KeyDecoder decoder;
    Keys keys;
    feedKeyBytes(decoder, "\x1b", 0, keys);
    feedKeyBytes(decoder, "[", 499, keys);
    feedKeyBytes(decoder, "B", 998, keys);
    EXPECT_EQ(keys, Keys{keys::down});
}

// The caller may not flush in time; a late byte still tells the lone Esc apart.
TEST(KeyDecoder, ByteAfterTheDelayFollowsALoneEscape) {
    KeyDecoder decoder;
    Keys keys;
    feedKeyBytes(decoder, "\x1b", 0, keys);
    // A gap of exactly 500 ms is already too long. The feed itself first gives the waiting Esc and
    // then reads both bytes as typed characters, where 1 ms less would have made them Up.
    feedKeyBytes(decoder, "[A", 500, keys);
    EXPECT_EQ(keys, (Keys{keys::escape, '[', 'A'}));
}

// Unlike a lone Esc, a sequence that has begun gives nothing when its time runs out, not even an
// Esc. The A must then count as a typed letter: in time, it would have turned ESC [ [ into F1 and
// ESC O 5 into Ctrl+Up.
TEST(KeyDecoder, UnfinishedSequencesAreDroppedAtTheDelay) {
    for (const std::string bytes :
         {"\x1b[1;", "\x1b[M#", "\x1bO5", "\x1b[[", "\xe2\x82", "\x1b\xc3", "\x1b[<0;5"}) {
        KeyDecoder decoder;
        Keys keys;
        feedKeyBytes(decoder, bytes, 0, keys);
        EXPECT_EQ(keyDecoderDeadline(decoder), 500) << bytes;
        feedKeyBytes(decoder, "A", 500, keys);
        EXPECT_EQ(keys, Keys{'A'}) << bytes;
    }
}

// A paste waits 1000 ms for its end mark, or the escape delay where that is longer.
TEST(KeyDecoder, PasteWithoutEndMarkEndsAfterQuiet) {
    for (const int delay : {500, 3000}) {
        KeyDecoder decoder;
        decoder.escapeDelayMs = delay;
        Keys keys;
        feedKeyBytes(decoder, "\x1b[200~abc", 0, keys);
        feedKeyBytes(decoder, "\x1b", 600, keys);  // inside the paste: no Esc
        // The wait starts again at the last byte, here the ESC at 600. With a delay of 500 the
        // paste ends at 600 + 1000 = 1600, with 3000 at 3600. The ESC comes 600 ms after the text,
        // which is more than the shorter delay, and still belongs to the paste.
        const std::int64_t end = 600 + std::max(1000, delay);
        flushKeyDecoder(decoder, end - 1, keys);
        EXPECT_TRUE(keys.empty()) << delay;
        EXPECT_EQ(keyDecoderDeadline(decoder), end) << delay;
        // At the deadline the paste is over without a flush: its text and the ESC are gone, and x
        // is a typed key again.
        feedKeyBytes(decoder, "x", end, keys);
        EXPECT_EQ(keys, Keys{'x'}) << delay;
    }
}

// Only a value made up entirely of digits is accepted. Unset, empty, signed, spaced or otherwise
// mixed text gives the default of 500, so "12ms" is not read as 12. Larger numbers are held at
// 10000, even one too long for a 64-bit integer, and 0 is kept as a real setting.
TEST(KeyDecoder, EscapeDelayComesFromTheEnvironmentValueInMilliseconds) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {nullptr, 500}, {"", 500},        {"0", 0},         {"25", 25},
        {"1000", 1000}, {"10000", 10000}, {"10001", 10000}, {"99999999999999999999", 10000},
        {"-5", 500},    {"12ms", 500},    {" 50", 500},     {"1.5", 500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeDelayFor(c.value), c.expected) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace orvantix
