#pragma once
// Patterns in the names a command takes ("*.bmp", "pictures\?.bmp"), for a
// system whose shells hand them over as they are typed: the program expands
// them itself, by the file browser's rules and in its order.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "platform/core/system.h"

namespace orvantix {

// Whether the last name of operand holds "*" or "?"; "-" never does.
bool isPattern(const std::string& operand, const System& system);

// The operands with each pattern replaced by the files its folder holds that
// match it (as the browser matches "*.bmp": x.bmpold and name.bmp. do not),
// in the browser's order and named with the folder as typed; the patterns
// that matched no file are listed apart. The current directory is as before.
struct Expansion {
    std::vector<std::string> operands;
    std::vector<std::string> unmatched;
};
Expansion expandPatterns(const std::vector<std::string>& operands, System& system);

// Expands the patterns among the command's operands in place and says of
// each that matched nothing "orvantix: no picture matches PATTERN" on err
// (the command's own word for its operand). The verdict: whether the command
// is to run (not when no operand is left), and the least status of the call:
// 1 when a pattern matched nothing, 2 (and no run) when --output now has
// more than one operand.
struct PatternVerdict {
    int status = 0;
    bool run = true;
};
PatternVerdict expandCommandPatterns(Command& command, const CommandDeclaration& declaration,
                                     System& system, std::FILE* err);

}  // namespace orvantix
