#include "shell/header_probes.h"

#include <algorithm>
#include <optional>

#include "bitmap/header_reader.h"

namespace orvantix {

HeaderProbes::HeaderProbes(System& system, std::int64_t settledAfterMs)
    : system_(system), settledAfterMs_(settledAfterMs) {}

void HeaderProbes::beginRedraw(const std::string& directory) {
    if (directory != directory_) {
        kept_.clear();
        directory_ = directory;
    }
    std::erase_if(kept_, [](const Kept& kept) { return !kept.shownNow; });
    for (Kept& kept : kept_) kept.shownNow = false;
}

// The stamp is taken before the probe, so a change during it gives the
// picture a stamp of its own; a picture changed within the settling time is
// probed afresh and not kept.
BitmapInfo HeaderProbes::probe(FileNumbers& files, int number, const std::string& name) {
    const std::optional<FileLook> look = system_.lookAtFile(name);
    const auto found =
        std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.name == name; });
    if (look && found != kept_.end() && found->stamp == look->stamp) {
        found->shownNow = true;
        return found->info;
    }
    if (found != kept_.end()) kept_.erase(found);
    const BitmapInfo info = probeBitmap(files, number, name);
    const bool settled =
        look && look->stamp.lastChangeNs + settledAfterMs_ * 1'000'000 <= look->lookedAtNs;
    if (settled) kept_.push_back(Kept{name, look->stamp, info, true});
    return info;
}

}  // namespace orvantix
