#include "platform/core/scripted_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvantix {

namespace {
// A program that keeps asking for keys long after its script ended is stuck in
// a loop; stop it loudly rather than hang the test run.
constexpr int exhaustedWaitLimit = 100000;
// When the Esc that ends a finished script arrives, after the wait began.
constexpr int escapeAfterScriptMs = 50;
}  // namespace

void ScriptedDevice::keyAt(std::int64_t atMs, KeyCode key) {
    const std::int64_t last = script_.empty() ? atMs : std::max(atMs, script_.back().atMs);
    script_.push_back(TimedKey{last, key});
}

void ScriptedDevice::type(KeyCode key) { keyAt(now_, key); }

void ScriptedDevice::type(std::string_view chars) {
    for (const char c : chars) type(static_cast<KeyCode>(static_cast<unsigned char>(c)));
}

void ScriptedDevice::takeKeys() {
    while (!script_.empty() && script_.front().atMs <= now_) {
        queue_.push(script_.front().key);
        script_.pop_front();
    }
}

void ScriptedDevice::waitForKeys(int ms) {
    if (script_.empty()) {
        if (ms < 0) {
            exhausted_ = true;
            if (++exhaustedWaits_ > exhaustedWaitLimit) {
                std::fputs("ScriptedDevice: the program keeps waiting for keys after Esc\n",
                           stderr);
                std::abort();
            }
            now_ += escapeAfterScriptMs;
            queue_.push(keys::escape);
            return;
        }
        now_ += std::max(ms, 0);
        return;
    }
    const std::int64_t next = std::max(now_, script_.front().atMs);
    now_ = ms < 0 ? next : std::min(now_ + ms, next);
    takeKeys();
}

void ScriptedDevice::sleep(int ms) {
    if (ms > 0) now_ += ms;
}

void ScriptedDevice::present(const ConsoleScreen& screen) {
    ++frames_;
    if (onPresent) onPresent(screen, now_);
}

}  // namespace orvantix
