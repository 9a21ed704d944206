#pragma once
// The program's help and each command's, built from the command declarations
// and the paragraphs of the system the program runs on.

#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "platform/core/system_console.h"

namespace orvantix {

// "orvantix VERSION" and a line end, as --version prints it.
std::string_view versionText();

// The help of topic: the command's own, or the program's for any other kind.
std::string helpOf(CommandKind topic, const SystemHelp& system);

}  // namespace orvantix
