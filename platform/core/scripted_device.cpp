#include "platform/core/scripted_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvantix {

namespace {
// A program that keeps asking for keys long after its script ended is stuck in
// a loop; stop it loudly rather than hang the test run.
constexpr int exhaustedWaitLimit = 100000;
}  // namespace

void ScriptedDevice::keyAt(std::int64_t atMs, KeyCode key) {
    const std::int64_t last = script_.empty() ? atMs : std::max(atMs, script_.back().atMs);
    script_.push_back(TimedKey{last, key});
}

void ScriptedDevice::type(KeyCode key) { keyAt(now_, key); }

void ScriptedDevice::type(std::string_view chars) {
    for (const char c : chars) type(static_cast<KeyCode>(static_cast<unsigned char>(c)));
}

void ScriptedDevice::takeKeys(std::vector<KeyCode>& arrived) {
    while (!script_.empty() && script_.front().atMs <= now_) {
        arrived.push_back(script_.front().key);
        script_.pop_front();
    }
}

void ScriptedDevice::waitForKeys(int ms, bool keyRequired) {
    if (script_.empty()) {
        if (keyRequired) {
            exhausted_ = true;
            if (++exhaustedWaits_ > exhaustedWaitLimit) {
                std::fputs("ScriptedDevice: the program keeps waiting for keys after Esc\n",
                           stderr);
                std::abort();
            }
            script_.push_back(TimedKey{now_ + ms, keys::escape});
        }
        now_ += ms;
        return;
    }
    now_ = std::min(now_ + ms, std::max(now_, script_.front().atMs));
}

void ScriptedDevice::sleep(int ms) {
    if (ms > 0) now_ += ms;
}

void ScriptedDevice::present(const ConsoleScreen& screen) {
    ++frames_;
    if (onPresent) onPresent(screen, now_);
}

}  // namespace orvantix
