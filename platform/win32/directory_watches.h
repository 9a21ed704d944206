#pragma once
// The change notifications on the directories the Windows backend read last,
// which tell whether a kept reading of one still holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/system.h"

namespace orvantix {

// One notification fires when an entry is added, removed or renamed, or an
// entry's attributes, write time or size change, none of which need move the
// directory's own write time. Each time one is found fired, its count moves
// on and it is armed again before the caller reads the directory, so no
// change made during or after that reading can go unseen. A few directories
// are watched at once, so that one left for a moment (".." back out of a
// sub-directory) is still watched on the way back and its kept reading can
// hold; the oldest watch goes first, and a new watch starts from a count no
// other watch has had. Win32System holds one.
class DirectoryWatches {
public:
    DirectoryWatches() = default;
    ~DirectoryWatches();
    DirectoryWatches(const DirectoryWatches&) = delete;
    DirectoryWatches& operator=(const DirectoryWatches&) = delete;

    // A count that stays the same for as long as nothing has changed in the
    // directory since the last call; none when the system cannot watch it
    // (a file system without notifications), so that it is read every time.
    std::optional<std::uint64_t> changes(const std::u16string& directory,
                                         const DirectoryStamp& stamp);

private:
    static constexpr std::size_t mostWatches = 4;

    struct Watch {
        void* notification = reinterpret_cast<void*>(-1);  // the system's handle
        std::u16string directory;
        std::uint64_t identity[2] = {};
        std::uint64_t count = 0;
    };

    std::optional<std::uint64_t> look(Watch& watch);
    static void stop(Watch& watch);
    std::optional<std::uint64_t> start(const std::u16string& directory,
                                       const DirectoryStamp& stamp);

    std::vector<Watch> watches_;  // the oldest first
    std::uint64_t lastCount_ = 0;
};

}  // namespace orvantix
