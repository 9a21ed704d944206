#pragma once
// When a device shows the screen during long work that reads no key: once the
// oldest change not yet shown is frameIntervalMs old, so that the screen moves
// smoothly without every small change costing a frame.

#include <cstdint>

namespace orvantix {

class FramePacer {
public:
    static constexpr int frameIntervalMs = 16;
    static constexpr int outputChecks = 32;

    // Notes one change and says whether a frame is due. Cheap on most calls:
    // the clock (now) is read at the first change after a frame and then
    // every outputChecks changes.
    template <typename Clock>
    bool frameDue(Clock&& now) {
        if (!changePending_) {
            changePending_ = true;
            firstChangeMs_ = now();
            changesSinceCheck_ = 0;
            return false;
        }
        if (++changesSinceCheck_ < outputChecks) return false;
        changesSinceCheck_ = 0;
        return now() - firstChangeMs_ >= frameIntervalMs;
    }
    // A frame was shown: it holds every change so far.
    void frameShown() { changePending_ = false; }

private:
    bool changePending_ = false;
    std::int64_t firstChangeMs_ = 0;
    int changesSinceCheck_ = 0;
};

}  // namespace orvantix
