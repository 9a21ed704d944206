#pragma once
// The one queue of typed keys between the console device and the screens,
// and the key as the screens take it from there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/core/classic_keys.h"
#include "platform/core/console_codes.h"

namespace orvantix {

// A key as a screen reads it: its code from the classic table, kept as the
// program keeps it (its low 16 bits), compared with named keys and characters.
class Key {
public:
    constexpr explicit Key(KeyCode code) : code_(static_cast<std::uint16_t>(code)) {}

    constexpr KeyCode code() const { return code_; }
    // Whether it is the named key as pressed alone or with Shift, which leaves
    // Up and Down as they are; with Ctrl or Alt it is another key.
    bool is(NamedKey key) const { return code_ == namedKeyCode(key, 0); }
    // The character the key typed, 1 to 255; none for a key without one.
    constexpr std::optional<unsigned char> character() const {
        if (code_ == 0 || code_ > 255) return std::nullopt;
        return static_cast<unsigned char>(code_);
    }

    friend constexpr bool operator==(Key, Key) = default;
    friend bool operator==(Key key, NamedKey named) { return key.is(named); }
    friend constexpr bool operator==(Key key, KeyCode code) {
        return key.code_ == static_cast<std::uint16_t>(code);
    }

private:
    std::uint16_t code_;
};

// Keys in the order they were typed, at most limit of them: when one more
// arrives the oldest is dropped. Every key that joins sets the new-key mark,
// which a pause looks at to end early.
class KeyQueue {
public:
    static constexpr std::size_t limit = 511;

    void push(KeyCode code) {
        if (size_ == limit) {
            first_ = (first_ + 1) % limit;
            --size_;
        }
        codes_[(first_ + size_) % limit] = code;
        ++size_;
        newKeyMark_ = true;
    }
    // The oldest key, taken out; none when the queue is empty. Taking a key
    // clears the new-key mark.
    std::optional<Key> pop() {
        if (size_ == 0) return std::nullopt;
        const KeyCode code = codes_[first_];
        first_ = (first_ + 1) % limit;
        --size_;
        newKeyMark_ = false;
        return Key(code);
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Whether a key joined since the last look, and the mark cleared.
    bool takeNewKeyMark() {
        const bool set = newKeyMark_;
        newKeyMark_ = false;
        return set;
    }

private:
    std::array<KeyCode, limit> codes_{};
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    bool newKeyMark_ = false;
};

}  // namespace orvantix
