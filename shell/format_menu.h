#pragma once

#include <string_view>

#include "writers/data_file_writer.h"

namespace orvantix {

class ConsoleScreen;
struct ProgramState;

// 1, 2 or 3 for a format, or 27 for Esc.
constexpr OutputFormat menuEscape = 27;

OutputFormat chooseOutputFormat(ProgramState& state);

// Prints the last width characters of text centred in a row of width columns,
// behind a lead-in of NUL characters in leadColour; no line end.
void printCentred(ConsoleScreen& screen, std::string_view text, int width, int leadFg, int leadBg,
                  int textFg, int textBg);

void showNotAvailable(ConsoleScreen& screen);

}  // namespace orvantix
