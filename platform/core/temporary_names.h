#pragma once
// The system-independent part of a temporary's name, ".<entry>.<pid>.XXXXXX":
// how much of the entry fits and the random letters at its end. Each backend
// brings its own seed (a clock, the process number) and its own kind of string.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvantix {

// The longest name a directory entry may have on the systems the program runs on.
constexpr std::size_t longestEntryName = 255;
// How many random letters end a temporary's name.
constexpr std::size_t temporaryLetterCount = 6;

// Spreads every bit of x over the whole result, so that seeds a nanosecond or
// one attempt apart give letters that look nothing alike.
std::uint64_t mixBits(std::uint64_t x);

// The temporaryLetterCount letters (A-Z, a-z, 0-9) for seed; the same seed
// always gives the same letters, on every system.
std::string temporaryLetters(std::uint64_t seed);

// How many characters of the entry fit in a temporary's name whose process
// number has pidDigits digits, so that the whole name (two dots before the
// number, one after it, and the letters) still fits in a directory entry.
constexpr std::size_t temporaryEntryRoom(std::size_t pidDigits) {
    return longestEntryName - (3 + pidDigits + temporaryLetterCount);
}

}  // namespace orvantix
