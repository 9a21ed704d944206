#pragma once
// What a command that writes files does when the user ends it: Ctrl+C,
// Ctrl+Break, a closed window, a log-off or a shutdown.

#include <windows.h>

namespace orvantix::win32 {

// What Windows programs ended by Ctrl+C, Ctrl+Break or a closed window end with.
constexpr UINT controlEventExitStatus = 0xC000013A;

// From now on a control event waits while a finished table is being put in
// place (the ending lock), then ends the program with controlEventExitStatus.
// A table still being written is marked for deletion, so the system removes
// its temporary with the process and the older table stays as it was.
void endCommandOnControlEvents();

}  // namespace orvantix::win32
