#pragma once

#include <optional>

#include "writers/data_file_writer.h"

namespace orvantix {

class ConsoleScreen;
struct ProgramState;

// The format of the entry chosen, 1 to 3; none when Esc leads back to the browser.
std::optional<OutputFormat> chooseOutputFormat(ProgramState& state);

void showNotAvailable(ConsoleScreen& screen);

}  // namespace orvantix
