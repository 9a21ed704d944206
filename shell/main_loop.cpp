#include "shell/main_loop.h"

#include "bitmap/header_reader.h"
#include "platform/core/file_numbers.h"
#include "shell/conversion_run.h"
#include "shell/file_browser.h"
#include "shell/format_menu.h"
#include "shell/program_state.h"
#include "shell/refusal_overlay.h"

namespace orvantix {

namespace {

void startUp(ProgramState& state) {
    state.selectedIndex = 1;
    state.entryCount = 0;
    state.selectedName.clear();
    state.selectedIsDirectory = false;
    state.bitmapFileNumber = state.files.freeFileNumber();
    state.screen.setCursorVisible(false);
}

// The bitmap is open from here until the next return to the browser: through
// the check, every visit of the menu and the conversion, which closes it itself.
// A file that would not open is checked as one that gives no bytes, and refused.
void handleChosenFile(ProgramState& state) {
    const int number = state.bitmapFileNumber;
    state.files.open(state.selectedName, number);
    ByteReader notOpen;
    ByteReader* bitmap = state.files.reader(number);
    const auto info = checkChosenBitmap(bitmap != nullptr ? *bitmap : notOpen, state.screen);
    if (!info) {
        state.files.close(number);
        return;
    }
    const std::optional<OutputFormat> format = chooseOutputFormat(state);
    if (!format) {
        state.files.close(number);
        return;
    }
    runConversion(state, *format, *info);
}

}  // namespace

// Ends on Esc in the browser, leaving its screen as it is; no file is open then.
int runMainLoop(ProgramState& state) {
    startUp(state);
    while (chooseSourceFile(state) == BrowserResult::fileChosen) handleChosenFile(state);
    return 0;
}

}  // namespace orvantix
