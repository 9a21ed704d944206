#pragma once
// What the fuzz targets share: a private working directory, whole-file reads
// and writes, a stop with a message when a property fails, and a small
// deterministic generator that turns input bytes into choices.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvantix::fuzz {

// A directory of this process's own under TMPDIR (or /tmp), named by its
// process id so parallel fuzzing jobs never share files; the targets write
// there by absolute path and leave the current directory alone, so libFuzzer's
// relative corpus and artifact paths keep working.
std::string privateDirectory();
// Creates it afresh (emptying one left by an earlier process of the same id)
// and removes it with its files when the process exits normally.
void createPrivateDirectory();

// Replaces name with exactly bytes; stops the run when that fails.
void writeWholeFile(const std::string& name, std::string_view bytes);
// The whole file; stops the run when it cannot be read.
std::string readWholeFile(const std::string& name);
// The names in directory other than "." and "..", sorted, blank-separated.
std::string listDirectory(const std::string& directory);

// Stops the process with what failed, so libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);
// For fixed messages; checks with a message to build test and call fail, so
// that passing checks cost no string.
inline void require(bool holds, const char* what) {
    if (!holds) fail(what);
}

// A splitmix64 sequence: the same seed always gives the same choices.
struct Choices {
    std::uint64_t state = 0;
};
std::uint64_t nextChoice(Choices& choices);
// A value from 0 to bound - 1; 0 when bound is 0.
std::uint64_t choose(Choices& choices, std::uint64_t bound);
// The 64-bit FNV-1a hash of data, to seed choices from an input.
std::uint64_t fnv1a(std::string_view data);

}  // namespace orvantix::fuzz
