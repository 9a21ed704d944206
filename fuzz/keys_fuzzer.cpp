// The key decoder on arbitrary byte streams, fed in chunks with time gaps that
// the first two input bytes choose. Every key must have a source in the
// stream: Up only from an Up sequence, Esc only from an ESC that nothing
// followed in time (or that another ESC followed), digits only from digit
// bytes or the keypad's SS3 p to y. After a last flush the decoder is idle, and
// how the stream was cut into chunks changes nothing while no gap times out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/console_codes.h"
#include "platform/vt/key_decoder.h"

namespace orvantix::fuzz {

namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::int64_t escapeTimeout = KeyDecoder::defaultEscapeDelayMs;
constexpr std::int64_t pasteQuiet =
    std::max<std::int64_t>(KeyDecoder::pasteQuietMs, KeyDecoder::defaultEscapeDelayMs);

struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::int64_t gapBefore = 0;
};

std::vector<Chunk> cutIntoChunks(std::size_t size, Choices& choices) {
    std::vector<Chunk> chunks;
    for (std::size_t at = 0; at < size;) {
        std::size_t length = 0;
        switch (choose(choices, 4)) {
            case 0:
                length = 1;
                break;
            case 1:
                length = 1 + choose(choices, 4);
                break;
            case 2:
                length = 1 + choose(choices, 16);
                break;
            default:
                length = 1 + choose(choices, 64);
                break;
        }
        std::int64_t gap = 0;
        switch (choose(choices, 10)) {
            case 0:
            case 1:
            case 2:
            case 3:
                gap = 0;
                break;
            case 4:
            case 5:
                gap = static_cast<std::int64_t>(1 + choose(choices, escapeTimeout - 1));
                break;
            case 6:
                gap = static_cast<std::int64_t>(escapeTimeout - 1 + choose(choices, 3));
                break;
            case 7:
                gap = static_cast<std::int64_t>(pasteQuiet - 1 + choose(choices, 3));
                break;
            default:
                gap = static_cast<std::int64_t>(escapeTimeout + 1 + choose(choices, 600));
                break;
        }
        const std::size_t end = std::min(size, at + length);
        chunks.push_back(Chunk{at, end, gap});
        at = end;
    }
    return chunks;
}

// The value of one parameter as a terminal means it: the digits before any
// ':' sub-parameter; -1 when it has none.
long long parameterValue(std::string_view field) {
    long long value = -1;
    for (const char c : field) {
        if (c == ':') break;
        value = (value < 0 ? 0 : value) * 10 + (c - '0');
        if (value > 1000000) value = 1000000;
    }
    return value;
}

// Parameters of a CSI or SS3 sequence, split at ';'; none when a byte other
// than a digit, ';' or ':' stands among them.
std::optional<std::vector<long long>> splitParameters(std::string_view text) {
    std::vector<long long> values;
    if (text.empty()) return values;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ';') {
            if ((text[i] < '0' || text[i] > '9') && text[i] != ':') return std::nullopt;
            continue;
        }
        values.push_back(parameterValue(text.substr(start, i - start)));
        start = i + 1;
    }
    return values;
}

// A modifier parameter that leaves Up as Up: none, 1 (no modifier) or 2 (Shift).
bool plainOrShift(long long modifier) { return modifier == -1 || modifier == 1 || modifier == 2; }

struct Sources {
    std::vector<std::size_t> upEnds;  // index of the last byte of each Up sequence
    struct Digit {
        std::size_t end;
        KeyCode key;
    };
    std::vector<Digit> digits;
    std::vector<std::size_t> loneEscapes;
};

