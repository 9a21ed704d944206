#include "platform/core/temporary_names.h"

namespace orvantix {

std::uint64_t mixBits(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Each letter takes the next base-62 digit of the mixed seed, lowest first;
// six of them use about 36 of its 64 bits.
std::string temporaryLetters(std::uint64_t seed) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    out.reserve(temporaryLetterCount);
    std::uint64_t bits = mixBits(seed);
    for (std::size_t i = 0; i < temporaryLetterCount; ++i, bits /= 62) out += letters[bits % 62];
    return out;
}

}  // namespace orvantix
