#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvantix {

struct ProgramState;

enum class BrowserResult { fileChosen, quit };

// Draws the browser and handles its keys until a file is chosen or Esc pressed.
BrowserResult chooseSourceFile(ProgramState& state);

// Status-line helpers, exposed for their worked examples.
std::string shortName(const std::string& selectedName);
std::uint16_t statusRoom(const std::string& shortName);
std::string shortPath(const std::string& directory, std::uint16_t room, std::string_view separator);

}  // namespace orvantix