// Finds, in the raw stream, every place a key of the three kinds may come from:
// ESC [ params A with no count but 1 and a plain or Shift modifier, ESC [ a
// (Shift+Up of rxvt), ESC O params A with a plain or Shift modifier; digit
// bytes and ESC O params p..y; an ESC that is last in the stream, last before a
// gap of the escape timeout or more, or followed by another ESC.
Sources findSources(std::string_view stream, const std::vector<Chunk>& chunks) {
    Sources s;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(stream[i]);
        if (byte >= '0' && byte <= '9') s.digits.push_back({i, byte});
        if (byte != esc || i + 1 >= stream.size()) continue;
        const char kind = stream[i + 1];
        if (kind != '[' && kind != 'O') continue;
        std::size_t end = i + 2;
        while (end < stream.size() && stream[end] >= 0x30 && stream[end] <= 0x3F) ++end;
        if (end >= stream.size()) continue;
        const char final = stream[end];
        const auto values = splitParameters(stream.substr(i + 2, end - (i + 2)));
        if (!values) continue;
        const std::size_t count = values->size();
        if (kind == '[') {
            const bool letterUp = final == 'A' && count <= 2 &&
                                  (count == 0 || (*values)[0] == -1 || (*values)[0] == 1) &&
                                  (count < 2 || plainOrShift((*values)[1]));
            if (letterUp || (final == 'a' && count == 0)) s.upEnds.push_back(end);
        } else {
            const long long modifier = count == 0 ? -1 : (*values)[count == 2 ? 1 : 0];
            if (final == 'A' && count <= 2 && plainOrShift(modifier)) s.upEnds.push_back(end);
            if (final >= 'p' && final <= 'y') s.digits.push_back({end, '0' + (final - 'p')});
        }
    }
    // Digits inside a sequence come before its final byte: order them by where they end.
    std::stable_sort(
        s.digits.begin(), s.digits.end(),
        [](const Sources::Digit& x, const Sources::Digit& y) { return x.end < y.end; });
    std::vector<bool> timesOut(stream.size(), false);
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const bool last = c + 1 == chunks.size();
        if (last || chunks[c + 1].gapBefore >= escapeTimeout) timesOut[chunks[c].end - 1] = true;
    }
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (static_cast<std::uint8_t>(stream[i]) != esc) continue;
        const bool followedByEsc =
            i + 1 < stream.size() && static_cast<std::uint8_t>(stream[i + 1]) == esc;
        if (timesOut[i] || followedByEsc) s.loneEscapes.push_back(i);
    }
    return s;
}

bool wellFormedKey(KeyCode key) {
    if (key >= 0 && key <= 255) return true;
    return (key & 0xFF) == 0xFF && (key >> 8) >= 1 && (key >> 8) <= 255;
}

// The keys decoded so far against the sources among the first fed bytes.
struct Tally {
    std::size_t keysSeen = 0;
    std::size_t ups = 0;
    std::size_t escapes = 0;
    std::size_t nextDigitSource = 0;
};

std::size_t sourcesBefore(const std::vector<std::size_t>& ends, std::size_t fed) {
    std::size_t n = 0;
    for (const std::size_t end : ends) n += end < fed ? 1 : 0;
    return n;
}

void checkNewKeys(const std::vector<KeyCode>& keys, const Sources& s, std::size_t fed, Tally& t) {
    for (; t.keysSeen < keys.size(); ++t.keysSeen) {
        const KeyCode key = keys[t.keysSeen];
        if (!wellFormedKey(key)) fail("a key code of no known shape: " + std::to_string(key));
        if (key == keys::up) {
            ++t.ups;
            if (t.ups > sourcesBefore(s.upEnds, fed))
                fail("Up number " + std::to_string(t.ups) + " without an Up sequence before byte " +
                     std::to_string(fed));
        } else if (key == keys::escape) {
            ++t.escapes;
            if (t.escapes > sourcesBefore(s.loneEscapes, fed))
                fail("Esc number " + std::to_string(t.escapes) +
                     " without a lone ESC before byte " + std::to_string(fed));
        } else if (key >= '0' && key <= '9') {
            while (t.nextDigitSource < s.digits.size() && s.digits[t.nextDigitSource].key != key)
                ++t.nextDigitSource;
            if (t.nextDigitSource >= s.digits.size() || s.digits[t.nextDigitSource].end >= fed)
                fail("digit " + std::string(1, static_cast<char>(key)) +
                     " without a digit byte or keypad sequence of its own before byte " +
                     std::to_string(fed));
            ++t.nextDigitSource;
        }
    }
}

