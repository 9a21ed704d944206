#pragma once
// A console device with a virtual clock and a script of timed keys, so tests and
// tools can drive the whole program and read the screen it leaves.

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "platform/core/console_screen.h"

namespace orvantix {

class ScriptedDevice final : public ConsoleDevice {
public:
    // The key arrives at atMs on the virtual clock; keys go in in time order.
    void keyAt(std::int64_t atMs, KeyCode key);
    // The key arrives at once: it is waiting whenever the program next looks.
    void type(KeyCode key);
    // Each byte of chars as a key, at once.
    void type(std::string_view chars);

    KeyQueue& keys() override { return queue_; }
    void takeKeys() override;
    // A wait until a key with no key left in the script is where the real
    // program would wait for ever: the script then gives Esc, 50 ms later.
    void waitForKeys(int ms) override;
    void sleep(int ms) override;
    std::int64_t nowMs() override { return now_; }
    void present(const ConsoleScreen& screen) override;
    // Frames are shown only when the program waits.
    bool watchesOutput() const override { return false; }

    // Once every scripted key is taken, a program still waiting for keys is given
    // Esc (which leads out of every screen) and this is set.
    bool scriptExhausted() const { return exhausted_; }
    int framesPresented() const { return frames_; }
    std::size_t keysPending() const { return script_.size(); }
    // Called at every present, with the virtual time; lets a test look at each wait.
    std::function<void(const ConsoleScreen&, std::int64_t nowMs)> onPresent;

private:
    struct TimedKey {
        std::int64_t atMs;
        KeyCode key;
    };
    std::deque<TimedKey> script_;
    KeyQueue queue_;
    std::int64_t now_ = 0;
    bool exhausted_ = false;
    int exhaustedWaits_ = 0;
    int frames_ = 0;
};

}  // namespace orvantix
