#pragma once
// The commands that run without a screen: convert, check and decode. Each
// returns the exit status: 0 when every operand went well, 1 when any did not.
// Reports and tables go to out, messages ("orvantix: NAME: what") to err;
// every file is reached through system.

#include <cstdio>
#include <string_view>

#include "cli/command_line.h"
#include "platform/core/clock.h"
#include "platform/core/system.h"

namespace orvantix {

// Converts each picture on its own, as the interactive program would: the
// same checks and refusals, the same bytes, the same file beside the picture
// (or the one --output names, or out for "-"), which replaces an older one
// only once complete. clock gives the label stamp unless the command fixes it.
int runConvert(const Command& command, System& system, const LocalTimeSource& clock, std::FILE* out,
               std::FILE* err);

// Reads each table and lists its problems on out as "TABLE:LINE: what".
int runCheck(const Command& command, System& system, std::FILE* out, std::FILE* err);

// Turns each whole table into a 24-bit bitmap of the colours a display shows.
int runDecode(const Command& command, System& system, std::FILE* out, std::FILE* err);

// Writes bytes to out and flushes it, flushing even when the write fell short;
// true only when every byte went and the flush succeeded, so a closed pipe or
// a full disk is seen here. errno is left as the failing call set it.
bool writeToStream(std::FILE* out, std::string_view bytes);

}  // namespace orvantix