// A decoder in the middle of a sequence has a deadline at the right distance
// from its last byte, and a flush before it changes nothing.
void checkDeadline(const KeyDecoder& decoder, std::int64_t now) {
    const std::optional<std::int64_t> deadline = keyDecoderDeadline(decoder);
    if (decoder.state == KeyDecoder::State::ground) {
        require(!deadline, "an idle decoder has a deadline");
        return;
    }
    const std::int64_t wait =
        decoder.state == KeyDecoder::State::paste ? pasteQuiet : escapeTimeout;
    if (!deadline || *deadline != now + wait)
        fail("a waiting decoder's deadline is not " + std::to_string(wait) + " ms after its bytes");
    KeyDecoder early = decoder;
    std::vector<KeyCode> none;
    flushKeyDecoder(early, *deadline - 1, none);
    require(none.empty() && early.state == decoder.state, "a flush before the deadline acted");
}

void requireIdle(const KeyDecoder& decoder, const std::string& after) {
    if (decoder.state != KeyDecoder::State::ground || keyDecoderDeadline(decoder))
        fail("the decoder is not idle after " + after);
}

std::vector<KeyCode> decodeTimed(std::string_view stream, const std::vector<Chunk>& chunks,
                                 const Sources& sources) {
    KeyDecoder decoder;
    std::vector<KeyCode> keys;
    Tally tally;
    std::int64_t now = 1000;
    for (const Chunk& chunk : chunks) {
        now += chunk.gapBefore;
        feedKeyBytes(decoder, stream.substr(chunk.begin, chunk.end - chunk.begin), now, keys);
        checkNewKeys(keys, sources, chunk.end, tally);
        checkDeadline(decoder, now);
    }
    now += pasteQuiet;
    flushKeyDecoder(decoder, now, keys);
    checkNewKeys(keys, sources, stream.size(), tally);
    requireIdle(decoder, "the last flush");
    // Idle really means a fresh start: an Up sequence after a pause is Up.
    const std::size_t before = keys.size();
    feedKeyBytes(decoder, "\x1b[A", now + 1000, keys);
    flushKeyDecoder(decoder, now + 2000, keys);
    require(keys.size() == before + 1 && keys.back() == keys::up,
            "ESC [ A after the stream did not give exactly one Up");
    keys.resize(before);
    return keys;
}

// All bytes at one moment, in the given chunks or in one piece.
std::vector<KeyCode> decodeAtOnce(std::string_view stream, const std::vector<Chunk>& chunks) {
    KeyDecoder decoder;
    std::vector<KeyCode> keys;
    for (const Chunk& chunk : chunks)
        feedKeyBytes(decoder, stream.substr(chunk.begin, chunk.end - chunk.begin), 5000, keys);
    flushKeyDecoder(decoder, 5000 + pasteQuiet, keys);
    requireIdle(decoder, "a flush of the chunked stream");
    return keys;
}

}  // namespace

}  // namespace orvantix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvantix;
    using namespace orvantix::fuzz;
    if (size < 2) return 0;
    Choices choices{static_cast<std::uint64_t>(data[0]) | static_cast<std::uint64_t>(data[1]) << 8};
    const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::vector<Chunk> chunks = cutIntoChunks(stream.size(), choices);
    const Sources sources = findSources(stream, chunks);
    decodeTimed(stream, chunks, sources);
    const std::vector<KeyCode> chunked = decodeAtOnce(stream, chunks);
    const std::vector<KeyCode> whole = decodeAtOnce(stream, {Chunk{0, stream.size(), 0}});
    require(chunked == whole, "cutting the stream into chunks changed the keys");
    return 0;
}
