#pragma once

namespace orvantix {

struct ProgramState;

// Prepares the state, hides the cursor and cycles through the screens until the
// user presses Esc in the browser; returns the exit status, 0.
int runMainLoop(ProgramState& state);

}  // namespace orvantix
